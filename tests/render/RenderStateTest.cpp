// The renderer's state lives as long as one run of the engine: whatever a
// run left set is gone when the engine starts again in the same process.
#include "engine/Engine.h"
#include "engine/EngineContext.h"
#include "render/GlDevice.h"
#include "render/LppFrame.h"
#include "render/StereoOutput.h"
#include "shader/ShaderEngineValues.h"
#include "tests/support/EngineRig.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/RigHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

int startEngine(int width, int height, int stereo)
{
    const std::filesystem::path base = rigDataFolder("render_state");
    std::filesystem::create_directories(base / "shaders");
    SVeRigSetup setup;
    setup.folder = base.string();
    setup.width = width;
    setup.height = height;
    setup.lightPrePass = 1;
    setup.antialias = 0;
    setup.stereo = stereo;
    return rigStartEngine(rigStereoHooks(), setup);
}

// A glow whose radius is out of range: clamped, and logged once per scene.
void glowOutOfRange()
{
    SVePostEffect& glow = veContext().postSettings.effects[VE_POST_GLOW];
    glow.on = 1;
    glow.values[0] = 1.0f;
    glow.values[1] = -40.0f;
}

int count(const ReporterCapture& capture, const char* text)
{
    int n = 0;
    for (const std::string& line : capture.lines())
        n += line.find(text) != std::string::npos;
    return n;
}

// The first run leaves behind: stereo output, pass timing, a blend colour
// the GL state mirrors, a setting reported for its scene, the window size
// of its last frame and the values the shader semantics read. The second
// run, at another size, sees none of it.
TEST(RenderState, EngineRestartStartsFromACleanRenderer)
{
    ReporterCapture capture;
    ASSERT_EQ(startEngine(320, 240, 2), 0);
    ASSERT_EQ(veStereoMode(), 2);
    glowOutOfRange();
    veLppSetPassTiming(true);
    veGlSetBlendFactor(0x80FF0000u);
    Sync();
    ASSERT_EQ(count(capture, "GlowRadius = -40 is out of range"), 1) << capture.all();
    ASSERT_NE(veShaderEngineValues(), nullptr);
    rigStopEngine();
    // What the semantics read went with the renderer.
    EXPECT_EQ(veShaderEngineValues(), nullptr);

    capture.clear();
    ASSERT_EQ(startEngine(256, 192, 0), 0);
    EXPECT_EQ(veStereoMode(), 0);
    EXPECT_EQ(veGlBlendFactor(), 0u); // a new GL context's blend colour
    glowOutOfRange();
    Sync();
    // The new run's first scene reports its own settings.
    EXPECT_EQ(count(capture, "GlowRadius = -40 is out of range"), 1) << capture.all();
    // A new window of another size is no resize of the old one.
    EXPECT_EQ(count(capture, "about to RESET"), 0) << capture.all();
    for (double seconds : veLppFrameStats().passSeconds)
        EXPECT_EQ(seconds, 0.0); // pass timing is off
    rigStopEngine();
}

} // namespace
