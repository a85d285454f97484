#pragma once

#include <string>

// What the entry (or the script command Setup) hands to the engine set-up.
// Every integer is -1 when not given; the engine picks its defaults then.
struct SetupParams {
    std::string baseFolder;
    float cameraNear = 0.1f;
    float cameraFar = 1000.0f;
    int width = -1;
    int height = -1;
    int bits = -1;
    int windowed = -1;
    int windowX = -1;
    int windowY = -1;
    int vsync = -1;
    int fps = -1;
    int antialias = -1;
    int lightPrePass = -1;
    int hideMouse = -1;
    int shaders = -1;
    int stereo = -1;
};
