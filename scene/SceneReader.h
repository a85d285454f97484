#pragma once

// Opening a .vorn file into the scene model, with every channel linked.

#include "scene/SceneModel.h"

#include <vector>

// Nothing for a path without ".vorn", an unreadable file or a malformed one
// (malformed files are reported, naming the file).
std::unique_ptr<SVeScene> openScene(const char* path);
// The same from bytes in memory; `name` is used in messages.
std::unique_ptr<SVeScene> openSceneFromMemory(std::vector<unsigned char> bytes, const char* name);
void closeScene(std::unique_ptr<SVeScene>& scene);
