// The scene viewer on the example scenes and on scratch scenes: pictures at
// a start frame, the play and pause rules at the ends, and live updates that
// keep the frame, including a file rewritten every wrong way by another process.
#include "engine/Engine.h"
#include "engine/EventReceiver.h"
#include "engine/FrameCapture.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "scene/SceneInstances.h"
#include "scene/SceneQueries.h"
#include "scene/SceneViewer.h"
#include "tests/scene/SceneLive.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the shell gets
// this process's environment, including the PATH it needs to find dd, stat and the others.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// Ends in a slash, so scene names are appended directly.
const std::string kExamples = std::string(VE_SOURCE_DIR) + "/examples/scenes/";

// Milliseconds, moved only by the tests. The value is never set back between tests, so they rely
// on differences: adding 1000 while a scene plays moves it on by 1000 ms.
uint32_t g_now = 100000;
uint32_t fakeClock() { return g_now; }

// One engine serves all tests of the suite, while each test makes its own viewers. The viewers
// load their scene under id 1, which is the id that the cleanup and the object queries use.
class SceneViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startTestEngine(480, 270); }
    static void TearDownTestSuite() { stopTestEngine(); }
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no viewer runs without an
    // engine.
    void SetUp() override { ASSERT_TRUE(IsSetup()); }
    void TearDown() override
    {
        // The key table is shared by the whole program. A test that stops at an ASSERT can leave a
        // key down, which the next test's viewer would then see.
        std::memset(veEventReceiver().keys, 0, sizeof veEventReceiver().keys);
        deleteScene(1);
    }
    static SVeViewerOptions options(uint32_t flags, int startFrame = 0)
    {
        SVeViewerOptions o;
        // Added to whatever flags a test asks for. The start frame is a separate field, and the
        // tests that set it also pass VE_VIEW_FRAMESTART.
        o.flags = flags | VE_VIEW_NOIDLEINACTIVE;
        o.startFrame = startFrame;
        return o;
    }
    // Presses a key for one pass and lets it go in the next.
    static void press(CVeSceneViewer& viewer, int key)
    {
        // Both passes run at the same g_now, so with the fake clock a key press takes no scene
        // time. That lets a test expect exactly 0 right after Space restarts a scene.
        veEventReceiver().keys[key] = 1;
        viewer.step();
        veEventReceiver().keys[key] = 0;
        viewer.step();
    }
    // Gives the first value of the first slot of the object's surface, or -1 when scene 1 is
    // missing or the query does not return 1. No test colour is negative, so -1 cannot pass for a
    // result.
    static float objectRed(int object)
    {
        SVeSurfaceValues v;
        const SVeScene* s = sceneModel(1);
        return s && objectSurfaces(*s, object, 0, &v, 1) == 1 ? v.slots[0].value[0] : -1.0f;
    }

    // Made anew with the fixture object for each test, so messages from an earlier test cannot
    // satisfy a check.
    ReporterCapture capture;
};

TEST(SceneViewerText, FrameLineAndAngles)
{
    // 65300 ms at 30 frames a second is 65.3 * 30 = 1959 frames, and the last digit of the time is
    // tenths of a second. In the next line the first frame, 10, is added to the 0 frames played.
    EXPECT_EQ(viewerFrameText(0, 30, 65300), "Frame=1959.00 time=1mn5sec3 millisec=65300");
    EXPECT_EQ(viewerFrameText(10, 25, 0), "Frame=10.00 time=0mn0sec0 millisec=0");
    // Angles are brought into the range above -180 up to and including 180: 190 - 360 = -170, and
    // -180 itself becomes 180.
    struct Case { float in, out; } angles[] = {{0, 0}, {180, 180}, {190, -170}, {-180, 180}, {359, -1}, {720, 0}};
    for (const Case& c : angles)
        EXPECT_FLOAT_EQ(viewerSignedAngle(c.in), c.out) << c.in;
}

