// The built-in post-processing steps on one scene: cubes on a floor, one of
// them glowing, a small bright spark for streaks. Each step alone, then all
// together, compared with reference pictures; the anti-aliasing filters
// also by the profile of an edge.
#include "engine/Engine.h"
#include "engine/EngineHooks.h"
#include "engine/FrameCapture.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "render/CVeLights.h"
#include "render/LightPrePassRenderer.h"
#include "render/LppFrame.h"
#include "render/PostChain.h"
#include "render/RendererHooks.h"
#include "surface/SurfaceState.h"
#include "tests/support/EngineRig.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/RigSurfaces.h"
#include "tests/support/RigHooks.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace irr;
namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(VE_SOURCE_DIR) + "/tests/mesh/data/";

fs::path testFolder(const char* name)
{
    const fs::path base = rigDataFolder(name);
    fs::create_directories(base / "shaders");
    return base;
}

void startEngine(const fs::path& base)
{
    SVeRigSetup setup;
    setup.folder = base.string();
    setup.lightPrePass = 1;
    setup.antialias = 0;
    ASSERT_EQ(rigStartEngine(rigLightPrePassHooks(), setup), 0);
}

void stopEngine()
{
    rigStopEngine();
}

SVeSurfaceRecord surface(const char* name, float r, float g, float b, float luminosity = 0, float glow = 0)
{
    return rigSurface(name, r, g, b, 0.3f, 0.4f, luminosity, glow);
}

// A floor, a red cube near, a glowing amber cube in the middle, a blue cube
// far back and a small white spark; a spot and a directional light.
void buildScene()
{
    CVeObjects* objects = veObjects();
    ASSERT_NE(objects, nullptr);
    const SVeSurfaceRecord records[] = {surface("Floor", 0.8f, 0.8f, 0.8f), surface("Red", 0.9f, 0.3f, 0.2f),
        surface("Amber", 1.0f, 0.6f, 0.15f, 0.8f, 0.5f), surface("Blue", 0.2f, 0.4f, 0.9f),
        surface("Spark", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f)};
    for (int id = 1; id <= 5; ++id) {
        ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), id), 0);
        ASSERT_EQ(objects->setObjectSurfaces(id, 1, &records[id - 1]), 0);
    }
    objects->ScaleObject(1, 1600, 10, 1600);
    objects->PositionObject(1, 0, -1.1f, 10);
    objects->PositionObject(2, -2.4f, 0, 4.5f);
    objects->RotateObject(2, 0, 25, 0);
    objects->PositionObject(3, 0.4f, 0, 8);
    objects->RotateObject(3, 0, 40, 0);
    objects->PositionObject(4, 3.5f, 0, 14);
    objects->RotateObject(4, 0, 60, 0);
    objects->PositionObject(5, 2.2f, 1.6f, 6);
    objects->ScaleObject(5, 12, 12, 12);
    CVeLights* lights = veLights();
    ASSERT_EQ(lights->MakeLight(1), 0);
    lights->SetSpotLight(1, 20, 35);
    lights->PositionLight(1, 0, 7, 4);
    lights->RotateLight(1, 60, 0, 0);
    lights->SetLightRange(1, 25);
    ASSERT_EQ(lights->MakeLight(2), 0);
    lights->SetDirectionalLight(2, 50, -30, 0);
    lights->ColorLight(2, 0x606080);
    lights->ColorAmbientLight(0x202020);
    veCamera()->setPosition(core::vector3df(0, 3, -1));
    veCamera()->setTarget(core::vector3df(0, 0, 8));
    ColorBackdrop(0x203040);
}

RgbaImage frame()
{
    SVeFrameCapture f;
    EXPECT_EQ(veCaptureFrame(f), 0);
    return frameToImage(std::move(f));
}

// Every setting off, as at engine start.
void allOff()
{
    SVeEngineContext& ctx = veContext();
    ctx.postSettings = SVePostSettings();
    ctx.cameraView = SVeCameraView();
    ctx.antialias = false;
    LightPrePassRenderer* r = veLightPrePass();
    r->useSmaa = 1;
    r->hdr = 1;
}

SVePostEffect& effect(int which) { return veContext().postSettings.effects[which]; }

