#include "scene/SceneFileSource.h"

#include "fs/FileLayer.h"

// Through the file layer, so that scenes inside a packed demo open too.
std::optional<std::vector<unsigned char>> readSceneFileBytes(const char* path)
{
    return readWholeFile(path);
}