// `vorn -paused -framestart N` of each example scene: the picture at frame N.
TEST_F(SceneViewer, ExampleScenesAtTheirStartFrame)
{
    struct Case { const char* scene; int frame; } cases[] = {{"room", 150}, {"flight", 90}};
    for (const Case& c : cases) {
        CVeSceneViewer viewer(options(VE_VIEW_PAUSED | VE_VIEW_FRAMESTART, c.frame), fakeClock);
        ASSERT_EQ(viewer.start(kExamples + c.scene + ".vorn"), 0) << capture.all();
        EXPECT_TRUE(viewer.paused());
        viewer.step();
        EXPECT_DOUBLE_EQ(viewer.frame(), c.frame);
        SVeFrameCapture frame;
        // The request only keeps the place to write to; the picture arrives during the next step,
        // so frame must live until then.
        veRequestFrameCapture(&frame);
        ASSERT_TRUE(viewer.step());
        ASSERT_FALSE(frame.rgba.empty());
        EXPECT_TRUE(matchesReference(frameToImage(std::move(frame)), "scene",
                                     std::string("viewer_") + c.scene + "_f" + std::to_string(c.frame), 12, 0.01));
        viewer.finish();
    }
    EXPECT_FALSE(capture.contains("cannot be loaded")) << capture.all();
}

TEST_F(SceneViewer, MusicIsFoundBesideTheScene)
{
    CVeSceneViewer viewer(options(VE_VIEW_MUSIC), fakeClock);
    ASSERT_EQ(viewer.start(kExamples + "flight.vorn"), 0);
    EXPECT_TRUE(viewer.musicOn());
    EXPECT_TRUE(capture.contains("Loaded Music")) << capture.all();
    viewer.finish();

    // After both levels of escaping the scene holds D:\x\tune.mp3. Only the file name is searched
    // for, and a missing tune leaves the music off without making start fail.
    const std::string dir = scratchFolder("viewer_music");
    ASSERT_TRUE(writeSceneFile(dir + "s.vorn", "FORM VORN\nSCEN { PRPS { PROP int \"frameEnd\" 30 PROP float "
                                               "\"framesPerSecond\" 30 PROP string \"loadAudio\" \"D:\\\\x\\\\tune.mp3\" } }\n"
                                               "CAME { NAME \"C\" }\n"));
    CVeSceneViewer silent(options(VE_VIEW_MUSIC), fakeClock);
    ASSERT_EQ(silent.start(dir + "s.vorn"), 0);
    EXPECT_FALSE(silent.musicOn());
    EXPECT_TRUE(capture.contains("Fail to find tune.mp3 in ../music or ../data"));
    silent.finish();

    CVeSceneViewer broken(options(0), fakeClock);
    EXPECT_EQ(broken.start(dir + "none.vorn"), -1);
    EXPECT_TRUE(capture.contains("Failed to load scene " + dir + "none.vorn")) << capture.all();
    EXPECT_TRUE(capture.contains("none.vorn': the file cannot be read")) << capture.all();
}

