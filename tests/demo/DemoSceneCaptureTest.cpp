// A two-second capture of a real scene (the example demo's first scene, on
// the light pre-pass renderer the program uses): the frame count, two frames
// against reference pictures, and a captured frame against the same scene
// drawn directly at that frame's time.
#include "app/EngineLink.h"
#include "demo/DemoRunner.h"
#include "engine/Engine.h"
#include "scene/SceneInstances.h"
#include "tests/demo/DemoTestFiles.h"
#include "tests/support/EngineRig.h"
#include "tests/support/Image.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const fs::path kExample = fs::path(VE_SOURCE_DIR) / "examples" / "demo";

class DemoSceneCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        appInstallEngineHooks();
        SVeRigSetup setup;
        setup.folder = dir_.path();
        setup.lightPrePass = -1; // as the program leaves it
        ASSERT_EQ(rigStartEngine(setup), 0);
        fs::create_directory_symlink(kExample / "scenes", fs::path(dir_.path()) / "scenes");
        demo_ = dir_.write("two.demo.ini", "[part.1]\ntime=0\ndirectory=scenes\nfilename=orbit.vorn\n"
                                           "camerarange=0.5 400\n[part.end]\ntime=2000\n");
    }
    void TearDown() override { rigStopEngine(); }

    RgbaImage frame(int k)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "/frames/frame_%06d.png", k);
        RgbaImage image;
        EXPECT_TRUE(readPng(dir_.path() + name, image)) << name;
        return image;
    }

    DemoFolder dir_;
    std::string demo_;
    ReporterCapture log_;
};

TEST_F(DemoSceneCapture, FrameKShowsTheSceneAtKOverFps)
{
    DemoRunOptions options;
    options.captureTarget = dir_.path() + "/frames/";
    options.captureFps = 30;
    ASSERT_EQ(veRunDemo(demo_.c_str(), options), 0) << log_.all();

    int count = 0;
    for (const auto& entry : fs::directory_iterator(options.captureTarget))
        count += entry.path().extension() == ".png";
    EXPECT_EQ(count, 60);
    EXPECT_TRUE(matchesReference(frame(0), "demo", "orbit_frame_0"));
    RgbaImage captured = frame(45);
    EXPECT_TRUE(matchesReference(captured, "demo", "orbit_frame_45"));

    // The same scene drawn directly at 45 / 30 s gives the same picture, to
    // the last bit: a frame depends on its time alone, not on how it was
    // reached nor on the run.
    const std::string scene = (kExample / "scenes" / "orbit.vorn").string();
    ASSERT_EQ(loadScene(scene.c_str(), 0, 1, 0, 0, 0, false, (kExample / "scenes").string().c_str(), false), 0);
    veSetCameraRange(0.5f, 400.0f);
    showScene(0);
    setSceneTime(0, 1500);
    const RgbaImage drawn = rigScreenshot();
    ASSERT_EQ(drawn.pixels.size(), captured.pixels.size());
    const ImageComparison same = compareImages(drawn, captured, 0, 0.0);
    EXPECT_TRUE(same.match) << same.differingPixels << " pixels differ, by up to " << same.maxChannelDifference;
    deleteScene(0);
}

} // namespace