void glow()
{
    effect(VE_POST_GLOW).on = 1;
    effect(VE_POST_GLOW).values[0] = 1.5f; // intensity
    effect(VE_POST_GLOW).values[1] = 32.0f; // radius: three pyramid levels
}
void streak()
{
    glow();
    SVePostEffect& s = effect(VE_POST_STREAK);
    s.on = 1;
    const float values[11] = {0.8f, 1, 1, 1, 0, 1.0f, 0.8f, 0.6f, 0.5f, 30.0f, 4.0f};
    std::copy(values, values + 11, s.values);
}
void ssao()
{
    SVePostEffect& s = effect(VE_POST_SSAO);
    s.on = 1;
    const float values[4] = {0.8f, 2.0f, 0.02f, 2.0f};
    std::copy(values, values + 4, s.values);
}
void dof()
{
    SVeCameraView& v = veContext().cameraView;
    v.dofOn = 1;
    v.dofFocalDistance = 5.0f; // the red cube
    v.dofFStop = 1.0f;
}
void advancedDof()
{
    dof();
    SVeCameraView& v = veContext().cameraView;
    v.advancedDofOn = 1;
    v.advancedDofMinimum = 2.0f;
    v.advancedDofFocused = 8.0f; // the amber cube
    v.advancedDofMaximum = 14.0f;
    v.advancedDofRadiusScale = 1.0f;
}
void gamma() { veContext().postSettings.colorSpaceViewer = 1; }
void smaa() { veContext().antialias = true; }
void mlaa()
{
    veContext().antialias = true;
    veLightPrePass()->useSmaa = 0;
    veLightPrePass()->hdr = 0;
}

// Pixels along the rows that cross the red cube's left edge whose
// brightness lies between the cube's and the floor's: an aliased edge
// jumps from one to the other, a smoothed one has steps between.
int edgeInBetweenPixels(const RgbaImage& image)
{
    int count = 0;
    for (int y = 130; y < 176; ++y) {
        int lo = 255, hi = 0;
        std::vector<int> luma;
        for (int x = 30; x < 75; ++x) {
            const unsigned char* p = image.at(x, y);
            luma.push_back((p[0] * 54 + p[1] * 183 + p[2] * 19) >> 8);
            lo = std::min(lo, luma.back());
            hi = std::max(hi, luma.back());
        }
        const int margin = (hi - lo) / 6;
        for (int l : luma)
            count += l > lo + margin && l < hi - margin;
    }
    return count;
}

class PostChain : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startEngine(testFolder("post_chain")); }
    static void TearDownTestSuite() { stopEngine(); }
    void SetUp() override
    {
        ASSERT_TRUE(IsSetup());
        ASSERT_NE(veLightPrePass(), nullptr);
        buildScene();
        allOff();
    }
    void TearDown() override
    {
        allOff();
        for (int id = 1; id <= 5; ++id)
            veObjects()->DeleteObject(id);
        for (int id = 1; id <= 2; ++id)
            veLights()->DeleteLight(id);
    }
    ReporterCapture capture;
};

// With every step off the chain draws nothing.
TEST_F(PostChain, StepsThatAreOffCostNothing)
{
    const RgbaImage image = frame();
    EXPECT_EQ(veLppFrameStats().postPasses, 0);
    EXPECT_EQ(veLppFrameStats().postSteps, 0u);
    EXPECT_TRUE(matchesReference(image, "render", "post_off"));
}

// Each step alone, then all together: the steps that ran and the picture.
TEST_F(PostChain, EachStepAloneAndAllTogether)
{
    struct Case {
        const char* picture;
        std::function<void()> set;
        unsigned steps;
    };
    const unsigned glowSteps = VE_STEP_GLOW_SOURCE | VE_STEP_GLOW;
    const Case cases[] = {
        {"post_glow", glow, glowSteps},
        {"post_streak", streak, glowSteps | VE_STEP_STREAK},
        {"post_ssao", ssao, VE_STEP_SSAO},
        {"post_dof", dof, VE_STEP_DOF},
        {"post_dof_advanced", advancedDof, VE_STEP_DOF},
        {"post_gamma", gamma, VE_STEP_GAMMA},
        {"post_smaa", smaa, VE_STEP_SMAA},
        {"post_mlaa", mlaa, VE_STEP_MLAA},
        {"post_all",
            [] {
                streak();
                ssao();
                advancedDof();
                gamma();
                smaa();
            },
            glowSteps | VE_STEP_STREAK | VE_STEP_SSAO | VE_STEP_DOF | VE_STEP_GAMMA | VE_STEP_SMAA},
    };
    for (const Case& c : cases) {
        allOff();
        c.set();
        const RgbaImage image = frame();
        EXPECT_EQ(veLppFrameStats().postSteps, c.steps) << c.picture;
        EXPECT_TRUE(matchesReference(image, "render", c.picture));
    }
    EXPECT_FALSE(capture.contains("failed")) << capture.all();
}

