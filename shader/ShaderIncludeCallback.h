#pragma once

#include "shader/HlslTranslator.h"

#include <string>
#include <vector>

namespace irr::io {
class IFileSystem;
}

// Finds included files: first beside the including source, then beside every
// include found so far.
class ShaderIncludeCallback : public IShaderIncludeResolver {
public:
    ShaderIncludeCallback(irr::io::IFileSystem* fileSystem, const std::string& firstFolder);
    bool open(const char* name, std::string& data) override;
    const std::vector<std::string>& folders() const { return folders_; }

private:
    irr::io::IFileSystem* fs_;
    std::vector<std::string> folders_;
};

// Reads a file whole through the engine library's file system.
bool readFileThrough(irr::io::IFileSystem* fs, const std::string& path, std::string& out);