TEST_F(SceneViewer, EndsOfTheSceneAndTheSpaceKey)
{
    const std::string dir = scratchFolder("viewer_ends");
    ASSERT_TRUE(writeSceneFile(dir + "s.vorn", sceneHeader(0, 60, 30))); // 2000 ms
    {
        // Beyond the last frame: at the end.
        CVeSceneViewer viewer(options(VE_VIEW_FRAMESTART, 500), fakeClock);
        // Frame 500 at 30 frames a second would be about 16667 ms, so the time is held at the
        // scene's 2000 ms.
        ASSERT_EQ(viewer.start(dir + "s.vorn"), 0);
        viewer.step();
        EXPECT_EQ(viewer.sceneTime(), 2000);
        EXPECT_TRUE(viewer.paused()) << "a scene at its end stops there";
        viewer.finish();
    }
    CVeSceneViewer viewer(options(0), fakeClock);
    ASSERT_EQ(viewer.start(dir + "s.vorn"), 0);
    g_now += 1000;
    viewer.step();
    EXPECT_EQ(viewer.sceneTime(), 1000);
    EXPECT_FALSE(viewer.paused());
    // 1000 + 1500 = 2500 ms is past the end, so the viewer stops at 2000 and pauses itself.
    g_now += 1500;
    viewer.step();
    EXPECT_TRUE(viewer.paused());
    EXPECT_EQ(viewer.sceneTime(), 2000);
    press(viewer, ' ');
    EXPECT_FALSE(viewer.paused());
    EXPECT_EQ(viewer.sceneTime(), 0) << "Space at the end starts again from frame 0";
    g_now += 500;
    viewer.step();
    EXPECT_EQ(viewer.sceneTime(), 500);
    press(viewer, ' ');
    EXPECT_TRUE(viewer.paused());
    // Stepping while paused: 5 ms, or 50 with Shift, per pass.
    veEventReceiver().keys[16] = 1;
    // The scene is paused at 500 ms. Two passes with Shift (16) and the right arrow (39) add 50
    // each, giving 600. The pass after Shift is released adds 5, and the pass with no key down
    // adds nothing, hence 605.
    veEventReceiver().keys[39] = 1;
    viewer.step();
    viewer.step();
    veEventReceiver().keys[16] = 0;
    viewer.step();
    veEventReceiver().keys[39] = 0;
    viewer.step();
    EXPECT_EQ(viewer.pausedTime(), 605);
    // Looping: the end wraps to the start.
    press(viewer, 13);
    EXPECT_TRUE(viewer.looping());
    press(viewer, ' ');
    // 605 + 1600 = 2205 ms, which is 205 ms past the 2000 ms end. The loop carries that remainder
    // over instead of starting at 0.
    g_now += 1600;
    viewer.step();
    EXPECT_FALSE(viewer.paused());
    EXPECT_EQ(viewer.sceneTime(), 205);
    viewer.finish();
}

