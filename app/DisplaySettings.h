#pragma once

// Display values from the command line, the settings file or the display
// dialog. -1 in any field means "not given". The field order is fixed: the
// script command ScreenModeOption reads the fields by position.
struct DisplaySettings {
    int width = -1;
    int height = -1;
    int windowed = -1;
    int windowX = -1;
    int windowY = -1;
    int bits = -1;
    int vsync = -1;
    int fps = -1;
    int antialias = -1;
    int shaders = -1;
    int stereo = -1;
    int centered = -1;
};
