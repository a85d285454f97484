#pragma once

// Builds test scenes from the text form the scene tool reads.

#include "scene/SceneReader.h"

#include <string>
#include <vector>

std::vector<unsigned char> sceneBytes(const std::string& text);
std::unique_ptr<SVeScene> sceneFromText(const std::string& text);
// A channel group holding one channel per (name, values) pair, one sample per frame.
std::string channelText(const std::string& name, const std::vector<float>& samples);
