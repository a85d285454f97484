// The object viewer on a real engine window: screenshots checked against
// references under tests/mesh/reference/.
#include "engine/Engine.h"
#include "engine/EventReceiver.h"
#include "engine/FrameCapture.h"
#include "engine/Input.h"
#include "mesh/CVeMeshSceneNode.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "mesh/ObjectViewer.h"
#include "render/CVeLights.h"
#include "engine/EngineHooks.h"
#include "render/LightPrePassRenderer.h"
#include "render/RendererHooks.h"
#include "scene/CameraCommands.h"
#include "base/Reporter.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/Screenshot.h"

#include <irrlicht.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace irr;

namespace {

const std::string kData = std::string(VE_SOURCE_DIR) + "/tests/mesh/data/";

// The engine's base folder (its shader cache goes there), away from
// wherever the test is run from.
std::string baseFolder()
{
    const std::filesystem::path dir = std::filesystem::path(VE_BINARY_DIR) / "test-data" / "object_viewer";
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

uint32_t gNow = 0;
uint32_t fakeClock() { return gNow; }

class ObjectViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetupParams p;
        p.baseFolder = baseFolder();
        p.width = 320;
        p.height = 240;
        p.lightPrePass = 0;
        p.vsync = 0;
        ASSERT_EQ(::Setup(p), 0);
    }
    static void TearDownTestSuite() { Term(); }

    void SetUp() override { ASSERT_TRUE(IsSetup()); }

    static void key(EKEY_CODE code, bool down)
    {
        SEvent e;
        std::memset(&e, 0, sizeof(e));
        e.EventType = EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = code;
        e.KeyInput.PressedDown = down;
        veDevice()->postEventFromUser(e);
    }

    static void mouse(EMOUSE_INPUT_EVENT kind, int x, int y, u32 buttons, float wheel = 0)
    {
        SEvent e;
        std::memset(&e, 0, sizeof(e));
        e.EventType = EET_MOUSE_INPUT_EVENT;
        e.MouseInput.Event = kind;
        e.MouseInput.X = x;
        e.MouseInput.Y = y;
        e.MouseInput.ButtonStates = buttons;
        e.MouseInput.Wheel = wheel;
        veDevice()->postEventFromUser(e);
    }

    // Runs one viewer pass and returns its frame.
    static RgbaImage stepAndCapture(CVeObjectViewer& viewer)
    {
        SVeFrameCapture frame;
        veRequestFrameCapture(&frame);
        deviceRun();
        viewer.step();
        return frameToImage(std::move(frame));
    }

    ReporterCapture capture;
};

TEST_F(ObjectViewer, ShowsTheMeshLitFromTheFrontAndTurnsWithTheArrows)
{
    CVeObjectViewer viewer;
    ASSERT_EQ(viewer.start(kData + "cube.x"), 0);
    EXPECT_EQ(veBackdropColour() & 0xFFFFFFu, 0x113366u);
    EXPECT_EQ(veCamera()->getPosition(), core::vector3df(0, 0, -3)); // radius 2, camera at -1.5 r
    RgbaImage front = stepAndCapture(viewer);
    EXPECT_TRUE(matchesReference(front, "mesh", "viewer_cube_front"));

    key(KEY_LEFT, true);
    for (int i = 0; i < 29; ++i) {
        deviceRun();
        viewer.step();
    }
    RgbaImage turned = stepAndCapture(viewer); // 30 passes: yaw 30 degrees
    key(KEY_LEFT, false);
    EXPECT_EQ(veObjects()->find(1)->node->getRotation(), core::vector3df(0, 30, 0));
    EXPECT_TRUE(matchesReference(turned, "mesh", "viewer_cube_turned"));

    key(KEY_UP, true);
    deviceRun();
    viewer.step();
    key(KEY_UP, false);
    EXPECT_FLOAT_EQ(veCamera()->getPosition().Z, -3.0f - 2.0f / 40.0f);
    viewer.finish();
    EXPECT_EQ(veObjects()->ObjectExist(1), 0);
}

