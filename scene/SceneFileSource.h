#pragma once

// Where the scene reader gets a file's bytes from. One function so that the
// source can follow the engine's file layer (packed demos included).

#include <optional>
#include <vector>

std::optional<std::vector<unsigned char>> readSceneFileBytes(const char* path);
