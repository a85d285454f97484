// Stereo output: the eye cameras, the anaglyph modes' colour mixing, the
// side-by-side 3D Vision surface with its header row, 2D drawn once over
// the combined image, and the combinations the start refuses.
#include "base/Reporter.h"
#include "engine/Engine.h"
#include "engine/EngineContext.h"
#include "engine/EngineHooks.h"
#include "engine/FrameCapture.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "render/CVeDraw2D.h"
#include "render/CVeLights.h"
#include "render/GlDevice.h"
#include "render/LightPrePassRenderer.h"
#include "render/RendererHooks.h"
#include "render/StereoOutput.h"
#include "surface/SurfaceState.h"
#include "tests/support/EngineRig.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/RigSurfaces.h"
#include "tests/support/RigHooks.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

using namespace irr;
namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(VE_SOURCE_DIR) + "/tests/mesh/data/";
constexpr int kWidth = 320, kHeight = 240;

fs::path testFolder(const char* name)
{
    const fs::path base = rigDataFolder(name);
    fs::create_directories(base / "shaders");
    return base;
}

int startEngine(const fs::path& base, int stereo, bool lightPrePass = true)
{
    SVeRigSetup setup;
    setup.folder = base.string();
    setup.width = kWidth;
    setup.height = kHeight;
    setup.lightPrePass = lightPrePass ? 1 : 0;
    setup.antialias = 0; // pictures of the eyes, not of the edge filter
    setup.stereo = stereo;
    return rigStartEngine(rigStereoHooks(), setup);
}

RgbaImage frame()
{
    SVeFrameCapture f;
    EXPECT_EQ(veCaptureFrame(f), 0);
    return frameToImage(std::move(f));
}

// A floor, a near cube and a far one, lit by a distant light.
void buildScene()
{
    CVeObjects* objects = veObjects();
    ASSERT_NE(objects, nullptr);
    SVeSurfaceRecord floor = rigSurface("Floor", 0.7f, 0.7f, 0.7f);
    SVeSurfaceRecord checker = rigSurface("Checker", 1, 1, 1);
    checker.slots[VE_SLOT_BASECOLOR].image = kData + "checker.png";
    SVeSurfaceRecord orange = rigSurface("Orange", 0.95f, 0.55f, 0.15f);
    const SVeSurfaceRecord* records[] = {&floor, &checker, &orange};
    for (int id = 1; id <= 3; ++id) {
        ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), id), 0);
        ASSERT_EQ(objects->setObjectSurfaces(id, 1, records[id - 1]), 0);
    }
    objects->ScaleObject(1, 800, 10, 800);
    objects->PositionObject(1, 0, -1.1f, 6);
    objects->PositionObject(2, -0.6f, 0, 2.2f); // near: wide fringes
    objects->RotateObject(2, 0, 25, 0);
    objects->PositionObject(3, 2.0f, 0, 9);
    CVeLights* lights = veLights();
    ASSERT_EQ(lights->MakeLight(1), 0);
    lights->SetDirectionalLight(1, 50, -30, 0);
    lights->ColorLight(1, 0xE0E0D0);
    lights->ColorAmbientLight(0x303030);
    ColorBackdrop(0x203040);
    scene::ICameraSceneNode* camera = veCamera();
    camera->setPosition(core::vector3df(0, 1.5f, -1.5f));
    camera->setTarget(core::vector3df(0, 0, 6));
    camera->updateAbsolutePosition();
}

void setCameraStereo(int on, float separation, int useConvergence, float convergence)
{
    SVeCameraView& v = veContext().cameraView;
    v.stereoOn = on;
    v.stereoEyeSeparation = separation;
    v.stereoUseConvergence = useConvergence;
    v.stereoConvergence = convergence;
}

