#include "app/DisplayDialog.h"

#include "platform/Display.h"

namespace {

DisplaySettings zeroSettings()
{
    DisplaySettings s;
    s.width = s.height = s.windowed = s.windowX = s.windowY = s.bits = 0;
    s.vsync = s.fps = s.antialias = s.shaders = s.stereo = s.centered = 0;
    return s;
}

DisplaySettings g_last = zeroSettings();

} // namespace

int askDisplayMode(DisplaySettings& settings)
{
    if (!platformInteractive())
        return -1;
    // Until the mode list is drawn, the dialog confirms the settings it was
    // given: width, height, depth and windowed stay as they are.
    settings.vsync = 1;
    settings.fps = -1;
    settings.antialias = -1;
    settings.shaders = -1;
    settings.stereo = -1;
    settings.centered = 0;
    g_last = settings;
    return 0;
}

const DisplaySettings& lastDisplayMode() { return g_last; }
