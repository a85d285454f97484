#pragma once

#include "mesh/XFileData.h"

#include <cstddef>
#include <string>
#include <vector>

// Reads a whole .x file held in memory: text, binary, or either of them
// MSZIP-compressed ("tzip", "bzip"). Every count is checked against what the
// rest of the file can hold and every index against what it names, and
// nothing is read past `size`. Returns false with the problem (and, for text,
// its line) in `problem`; `out` is then undefined. Meshes `out` holds from
// an earlier file lend their lists' memory to the new ones.
bool veReadXFile(const unsigned char* data, size_t size, SVeXFile& out, std::string& problem);

// Unpacks the body of an MSZIP-compressed .x file (the bytes after the
// 16-byte header): a 32-bit unpacked size, then blocks of a 16-bit unpacked
// size, a 16-bit packed size, "CK" and raw deflate data, each block using
// the previous block's output as its dictionary.
bool veInflateMsZip(const unsigned char* data, size_t size, std::vector<unsigned char>& out, std::string& problem);
