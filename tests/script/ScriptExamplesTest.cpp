// The example scripts, run as the program runs them for a few frames on a
// clock that steps 40 ms a frame; one frame of each is compared with its
// reference picture.
#include "script/ScriptHost.h"

#include "app/EngineLink.h"
#include "engine/Engine.h"
#include "engine/FrameCapture.h"
#include "particles/FxRandom.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <irrlicht.h>
#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kFrames = 12;
constexpr int kCaptureFrame = 10;
constexpr int kStepMs = 40;

struct ExampleRun {
    SVeFrameCapture frame;
    int frames = 0;
    irr::u32 clockStart = 0;
    std::string errors;
};

ExampleRun* g_run = nullptr;

// test_frame(n): the clock of frame n for the device (the particles' time)
// and the capture request of the frame to look at.
int testFrame(lua_State* L)
{
    const int n = int(luaL_checkinteger(L, 1));
    g_run->frames = n;
    if (irr::IrrlichtDevice* device = veDevice()) {
        // The device clock goes on from where the set-up left it (emitters
        // made then keep their start time), one step a frame.
        irr::ITimer* timer = device->getTimer();
        if (!timer->isStopped()) {
            timer->stop();
            g_run->clockStart = timer->getTime();
        }
        timer->setTime(irr::u32(g_run->clockStart + n * kStepMs));
    }
    if (n == kCaptureFrame)
        veRequestFrameCapture(&g_run->frame);
    return 0;
}

// The script's Timer and music position follow the frame count; Run ends
// the loop after kFrames frames.
const char* kFakeClock = R"(
local frame = 0
local sync, step, frames = ve.Sync, ...
ve.Timer = function() return frame * step end
ve.GetMusicPosition = function() return frame * step end
ve.Run = function() return frame < frames end
ve.Sync = function() frame = frame + 1; test_frame(frame); sync() end
)";

void prepare(lua_State* L, void*)
{
    lua_register(L, "test_frame", testFrame);
    if (luaL_loadstring(L, kFakeClock) != LUA_OK) {
        g_run->errors += lua_tostring(L, -1);
        lua_pop(L, 1);
        return;
    }
    lua_pushinteger(L, kStepMs);
    lua_pushinteger(L, kFrames);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
        g_run->errors += lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

class ScriptExamples : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptExamples, RunsAndDrawsItsFrame)
{
    ReporterCapture capture;
    fxrandom::seed(1);
    ExampleRun run;
    g_run = &run;
    SVeScriptHost host;
    host.setupEngine = appEngineSetup;
    host.termEngine = appEngineTerm;
    host.errorOutput = [](const char* text, void*) { g_run->errors += text; };
    host.prepareState = prepare;
    veSetScriptHost(host);
    const std::string script = std::string(VE_SOURCE_DIR) + "/examples/scripts/" + GetParam() + ".lua";
    const int status = runScript(script.c_str(), false);
    veSetScriptHost(SVeScriptHost{});
    g_run = nullptr;

    EXPECT_EQ(status, 0) << run.errors;
    EXPECT_EQ(run.frames, kFrames) << run.errors;
    EXPECT_FALSE(IsSetup()) << "the engine ends with the script";
    ASSERT_FALSE(run.frame.rgba.empty()) << "no frame was captured";
    EXPECT_TRUE(matchesReference(frameToImage(std::move(run.frame)), "script", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Examples, ScriptExamples,
                         ::testing::Values("spinning_object", "music_beat", "particle_fountain", "text_and_images"));

} // namespace

TEST(ScriptErrors, AnErrorAfterSetupLeavesNoEngineBehind)
{
    ReporterCapture capture;
    const std::string dir = std::string(VE_BINARY_DIR) + "/test-output/script";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/fails_after_setup.lua";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ve.Setup(160, 120, 32, true)\nve.Sync()\nve.ShowObject(5)\n", f);
    std::fclose(f);

    std::string errors;
    SVeScriptHost host;
    host.setupEngine = appEngineSetup;
    host.termEngine = appEngineTerm;
    host.errorOutput = [](const char* text, void* user) { *static_cast<std::string*>(user) += text; };
    host.errorUser = &errors;
    veSetScriptHost(host);
    const int status = runScript(path.c_str(), false);
    veSetScriptHost(SVeScriptHost{});

    EXPECT_NE(status, 0);
    EXPECT_EQ(errors, "fails_after_setup.lua:3: bad argument #1 to 'ShowObject' (Object ID 5 does not exist. )");
    EXPECT_FALSE(IsSetup());
    EXPECT_EQ(veDevice(), nullptr) << "the window goes with the engine";
}
