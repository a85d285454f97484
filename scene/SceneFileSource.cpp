#include "scene/SceneFileSource.h"

#include <cstdio>

// Plain stdio until the engine's file layer is available to the scene library.
std::optional<std::vector<unsigned char>> readSceneFileBytes(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return bytes;
}