// A mono frame from where the stereo frame puts one eye (offset along the
// camera's x axis), with the engine's stereo mode set aside meanwhile.
RgbaImage monoFrame(float offset = 0.0f, float convergence = 1e9f)
{
    SVeEngineContext& ctx = veContext();
    scene::ICameraSceneNode* camera = veCamera();
    const core::vector3df position = camera->getPosition(), target = camera->getTarget();
    camera->updateAbsolutePosition();
    camera->render(); // its view matrix for the current place
    const SVeEyeCamera eye = veStereoEyeCamera(camera->getViewMatrix(), position, target, offset, convergence);
    camera->setPosition(eye.position);
    camera->setTarget(eye.target);
    const int mode = ctx.stereo;
    ctx.stereo = 0;
    RgbaImage image = frame();
    ctx.stereo = mode;
    camera->setPosition(position);
    camera->setTarget(target);
    camera->updateAbsolutePosition();
    return image;
}

int pixelsDiffering(const RgbaImage& a, const RgbaImage& b, int tolerance)
{
    return compareImages(a, b, tolerance, 1.0).differingPixels;
}

// The eye camera: the centre camera's x axis is up x forward (left-handed);
// the eyes sit half the separation either side, the target on the centre
// line at the convergence distance.
TEST(StereoEyeCamera, OffsetAlongTheCameraXAxis)
{
    struct Case {
        core::vector3df position, target, up;
        float offset, convergence;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, {0, 1, 0}, -0.5f, 1e9f},
        {{1, 2, 3}, {4, 2, -1}, {0, 1, 0}, 0.3f, 7.0f},
        {{-2, 5, 1}, {0, 0, 8}, {0, 1, 0}, -1.2f, 20.0f},
        {{0, 0, 0}, {0, 10, 0}, {0, 0, 1}, 0.25f, 4.0f},
    };
    for (const Case& c : cases) {
        core::matrix4 view;
        view.buildCameraLookAtMatrixLH(c.position, c.target, c.up);
        const SVeEyeCamera eye = veStereoEyeCamera(view, c.position, c.target, c.offset, c.convergence);
        const core::vector3df forward = (c.target - c.position).normalize();
        const core::vector3df right = c.up.crossProduct(forward).normalize();
        const core::vector3df expectedPosition = c.position + right * c.offset;
        const core::vector3df expectedTarget = c.position + forward * c.convergence;
        EXPECT_NEAR(eye.position.X, expectedPosition.X, 1e-4f);
        EXPECT_NEAR(eye.position.Y, expectedPosition.Y, 1e-4f);
        EXPECT_NEAR(eye.position.Z, expectedPosition.Z, 1e-4f);
        const float tolerance = 1e-5f * c.convergence;
        EXPECT_NEAR(eye.target.X, expectedTarget.X, tolerance);
        EXPECT_NEAR(eye.target.Y, expectedTarget.Y, tolerance);
        EXPECT_NEAR(eye.target.Z, expectedTarget.Z, tolerance);
    }
}

// Each anaglyph mode over a flat backdrop: its two matrices, the left eye
// red and the right eye green and blue. A 2D box queued for the frame is
// drawn once over the combination, in its own colour.
TEST(StereoAnaglyph, EachModeMixesTheEyesByItsMatrix)
{
    const float r = 200, g = 100, b = 50;
    const float luma = 0.299f * r + 0.587f * g + 0.114f * b;
    struct Mode {
        int mode;
        float expected[3];
    };
    const Mode modes[] = {
        {2, {luma, 0, luma}},              // true
        {3, {luma, luma, luma}},           // gray
        {4, {r, g, b}},                    // colour
        {5, {luma, g, b}},                 // half colour
        {6, {0.7f * g + 0.3f * b, g, b}},  // optimized
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        ReporterCapture capture;
        ASSERT_EQ(startEngine(testFolder("stereo"), m.mode), 0) << capture.all();
        EXPECT_EQ(veStereoMode(), m.mode);
        EXPECT_EQ(veStereoSurface(), nullptr);
        ColorBackdrop(0xC86432);
        CVeDraw2D* draw = veDraw2D();
        ASSERT_NE(draw, nullptr);
        draw->Ink(0x30C050);
        draw->InkAlpha(255);
        draw->Box(20, 20, 80, 60);
        const RgbaImage image = frame();
        const unsigned char* backdrop = image.at(200, 150);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(backdrop[c], m.expected[c], 2.0) << "channel " << c;
        const unsigned char* box = image.at(50, 40);
        EXPECT_EQ(box[0], 0x30);
        EXPECT_EQ(box[1], 0xC0);
        EXPECT_EQ(box[2], 0x50);
        EXPECT_EQ(draw->queued(), 0);
        rigStopEngine();
    }
}

class StereoAnaglyphScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngine(testFolder("stereo"), 4), 0); }
    static void TearDownTestSuite() { rigStopEngine(); }
    void SetUp() override
    {
        ASSERT_TRUE(IsSetup());
        buildScene();
    }
    void TearDown() override
    {
        setCameraStereo(0, 0, 0, 0);
        for (int id = 1; id <= 3; ++id)
            veObjects()->DeleteObject(id);
        veLights()->DeleteLight(1);
    }
};

// With the camera's stereo switch off both eyes stand where the camera
// does: the colour anaglyph is then the mono frame itself.
TEST_F(StereoAnaglyphScene, SwitchOffShowsNoDepth)
{
    setCameraStereo(0, 0.5f, 1, 4.0f); // values kept, switch off
    const RgbaImage stereo = frame();
    const RgbaImage mono = monoFrame();
    EXPECT_TRUE(compareImages(stereo, mono, 2, 0.0).match);
    EXPECT_TRUE(matchesReference(stereo, "render", "stereo_anaglyph_switch_off"));
}

// With the switch on, red comes from the left eye and green and blue from
// the right one, each from its own place: near edges show fringes.
TEST_F(StereoAnaglyphScene, SwitchOnTakesEachChannelFromItsEye)
{
    const float separation = 0.3f, convergence = 12.0f; // behind the cubes: the near one stands out most
    setCameraStereo(1, separation, 1, convergence);
    const RgbaImage stereo = frame();
    const RgbaImage left = monoFrame(-separation / 2, convergence);
    const RgbaImage right = monoFrame(separation / 2, convergence);
    const RgbaImage mono = monoFrame();
    RgbaImage expected = right;
    for (size_t p = 0; p < expected.pixels.size(); p += 4)
        expected.pixels[p] = left.pixels[p];
    const ImageComparison c = compareImages(stereo, expected, 3, 0.0005);
    EXPECT_TRUE(c.match) << c.differingPixels << " pixels differ, by up to " << c.maxChannelDifference;
    EXPECT_GT(pixelsDiffering(left, right, 24), 500) << "the eyes see the scene from different places";
    EXPECT_GT(pixelsDiffering(stereo, mono, 24), 500) << "fringes";
    EXPECT_TRUE(matchesReference(stereo, "render", "stereo_anaglyph_switch_on"));
}

// Without a convergence distance the eyes look parallel, whatever distance
// the camera keeps for when convergence is switched on.
TEST_F(StereoAnaglyphScene, NoConvergenceLooksParallel)
{
    setCameraStereo(1, 0.3f, 0, 4.0f);
    const RgbaImage stereo = frame();
    RgbaImage expected = monoFrame(0.15f);
    const RgbaImage left = monoFrame(-0.15f);
    for (size_t p = 0; p < expected.pixels.size(); p += 4)
        expected.pixels[p] = left.pixels[p];
    EXPECT_TRUE(compareImages(stereo, expected, 3, 0.0005).match);
}

std::vector<uint32_t> readTexture(video::ITexture* t)
{
    const core::dimension2du size = t->getSize();
    std::vector<uint32_t> texels(size_t(size.Width) * size.Height);
    const auto* data = static_cast<const uint32_t*>(t->lock(video::ETLM_READ_ONLY));
    if (!data)
        return {};
    std::copy(data, data + texels.size(), texels.begin());
    t->unlock();
    return texels;
}

// A rectangle of A8R8G8B8 texels as a picture.
RgbaImage texelImage(const std::vector<uint32_t>& texels, int pitch, int x0, int width, int height)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t t = texels[size_t(y) * pitch + x0 + x];
            unsigned char* p = &image.pixels[(size_t(y) * width + x) * 4];
            p[0] = (t >> 16) & 255;
            p[1] = (t >> 8) & 255;
            p[2] = t & 255;
            p[3] = 255;
        }
    return image;
}