// A flat object facing the camera, 2 wide and 10 tall: framed by its height,
// not by its depth (none), which would leave the camera wherever 20 puts it.
TEST_F(ObjectViewer, FramesAnObjectByItsLargestExtent)
{
    const std::string path = baseFolder() + "tall_panel.x";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("xof 0303txt 0032\nMesh panel {\n 4;\n -1;-5;0;, 1;-5;0;, 1;5;0;, -1;5;0;;\n"
               " 2;\n 3;0,2,1;, 3;0,3,2;;\n}\n", f);
    std::fclose(f);
    CVeObjectViewer viewer;
    ASSERT_EQ(viewer.start(path), 0);
    EXPECT_EQ(veCamera()->getPosition(), core::vector3df(0, 0, -15));
    RgbaImage picture = stepAndCapture(viewer);
    // The whole panel is in the picture: backdrop at the top and bottom rows.
    for (int y : {0, picture.height - 1}) {
        const unsigned char* p = &picture.pixels[size_t((y * picture.width + picture.width / 2) * 4)];
        EXPECT_EQ(int(p[0]) << 16 | int(p[1]) << 8 | int(p[2]), 0x113366) << "row " << y;
    }
    viewer.finish();
}

// Flat objects lying along the view show their face, not their edge: a
// ground plane tilted toward the camera as if seen from above, a sign that
// faces sideways turned to face the camera, each by the side its normals
// point to.
TEST_F(ObjectViewer, TurnsAFlatObjectSeenEdgeOnToShowItsFace)
{
    struct Case {
        const char* name;
        const char* vertices;
        const char* normal;
        core::vector3df rotation;
    };
    const Case cases[] = {
        {"ground", "-5;0;-5;, 5;0;-5;, 5;0;5;, -5;0;5;", "0;1;0;", {-30, 0, 0}},
        {"sign", "0;-5;1;, 0;-5;-1;, 0;5;-1;, 0;5;1;", "-1;0;0;", {0, -90, 0}},
    };
    for (const Case& c : cases) {
        const std::string path = baseFolder() + c.name + ".x";
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "xof 0303txt 0032\nMesh %s {\n 4;\n %s;\n 2;\n 3;0,2,1;, 3;0,3,2;;\n"
                        " MeshNormals {\n  1;\n  %s;\n  2;\n  3;0,0,0;, 3;0,0,0;;\n }\n}\n",
                     c.name, c.vertices, c.normal);
        std::fclose(f);
        CVeObjectViewer viewer;
        ASSERT_EQ(viewer.start(path), 0) << c.name;
        EXPECT_EQ(veObjects()->find(1)->node->getRotation(), c.rotation) << c.name;
        const RgbaImage picture = stepAndCapture(viewer);
        const unsigned char* p = &picture.pixels[size_t((picture.height / 2 * picture.width + picture.width / 2) * 4)];
        EXPECT_NE(int(p[0]) << 16 | int(p[1]) << 8 | int(p[2]), 0x113366) << c.name << ": the middle shows the backdrop";
        if (std::string(c.name) == "ground")
            EXPECT_TRUE(matchesReference(picture, "mesh", "viewer_ground_plane"));
        viewer.finish();
    }
}

TEST_F(ObjectViewer, LeftDragTurnsAndTheWheelMovesTheCamera)
{
    CVeObjectViewer viewer;
    ASSERT_EQ(viewer.start(kData + "cube.x"), 0);
    mouse(EMIE_LMOUSE_PRESSED_DOWN, 100, 100, EMBSM_LEFT);
    viewer.step(); // the first frame of a press only takes the position
    EXPECT_EQ(veObjects()->find(1)->node->getRotation(), core::vector3df(0, 0, 0));
    mouse(EMIE_MOUSE_MOVED, 110, 120, EMBSM_LEFT);
    viewer.step();
    EXPECT_EQ(veObjects()->find(1)->node->getRotation(), core::vector3df(-10, -5, 0));
    mouse(EMIE_LMOUSE_LEFT_UP, 110, 120, 0);
    mouse(EMIE_MOUSE_MOVED, 150, 150, 0);
    viewer.step(); // no button: no turn
    EXPECT_EQ(veObjects()->find(1)->node->getRotation(), core::vector3df(-10, -5, 0));

    mouse(EMIE_MOUSE_WHEEL, 150, 150, 0, 1.0f);
    viewer.step();
    EXPECT_FLOAT_EQ(veCamera()->getPosition().Z, -3.0f + 2.0f / 20.0f);
    viewer.finish();
}

