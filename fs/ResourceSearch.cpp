#include "fs/FileLayer.h"

#include <string>

namespace {

// Standard resource folders, in search order.
const char* const RESOURCE_FOLDERS[] = {
    "shaders", "shadersPP", "shadersSURF", "shadersSURF2", "shadersHV", "textures",
};

std::string g_baseFolder;

} // namespace

void setBaseFolder(const char* folder) { g_baseFolder = folder ? folder : ""; }

const std::string& baseFolder() { return g_baseFolder; }

std::string findResourceFile(const char* name)
{
    if (!name)
        return {};
    if (fileExists(name))
        return name;
    for (const char* sub : RESOURCE_FOLDERS) {
        std::string path = std::string(sub) + "/" + name;
        if (fileExists(path.c_str()))
            return path;
    }
    // The base folder is joined as plain text: it is expected to end in a
    // separator.
    std::string based = g_baseFolder + name;
    if (fileExists(based.c_str()))
        return based;
    for (const char* sub : RESOURCE_FOLDERS) {
        std::string path = g_baseFolder + sub + "/" + name;
        if (fileExists(path.c_str()))
            return path;
    }
    return name;
}
