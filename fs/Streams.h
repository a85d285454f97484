#pragma once

// The two kinds of stream behind openFile; internal to the file layer.

#include "fs/FileStream.h"

#include <cstdio>
#include <memory>

namespace irr::io {
class IReadFile;
}

// A C library FILE, owned.
std::unique_ptr<FileStream> makeStdioStream(std::FILE* file);
// An engine file; takes over the caller's reference.
std::unique_ptr<FileStream> makeEngineStream(irr::io::IReadFile* file);