TEST_F(ObjectViewer, PlaysASkinnedMeshAtThirtyFramesPerSecond)
{
    CVeObjectViewer viewer;
    viewer.setClock(fakeClock);
    gNow = 10000;
    ASSERT_EQ(viewer.start(kData + "bar_skinned.x"), 0);
    gNow = 10000 + 500; // half a second: frame 15
    RgbaImage half = stepAndCapture(viewer);
    auto* node = static_cast<CVeMeshSceneNode*>(veObjects()->find(1)->node);
    EXPECT_FLOAT_EQ(node->getFrame(), 15.0f);
    EXPECT_TRUE(matchesReference(half, "mesh", "viewer_bar_frame15"));
    gNow = 10000 + 1000 + 100; // the 30-frame loop lasts 1000 ms: frame 3
    stepAndCapture(viewer);
    EXPECT_FLOAT_EQ(node->getFrame(), 3.0f);
    viewer.finish();
}

// A skinned mesh is framed by the pose it is drawn in at the start, not by
// its bind pose: here the bone moves the whole square from around the origin
// to around (4, 3, 0) from the first frame on.
TEST_F(ObjectViewer, FramesASkinnedMeshByItsFirstFramePose)
{
    const std::string path = baseFolder() + "moved_square.x";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
               " Frame Bone {\n  FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n }\n"
               " Mesh Square {\n  4;\n  -1;-1;0;, 1;-1;0;, 1;1;0;, -1;1;0;;\n  2;\n  3;0,2,1;, 3;0,3,2;;\n"
               "  XSkinMeshHeader { 1; 1; 1; }\n"
               "  SkinWeights {\n   \"Bone\";\n   4;\n   0,1,2,3;\n   1,1,1,1;\n"
               "   1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n  }\n }\n}\n"
               "AnimationSet Move {\n Animation {\n  { Bone }\n  AnimationKey {\n   2;\n   2;\n"
               "   0;3;4,3,0;;,\n   10;3;4,3,0;;;\n  }\n }\n}\n",
               f);
    std::fclose(f);
    CVeObjectViewer viewer;
    ASSERT_EQ(viewer.start(path), 0);
    const core::aabbox3df& box = veObjects()->find(1)->node->getBoundingBox();
    EXPECT_NEAR(box.getCenter().X, 4.0f, 1e-4f);
    EXPECT_NEAR(box.getCenter().Y, 3.0f, 1e-4f);
    EXPECT_NEAR(box.getExtent().X, 2.0f, 1e-4f);
    const core::vector3df eye = veCamera()->getPosition();
    EXPECT_NEAR(eye.X, 4.0f, 1e-4f);
    EXPECT_NEAR(eye.Y, 3.0f, 1e-4f);
    EXPECT_NEAR(eye.Z, -3.0f, 1e-4f); // 1.5 times the square's size away
    const RgbaImage picture = stepAndCapture(viewer);
    const unsigned char* p = &picture.pixels[size_t((picture.height / 2 * picture.width + picture.width / 2) * 4)];
    EXPECT_NE(int(p[0]) << 16 | int(p[1]) << 8 | int(p[2]), 0x113366) << "the middle shows the backdrop";
    viewer.finish();
}