// Both filters put steps between the two sides of a slanted edge.
TEST_F(PostChain, AntiAliasingSmoothsTheEdgeProfile)
{
    const int aliased = edgeInBetweenPixels(frame());
    smaa();
    const int smaaSteps = edgeInBetweenPixels(frame());
    allOff();
    mlaa();
    const int mlaaSteps = edgeInBetweenPixels(frame());
    EXPECT_GT(smaaSteps, aliased + 15) << aliased;
    EXPECT_GT(mlaaSteps, aliased + 15) << aliased << " " << smaaSteps;
}

// The area a pixel of an edge run takes from across the edge: the shapes
// the area map is made of.
TEST(PostChainAreaMap, AreasOfTheEdgeShapes)
{
    struct Case {
        int crossStart, crossEnd, before, after;
        float plus, minus;
    } cases[] = {
        {0, 0, 2, 2, 0, 0},          // no crossing edge: nothing to mix
        {1, 0, 0, 3, 0.375f, 0},     // L: the end pixel, its silhouette from 1/2 down to 1/4
        {1, 0, 3, 0, 0, 0},          // L: past the run's middle the silhouette lies on the edge
        {1, 2, 1, 1, 0.0417f, 0.0417f}, // Z: the middle pixel, a little each side
        {1, 1, 0, 0, 0.25f, 0},      // U of one pixel: a quarter of it
        {2, 2, 0, 0, 0, 0.25f},
    };
    for (const Case& c : cases) {
        float plus = -1, minus = -1;
        veEdgeArea(c.crossStart, c.crossEnd, c.before, c.after, plus, minus);
        EXPECT_NEAR(plus, c.plus, 0.001f) << c.crossStart << c.crossEnd << c.before << c.after;
        EXPECT_NEAR(minus, c.minus, 0.001f) << c.crossStart << c.crossEnd << c.before << c.after;
    }
}

// Settings out of range are clamped, and each is logged once per scene.
TEST_F(PostChain, OutOfRangeSettingsAreClampedAndLoggedOncePerScene)
{
    glow();
    effect(VE_POST_GLOW).values[1] = -40.0f; // radius
    dof();
    veContext().cameraView.dofFStop = 0.0f;
    frame();
    frame();
    EXPECT_EQ(veLppSettings().glowRadius, 0.0f);
    EXPECT_EQ(veLppSettings().fStop, 0.001f);
    auto count = [&](const char* text) {
        int n = 0;
        for (const std::string& line : capture.lines())
            n += line.find(text) != std::string::npos;
        return n;
    };
    EXPECT_EQ(count("GlowRadius = -40 is out of range, clamped to 0"), 1) << capture.all();
    EXPECT_EQ(count("f-stop = 0 is out of range, clamped to 0.001"), 1) << capture.all();
    ++veContext().postSettings.sceneSerial; // the next scene
    frame();
    EXPECT_EQ(count("GlowRadius = -40 is out of range"), 2) << capture.all();
}

// A step whose shader does not compile is reported once, by file and
// message, and skipped: the frame still presents, without that step.
TEST(PostChainBadInput, BrokenStepShaderIsReportedOnceAndSkipped)
{
    const fs::path base = testFolder("post_chain_broken");
    std::ofstream(base / "Gamma.hlsl")
        << "//[VORN_BEGIN]\n//function vertexMain : vs_main\n//function pixelMain : ps_main\n//[VORN_END]\n"
           "float4 vs_main(float4 p : POSITION) : POSITION { return p; }\n"
           "float4 ps_main() : COLOR0 { return notDeclaredAnywhere; }\n";
    ReporterCapture capture;
    startEngine(base);
    buildScene();
    veContext().postSettings.colorSpaceViewer = 1;
    frame();
    const RgbaImage image = frame();
    EXPECT_EQ(veLppFrameStats().postSteps, 0u);
    int reports = 0;
    for (const std::string& line : capture.lines())
        reports += line.find("Gamma.hlsl") != std::string::npos && line.find("failed") != std::string::npos;
    EXPECT_EQ(reports, 1) << capture.all();
    EXPECT_TRUE(capture.contains("notDeclaredAnywhere")) << capture.all();
    EXPECT_TRUE(matchesReference(image, "render", "post_off"));
    veContext().postSettings = SVePostSettings();
    stopEngine();
}

} // namespace