// A surface colour changed while playing: the next frames go on from the
// same frame, nothing is reloaded.
TEST_F(SceneViewer, ReExportOfAColourKeepsTheFrame)
{
    const std::string dir = scratchFolder("viewer_colour");
    const std::string path = dir + "s.vorn";
    auto scene = [](float red) {
        return sceneHeader(0, 3000, 30) + sceneObject("A", "cube.lwo", 0, 0, 0, red, 0.2f, 0.2f) +
               sceneLight("L", 1, 0, 3, -3);
    };
    ASSERT_TRUE(writeSceneFile(path, scene(1)));
    CVeSceneViewer viewer(options(VE_VIEW_SYNCUPDATE), fakeClock);
    ASSERT_EQ(viewer.start(path), 0);
    // Kept only to compare addresses later: the same node after the update means the object was
    // not made again.
    irr::scene::ISceneNode* node = veObjects()->find(1)->node;
    g_now += 1500;
    viewer.step();
    EXPECT_DOUBLE_EQ(viewer.frame(), 45);
    ASSERT_TRUE(writeSceneFile(path, scene(0.25f)));
    // Waits for the update with a limit. The sleep gives the file change real time to be noticed,
    // while the fake clock moves at most 400 * 5 = 2000 ms, far from the end of this 100-second
    // scene.
    for (int pass = 0; pass < 400 && viewer.updates() == 0; ++pass) {
        g_now += 5;
        viewer.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(viewer.updates(), 1) << capture.all();
    EXPECT_EQ(viewer.lastUpdateResult(), 0);
    EXPECT_FLOAT_EQ(objectRed(0), 0.25f);
    EXPECT_EQ(veObjects()->find(1)->node, node) << "the object was kept";
    const double before = viewer.frame();
    // 100 ms at 30 frames a second is 3 frames. The count starts from the frame after the update,
    // because the number of waiting passes varies.
    g_now += 100;
    viewer.step();
    EXPECT_NEAR(viewer.frame(), before + 3, 1e-9) << "playing on from where it was";
    viewer.finish();
}

// Another process rewrites the scene every wrong way; the viewer stays up,
// keeps showing whole scenes, says so while the file is bad, and ends on the
// last good write at the frame it was paused on.
TEST_F(SceneViewer, SurvivesAnExporterThatWritesBadly)
{
    const std::string dir = scratchFolder("viewer_hard");
    const std::string path = dir + "s.vorn";
    auto scene = [](float red, int objects) {
        std::string s = sceneHeader(0, 300, 30);
        for (int i = 0; i < objects; ++i)
            s += sceneObject("O" + std::to_string(i), "cube.lwo", float(i) * 2 - 2, 0, 0, red, 0.5f, 0.5f);
        return s;
    };
    // Each version has its own red value, so the end of the test can tell which one is loaded.
    // good1 also has a third object, which makes 3 a valid count along the way.
    ASSERT_TRUE(writeSceneFile(path, scene(1.0f, 2)));
    ASSERT_TRUE(writeSceneFile(dir + "good1.vorn", scene(0.5f, 3)));
    ASSERT_TRUE(writeSceneFile(dir + "good2.vorn", scene(0.25f, 2)));
    {
        // The pattern starts with the bytes 0, 37, 74 and is the same in every run. The scope
        // closes the file before the script copies it.
        std::ofstream garbage(dir + "garbage.bin", std::ios::binary);
        for (int i = 0; i < 3000; ++i)
            garbage.put(char(i * 37));
    }
    // dd writes one 200-byte block at a time at the same offset it reads from, and conv=notrunc
    // keeps the earlier blocks. No step stops the script except a failed cd, so its exit status is
    // otherwise that of the final mv.
    const std::string script =
        "cd '" + dir + "' || exit 1\n"
        // good1 in pieces of 200 bytes, a little apart
        "size=$(stat -c %s good1.vorn); : > s.vorn; off=0\n"
        "while [ $off -lt $size ]; do dd if=good1.vorn of=s.vorn bs=200 skip=$((off/200)) seek=$((off/200)) count=1 conv=notrunc status=none; off=$((off+200)); sleep 0.02; done\n"
        "sleep 0.5\n"
        "truncate -s 100 s.vorn; sleep 0.3\n"          // cut short
        "cat garbage.bin > s.vorn; sleep 3.6\n"        // garbage, long enough to be said
        "rm s.vorn; sleep 0.3\n"                       // gone
        "cp good1.vorn s.vorn; sleep 0.5\n"            // back
        "cp good2.vorn s.tmp && mv s.tmp s.vorn\n";    // renamed over it: the last good write
    pid_t writer = 0;
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};

    // No fake clock is passed here, since the other process works in real time. The scene is
    // paused, so the frame must still stay at 120.
    CVeSceneViewer viewer(options(VE_VIEW_SYNCUPDATE | VE_VIEW_PAUSED | VE_VIEW_FRAMESTART, 120));
    ASSERT_EQ(viewer.start(path), 0);
    // Started only after the first load has succeeded, so the viewer always has a whole scene to
    // fall back on.
    ASSERT_EQ(posix_spawn(&writer, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    bool saidFailure = false, running = true;
    int status = 0;
    auto quietSince = std::chrono::steady_clock::now();
    for (;;) {
        ASSERT_TRUE(viewer.step()) << "the viewer ended";
        // Whatever is on screen is a whole scene: 2 or 3 objects, never a part.
        const int objects = sceneObjectCount(1);
        ASSERT_TRUE(objects == 2 || objects == 3) << objects;
        EXPECT_DOUBLE_EQ(viewer.frame(), 120) << "the paused frame stays";
        // Collected over all passes, because a later good load sets the result back to 0.
        saidFailure |= viewer.lastUpdateResult() == -1;
        // With WNOHANG, waitpid gives 0 while the script runs and its pid once it has ended. After
        // that running is false and the call is skipped, as there is no child left to wait for.
        if (running && waitpid(writer, &status, WNOHANG) == writer) {
            running = false;
            quietSince = std::chrono::steady_clock::now();
        }
        // The rename comes last in the script, so the viewer gets another 800 ms to notice and
        // load it.
        if (!running && std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(800))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(saidFailure) << "the bad file was said on screen";
    EXPECT_TRUE(capture.contains("ERROR : UPDATE SCENE FAILED; Cannot read file")) << capture.all();
    EXPECT_EQ(viewer.lastUpdateResult(), 0) << "the last good write cleared the message";
    EXPECT_EQ(sceneObjectCount(1), 2);
    EXPECT_FLOAT_EQ(objectRed(0), 0.25f) << "the last good scene";
    // Only a lower bound, because how many of the writes are seen as separate updates depends on
    // timing.
    EXPECT_GE(viewer.updates(), 2);
    viewer.finish();
}

} // namespace
