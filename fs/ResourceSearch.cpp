#include "fs/FileLayer.h"

#include "platform/ExecutablePath.h"

#include <string>

namespace {

// Standard resource folders, in search order.
const char* const RESOURCE_FOLDERS[] = {
    "shaders", "shadersPP", "shadersSURF", "shadersSURF2", "shadersHV", "textures",
};

std::string g_baseFolder;
// Set at static initialisation by some programs: made on first use.
struct ProgramFolder {
    std::string folder;
    bool known = false;
};
ProgramFolder& programState()
{
    static ProgramFolder state;
    return state;
}

// Inside a mounted archive, the name from the archive's root: the engine's
// own loaders, which open names without the file layer's folder, find it too.
std::string found(const std::string& path)
{
    return archiveRootName(path.c_str());
}

} // namespace

void setBaseFolder(const char* folder) { g_baseFolder = folder ? folder : ""; }

const std::string& baseFolder() { return g_baseFolder; }

void setProgramFolder(const char* folder)
{
    ProgramFolder& p = programState();
    p.folder = folder ? folder : "";
    if (!p.folder.empty() && p.folder.back() != '/')
        p.folder += '/';
    p.known = true;
}

const std::string& programFolder()
{
    ProgramFolder& p = programState();
    if (!p.known) {
        const std::string exe = platformExecutablePath(nullptr);
        const std::size_t slash = exe.find_last_of('/');
        setProgramFolder(slash == std::string::npos ? "" : exe.substr(0, slash + 1).c_str());
    }
    return p.folder;
}

std::string findResourceFile(const char* name)
{
    if (!name)
        return {};
    // Beside the current folder first, then under the base folder, which is
    // joined as plain text: it is expected to end in a separator. Last the
    // program's own folder, which holds the engine's shaders wherever the
    // program was started from and whatever base folder it was given.
    const std::string& program = programFolder();
    const std::string* bases[] = {nullptr, &g_baseFolder, &program};
    for (const std::string* place : bases) {
        if (place == &program && (program.empty() || program == g_baseFolder))
            continue;
        const std::string base = place ? *place : std::string();
        std::string direct = base + name;
        if (fileExists(direct.c_str()))
            return found(direct);
        for (const char* sub : RESOURCE_FOLDERS) {
            std::string path = base + sub + "/" + name;
            if (fileExists(path.c_str()))
                return found(path);
        }
    }
    return name;
}

std::string findResourcePath(const std::string& name)
{
    return findResourceFile(name.c_str());
}