// Mode 1: the eyes side by side in a surface one row taller than the
// display, the last row starting with the five header words; the back
// buffer gets the whole surface scaled to the window (a 3D Vision driver
// would split it; without one the two eyes show squeezed side by side).
TEST(Stereo3DVision, SideBySideSurfaceWithHeaderRow)
{
    ReporterCapture capture;
    ASSERT_EQ(startEngine(testFolder("stereo"), 1), 0) << capture.all();
    EXPECT_TRUE(capture.contains("NvAPI_Initialize() Library not found")) << capture.all();
    buildScene();
    const float separation = 0.3f, convergence = 4.0f;
    setCameraStereo(1, separation, 1, convergence);
    const RgbaImage shown = frame();
    video::ITexture* surface = veStereoSurface();
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->getSize(), core::dimension2du(2 * kWidth, kHeight + 1));
    const std::vector<uint32_t> texels = readTexture(surface);
    ASSERT_FALSE(texels.empty());
    const uint32_t* header = &texels[size_t(kHeight) * 2 * kWidth];
    EXPECT_EQ(header[0], 0x4433564Eu);
    EXPECT_EQ(header[1], uint32_t(2 * kWidth));
    EXPECT_EQ(header[2], uint32_t(kHeight));
    EXPECT_EQ(header[3], 32u);
    EXPECT_EQ(header[4], 0u);

    const RgbaImage left = monoFrame(-separation / 2, convergence);
    const RgbaImage right = monoFrame(separation / 2, convergence);
    EXPECT_TRUE(compareImages(texelImage(texels, 2 * kWidth, 0, kWidth, kHeight), left, 3, 0.0005).match);
    EXPECT_TRUE(compareImages(texelImage(texels, 2 * kWidth, kWidth, kWidth, kHeight), right, 3, 0.0005).match);
    EXPECT_GT(pixelsDiffering(left, right, 24), 500);
    EXPECT_TRUE(matchesReference(shown, "render", "stereo_3dvision_back_buffer"));

    // What stands for a device reset frees the surfaces and makes them again.
    capture.clear();
    veGlNotifyResetBegin();
    EXPECT_EQ(veStereoSurface(), nullptr);
    veGlNotifyResetEnd();
    EXPECT_TRUE(capture.contains("veIrrlichtRenderStereoOnReset: Free 3D Vision")) << capture.all();
    EXPECT_TRUE(capture.contains("veIrrlichtRenderStereoOnAfterReset: init 3D vision")) << capture.all();
    ASSERT_NE(veStereoSurface(), nullptr);
    frame();
    const std::vector<uint32_t> again = readTexture(veStereoSurface());
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[size_t(kHeight) * 2 * kWidth], 0x4433564Eu);
    rigStopEngine();
}

// The start refuses what it cannot show, saying why; the engine then does
// not start.
TEST(StereoRefused, NamesTheReason)
{
    const fs::path broken = testFolder("stereo_broken");
    std::ofstream(broken / "shaders" / "anaglyph.hlsl")
        << "//[VORN_BEGIN]\n//function vertexMain : vs_main\n//function pixelMain : ps_main\n//[VORN_END]\n"
           "float4 vs_main(float4 p : POSITION) : POSITION { return p; }\n"
           "float4 ps_main() : COLOR0 { return notDeclared; }\n";
    struct Case {
        fs::path base;
        int mode;
        bool lightPrePass;
        const char* message;
    };
    const Case cases[] = {
        {testFolder("stereo"), 7, true, "Stereo: Unsupported Stereoscopic mode = 7"},
        {testFolder("stereo"), -2, true, "Stereo: Unsupported Stereoscopic mode = -2"},
        {testFolder("stereo"), 2, false, "needs the light pre-pass renderer, which is switched off"},
        {testFolder("stereo"), 1, false, "needs the light pre-pass renderer, which is switched off"},
        {broken, 3, true, "failed to set gpu for shader anaglyphShader.hlsl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ReporterCapture capture;
        EXPECT_EQ(startEngine(c.base, c.mode, c.lightPrePass), -1);
        EXPECT_TRUE(capture.contains(c.message)) << capture.all();
        EXPECT_TRUE(capture.contains("fails to create renderer")) << capture.all();
        EXPECT_FALSE(IsSetup());
        EXPECT_EQ(veStereoMode(), 0);
        veSetEngineHooks(SVeEngineHooks());
    }
}

} // namespace