// DirectX-era meshes name DDS maps: block-compressed with mip maps, and
// 32-bit RGB whose fourth byte is no alpha. Both must reach the picture
// through the engine's own object loading.
TEST_F(ObjectViewer, ShowsTheDdsTexturesAMeshNames)
{
    CVeObjectViewer viewer;
    ASSERT_EQ(viewer.start(kData + "dds_panels.x"), 0);
    scene::ISceneNode* node = veObjects()->find(1)->node;
    ASSERT_EQ(node->getMaterialCount(), 2u);
    for (u32 m = 0; m < 2; ++m)
        EXPECT_NE(node->getMaterial(m).getTexture(0), nullptr) << "material " << m;
    RgbaImage frame = stepAndCapture(viewer);
    EXPECT_TRUE(matchesReference(frame, "mesh", "viewer_dds_panels"));
    viewer.finish();
}

// Fails the program instead of letting a driver loop that never ends hang
// the run.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "the driver loop did not end\n");
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

TEST_F(ObjectViewer, AnEscapeTapShorterThanAFrameEndsTheDriver)
{
    veEventReceiver().keys[VE_KEY_ESCAPE_EVER] = 0; // as in a fresh run
    key(KEY_ESCAPE, true);
    key(KEY_ESCAPE, false); // pressed and released before the loop polls
    EXPECT_FALSE(EscapeKey());
    Watchdog watchdog(std::chrono::seconds(20));
    EXPECT_EQ(veRunObjectViewer(kData + "cube.x"), 0);
    EXPECT_EQ(veObjects()->ObjectExist(1), 0);
}

TEST_F(ObjectViewer, DriverEndsOnEscapeAndReportsAMeshThatFails)
{
    EXPECT_EQ(veRunObjectViewer(kData + "missing.x"), -1);
    EXPECT_TRUE(capture.contains("Failed to load object " + kData + "missing.x"));
    EXPECT_EQ(veObjects()->ObjectExist(1), 0);

    key(KEY_ESCAPE, true);
    EXPECT_EQ(veRunObjectViewer(kData + "cube.x"), 0);
    key(KEY_ESCAPE, false);
    EXPECT_EQ(veObjects()->ObjectExist(1), 0);
}

// The same pictures with the light pre-pass on: objects without surfaces
// draw with their own material in the colour pass, lit by the scene's lights.
// The plain path's back buffer is multisampled and the pre-pass targets are
// not, so the silhouette's edge pixels (under 1% of the picture) differ.
// The engine is set up as the program sets it up, with the camera animator
// that places the camera every frame.
TEST(ObjectViewerLightPrePass, SamePicturesAsThePlainPath)
{
    SVeEngineHooks hooks;
    hooks.createCameraAnimator = veCreateCameraAnimator;
    hooks.setupRenderer = veRenderSetupHook;
    hooks.shutdownRenderer = veRenderShutdownHook;
    hooks.lightPrePassReady = veRenderLightPrePassReady;
    hooks.drawLightPrePass = veRenderLightPrePassFrame;
    veSetEngineHooks(hooks);
    SetupParams p;
    p.baseFolder = baseFolder();
    p.width = 320;
    p.height = 240;
    p.lightPrePass = 1;
    p.vsync = 0;
    ASSERT_EQ(::Setup(p), 0);
    ASSERT_NE(veLightPrePass(), nullptr);
    struct Case { const char* mesh; const char* picture; uint32_t ms; } cases[] = {
        {"cube.x", "viewer_cube_front", 0}, {"bar_skinned.x", "viewer_bar_frame15", 500}};
    for (const Case& c : cases) {
        CVeObjectViewer viewer;
        viewer.setClock(fakeClock);
        gNow = 10000;
        ASSERT_EQ(viewer.start(kData + c.mesh), 0);
        gNow = 10000 + c.ms;
        SVeFrameCapture frame;
        veRequestFrameCapture(&frame);
        deviceRun();
        viewer.step();
        EXPECT_TRUE(matchesReference(frameToImage(std::move(frame)), "mesh", c.picture, 8, 0.01)) << c.mesh;
        EXPECT_EQ(veCamera()->getAbsolutePosition(), core::vector3df(0, 0, -1.5f * veObjects()->GetObjectRadius(1)));
        viewer.finish();
    }
    Term();
    veSetEngineHooks(SVeEngineHooks());
}

} // namespace
