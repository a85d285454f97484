// The light pre-pass frame on a scene built by hand: cubes on a floor with
// LightWave surfaces, lit by the engine's lights through the depth, light
// and colour passes, with shadow maps, transparency, the glow mask and
// camera effects at their stages.
#include "base/Reporter.h"
#include "engine/Engine.h"
#include "engine/EngineContext.h"
#include "engine/EngineHooks.h"
#include "engine/FrameCapture.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "render/CVeLights.h"
#include "render/CameraEffects.h"
#include "render/LightPrePassRenderer.h"
#include "render/LppPassCallBack.h"
#include "render/LppFrame.h"
#include "render/RendererHooks.h"
#include "render/RenderPass.h"
#include "surface/SurfaceState.h"
#include "tests/support/EngineRig.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/RigSurfaces.h"
#include "tests/support/RigHooks.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <filesystem>
#include <fstream>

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

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Brings the engine up with the light pre-pass on, the given resource base.
// The pictures here are of the passes, not of the anti-aliasing (the plain
// path keeps its multisampling).
void startEngine(const fs::path& base, bool lightPrePass = true, int width = 320, int height = 240)
{
    SVeRigSetup setup;
    setup.folder = base.string();
    setup.width = width;
    setup.height = height;
    setup.lightPrePass = lightPrePass;
    setup.antialias = lightPrePass ? 0 : -1;
    ASSERT_EQ(rigStartEngine(rigLightPrePassHooks(), setup), 0);
}

SVeSurfaceRecord surface(const char* name, float r, float g, float b)
{
    return rigSurface(name, r, g, b, 0.3f, 0.4f);
}

// A floor and three cubes (the middle one with a colour map), seen from
// above and in front.
void buildScene()
{
    CVeObjects* objects = veObjects();
    ASSERT_NE(objects, nullptr);
    SVeSurfaceRecord floor = surface("Floor", 0.8f, 0.8f, 0.8f);
    SVeSurfaceRecord red = surface("Red", 0.9f, 0.3f, 0.2f);
    SVeSurfaceRecord checker = surface("Checker", 1, 1, 1);
    checker.slots[VE_SLOT_BASECOLOR].image = kData + "checker.png";
    SVeSurfaceRecord blue = surface("Blue", 0.2f, 0.4f, 0.9f);
    const SVeSurfaceRecord* records[] = {&floor, &red, &checker, &blue};
    for (int id = 1; id <= 4; ++id) {
        ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), id), 0);
        ASSERT_EQ(objects->setObjectSurfaces(id, 1, records[id - 1]), 0);
    }
    objects->ScaleObject(1, 800, 10, 800); // percent
    objects->PositionObject(1, 0, -1.1f, 6);
    for (int id = 2; id <= 4; ++id) {
        objects->PositionObject(id, float(id - 3) * 2.6f, 0, 6);
        objects->RotateObject(id, 0, 30.0f * float(id - 2), 0);
    }
    rigPlaceCamera({0, 4, -3}, {0, 0, 6});
}

void clearScene()
{
    for (int id = 1; id <= 20; ++id)
        if (veObjects()->ObjectExist(id))
            veObjects()->DeleteObject(id);
    for (int id = 1; id <= 20; ++id)
        if (veLights()->LightExist(id))
            veLights()->DeleteLight(id);
}

RgbaImage frame()
{
    RgbaImage image = rigScreenshot();
    EXPECT_GT(image.width, 0) << "no frame drawn";
    return image;
}

// A camera effect that inverts its stage's image, for the stage named.
std::string invertEffect(const char* stage)
{
    return std::string("//[VORN_BEGIN]\n//title Invert\n//function vertexMain : vs_main\n"
                       "//function pixelMain : ps_main\n//config render : ") +
           stage +
           "\n//[VORN_END]\n"
           "sampler2D Source : register(s0);\n"
           "struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };\n"
           "VSOut vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0)\n"
           "{ VSOut o; o.pos = float4(pos.xy, 0.0, 1.0); o.uv = uv; return o; }\n"
           "float4 ps_main(VSOut i) : COLOR0\n"
           "{ float4 c = tex2D(Source, i.uv); return float4(1.0 - saturate(c.rgb), c.a); }\n";
}

// Shows the image's alpha (the glow mask) as grey.
const char* kShowAlpha = "//[VORN_BEGIN]\n//title ShowAlpha\n//function vertexMain : vs_main\n"
                         "//function pixelMain : ps_main\n//config render : forward\n//[VORN_END]\n"
                         "sampler2D Source : register(s0);\n"
                         "struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };\n"
                         "VSOut vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0)\n"
                         "{ VSOut o; o.pos = float4(pos.xy, 0.0, 1.0); o.uv = uv; return o; }\n"
                         "float4 ps_main(VSOut i) : COLOR0\n"
                         "{ float a = tex2D(Source, i.uv).a; return float4(a, a, a, 1.0); }\n";

// A surface effect of the pre-pass: lit by the light target it takes as a
// preset input, tinted magenta.
const char* kLitEffect = "//[VORN_BEGIN]\n//title LitByLights\n//function vertexMain : vs_main\n"
                         "//function pixelMain : ps_main\n//config render : lpp\n"
                         "//texture 0 : LightRTT; preset\n"
                         "//float4x4 WorldViewProjection : WorldViewProjection;\n//[VORN_END]\n"
                         "float4x4 WorldViewProjection;\n"
                         "sampler2D LightMap : register(s0);\n"
                         "struct VSOut { float4 pos : POSITION; float4 clip : TEXCOORD0; };\n"
                         "VSOut vs_main(float4 pos : POSITION)\n"
                         "{ VSOut o; o.pos = mul(pos, WorldViewProjection); o.clip = o.pos; return o; }\n"
                         "float4 ps_main(VSOut i) : COLOR0\n"
                         "{ float3 l = tex2D(LightMap, i.clip.xy / i.clip.w * 0.5 + 0.5).rgb;\n"
                         "  return float4(l * float3(1.0, 0.3, 1.0) + float3(0.08, 0.0, 0.08), 0.0); }\n";

// A surface effect that lights itself: flat yellow, outside the pre-pass.
const char* kFlatEffect = "//[VORN_BEGIN]\n//title Flat\n//function vertexMain : vs_main\n"
                          "//function pixelMain : ps_main\n//config render : forward\n"
                          "//float4x4 WorldViewProjection : WorldViewProjection;\n//[VORN_END]\n"
                          "float4x4 WorldViewProjection;\n"
                          "float4 vs_main(float4 pos : POSITION) : POSITION { return mul(pos, WorldViewProjection); }\n"
                          "float4 ps_main() : COLOR0 { return float4(1.0, 0.85, 0.1, 0.0); }\n";

void keyLights()
{
    CVeLights* lights = veLights();
    ASSERT_EQ(lights->MakeLight(1), 0);
    lights->SetSpotLight(1, 15, 30);
    lights->PositionLight(1, 0, 6, 2);
    lights->RotateLight(1, 60, 0, 0);
    lights->SetLightRange(1, 20);
    ASSERT_EQ(lights->MakeLight(2), 0);
    lights->SetDirectionalLight(2, 50, -30, 0);
    lights->ColorLight(2, 0x505070);
    lights->ColorAmbientLight(0x181818);
}

class LightPrePass : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const fs::path base = testFolder("light_pre_pass");
        // Transparent surfaces draw with the default uber program.
        rigCopyUberShader(base.string());
        for (const char* stage : {"lightpost", "solidpost", "prepost", "forward"})
            writeFile(base / "shaders" / (std::string("Invert_") + stage + ".hlsl"), invertEffect(stage));
        writeFile(base / "shaders" / "ShowAlpha.hlsl", kShowAlpha);
        writeFile(base / "shaders" / "LitByLights.hlsl", kLitEffect);
        writeFile(base / "shaders" / "Flat.hlsl", kFlatEffect);
        startEngine(base);
    }
    static void TearDownTestSuite() { rigStopEngine(); }
    void SetUp() override
    {
        ASSERT_TRUE(IsSetup());
        ASSERT_NE(veLightPrePass(), nullptr);
        ColorBackdrop(0x203040);
        buildScene();
    }
    void TearDown() override { clearScene(); }

    ReporterCapture capture;
};

// One light of each kind, lit without and with shadow maps.
TEST_F(LightPrePass, OneLightOfEachKind)
{
    // The variants the surfaces need were compiled when they were set up.
    const LightPrePassRenderer& r = *veLightPrePass();
    EXPECT_TRUE(r.depthPass[0].ok());
    EXPECT_TRUE(r.colourPass[0].ok()); // plain colours
    EXPECT_TRUE(r.colourPass[1].ok()); // with a colour map
    EXPECT_FALSE(r.colourPass[2].attempted);
    ASSERT_NE(r.depthPass[0].callback, nullptr);
    EXPECT_EQ(r.depthPass[0].callback->getReferenceCount(), 1) << "kept by its material alone";
    CVeLights* lights = veLights();
    ASSERT_EQ(lights->MakeLight(1), 0);
    lights->SetPointLight(1, -3, 1.5f, 4);
    lights->ColorLight(1, 0xFF8040);
    lights->SetLightRange(1, 6);
    ASSERT_EQ(lights->MakeLight(2), 0);
    lights->SetSpotLight(2, 15, 30);
    lights->PositionLight(2, 2.6f, 6, 3);
    lights->RotateLight(2, 60, 0, 0);
    lights->SetLightRange(2, 20);
    lights->ColorLight(2, 0x80FF80);
    ASSERT_EQ(lights->MakeLight(3), 0);
    lights->SetDirectionalLight(3, 50, -30, 0);
    lights->ColorLight(3, 0x6060A0);
    lights->ColorAmbientLight(0x101010);
    for (bool shadows : {false, true}) {
        lights->SetLightShadow(2, shadows);
        lights->SetLightShadow(3, shadows);
        const RgbaImage image = frame();
        const SVeLppFrameStats& stats = veLppFrameStats();
        EXPECT_EQ(stats.points, 1);
        EXPECT_EQ(stats.spots, 1);
        EXPECT_EQ(stats.distants, 1);
        EXPECT_EQ(stats.shadows, shadows ? 2 : 0);
        EXPECT_TRUE(matchesReference(image, "render", shadows ? "lpp_lights_shadowed" : "lpp_lights"));
    }
    EXPECT_FALSE(capture.contains("failed")) << capture.all();
}

// A point light close to the camera (inside its volume's margin, so drawn
// over the screen) lights only the pixels it reaches: the scissored quad
// must leave nothing of its light outside the rectangle.
TEST_F(LightPrePass, CloseLightDrawnOverItsScreenRectangle)
{
    CVeLights* lights = veLights();
    ASSERT_EQ(lights->MakeLight(1), 0);
    // 4.5 units along the view from the camera, reach 4: inside 1.15 x 4
    // plus the near value, but wholly in front of the near plane.
    lights->SetPointLight(1, 0, 2.17f, 1.11f);
    lights->SetLightRange(1, 4);
    lights->ColorLight(1, 0xFFE0A0);
    lights->ColorAmbientLight(0x101010);
    const RgbaImage image = frame();
    EXPECT_EQ(veLppFrameStats().quads, 1);
    EXPECT_TRUE(matchesReference(image, "render", "lpp_close_point"));
}

// The screen rectangle of a light's reach holds every point of its sphere,
// is smaller than the screen for a far small sphere, and is refused for a
// sphere that reaches the near plane.
TEST(LightPrePassBounds, ScreenRectangleHoldsTheSphere)
{
    core::matrix4 projection;
    projection.buildProjectionMatrixPerspectiveFovLH(core::PI / 2.5f, 4.0f / 3.0f, 1.0f, 3000.0f);
    struct Case { float x, y, z, reach; bool expected; } cases[] = {
        {0, 0, 20, 3, true}, {-9, 5, 14, 2, true}, {30, -20, 25, 6, true}, {0, 0, 3, 2.5f, false}};
    for (const Case& c : cases) {
        const float centre[3] = {c.x, c.y, c.z};
        int rect[4] = {};
        ASSERT_EQ(veLightScreenRect(projection.pointer(), centre, c.reach, 1.0f, 640, 480, rect), c.expected);
        if (!c.expected)
            continue;
        EXPECT_LT((rect[2] - rect[0]) * (rect[3] - rect[1]), 640 * 480);
        for (int i = 0; i < 400; ++i) {
            // Points spread over the sphere.
            const float a = float(i) * 2.39996f, h = 1.0f - 2.0f * (float(i) + 0.5f) / 400.0f;
            const float ring = std::sqrt(1.0f - h * h);
            core::vector3df p(c.x + c.reach * ring * std::cos(a), c.y + c.reach * ring * std::sin(a), c.z + c.reach * h);
            float v[4] = {p.X, p.Y, p.Z, 1};
            projection.multiplyWith1x4Matrix(v);
            const float px = (v[0] / v[3] * 0.5f + 0.5f) * 640, py = (v[1] / v[3] * 0.5f + 0.5f) * 480;
            if (px < 0 || px > 640 || py < 0 || py > 480)
                continue; // off screen
            EXPECT_GE(px, float(rect[0]));
            EXPECT_LE(px, float(rect[2]));
            EXPECT_GE(py, float(rect[1]));
            EXPECT_LE(py, float(rect[3]));
        }
    }
}

// Surface effects in a pre-pass frame: an "lpp" effect is in the depth pass
// and reads the light target through its preset input; a forward effect and
// a surface kept out of the pre-pass are drawn with their own materials and
// leave the depth and normal targets alone.
TEST_F(LightPrePass, SurfaceEffectsAndExcludedSurfaces)
{
    keyLights();
    CVeObjects* objects = veObjects();
    SVeSurfaceRecord lit = surface("Lit", 1, 1, 1);
    lit.shader.present = true;
    lit.shader.file = "LitByLights.hlsl";
    SVeSurfaceRecord flat = surface("Flat", 1, 1, 1);
    flat.shader.present = true;
    flat.shader.file = "Flat.hlsl";
    // The middle and right cubes again, with the effects.
    const SVeSurfaceRecord* records[] = {&lit, &flat};
    for (int id = 3; id <= 4; ++id) {
        objects->DeleteObject(id);
        ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), id), 0);
        ASSERT_EQ(objects->setObjectSurfaces(id, 1, records[id - 3]), 0) << capture.all();
        objects->PositionObject(id, float(id - 3) * 2.6f, 0, 6);
        objects->RotateObject(id, 0, 30.0f * float(id - 2), 0);
    }
    objects->find(2)->surfaces[0]->excludeFromLightPrePass = true;

    const RgbaImage image = frame();
    const SVeLppFrameStats& stats = veLppFrameStats();
    EXPECT_EQ(stats.depthMaterials, 2); // the floor and the lpp effect
    EXPECT_EQ(stats.effectMaterials, 2);
    EXPECT_EQ(stats.colourMaterials, 1); // the floor
    EXPECT_TRUE(matchesReference(image, "render", "lpp_surface_effects"));
    EXPECT_FALSE(capture.contains("failed")) << capture.all();
    EXPECT_FALSE(capture.contains("can't load texture")) << capture.all();
}

// Irrlicht's own nodes (a mesh node, a billboard) are drawn in pre-pass
// frames with their own materials: the solid one after the colour pass, the
// transparent one in the transparent pass.
TEST_F(LightPrePass, PlainIrrlichtNodesAreDrawn)
{
    keyLights();
    scene::ISceneManager* smgr = veSceneManager();
    scene::IMesh* sphereMesh = smgr->getGeometryCreator()->createSphereMesh(0.6f, 12, 12);
    smgr->getMeshManipulator()->setVertexColors(sphereMesh, video::SColor(255, 40, 200, 90));
    scene::IMeshSceneNode* sphere = smgr->addMeshSceneNode(sphereMesh, nullptr, -1, core::vector3df(1.3f, 1.9f, 5));
    sphereMesh->drop();
    ASSERT_NE(sphere, nullptr);
    sphere->getMaterial(0).Lighting = false;
    scene::IBillboardSceneNode* billboard =
        smgr->addBillboardSceneNode(nullptr, core::dimension2df(1.6f, 1.6f), core::vector3df(-1.4f, 2.0f, 4.5f));
    ASSERT_NE(billboard, nullptr);
    billboard->setMaterialTexture(0, veDriver()->getTexture((kData + "checker.png").c_str()));
    billboard->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    billboard->setMaterialFlag(video::EMF_LIGHTING, false);

    const RgbaImage image = frame();
    sphere->remove();
    billboard->remove();
    EXPECT_TRUE(matchesReference(image, "render", "lpp_plain_nodes"));
}

// A transparent buffer that hangs on a moved frame of a skinned mesh, shown
// by Irrlicht's animated mesh node, is drawn where the frame puts it.
TEST_F(LightPrePass, PlainTransparentBufferFollowsItsFrame)
{
    scene::ISceneManager* smgr = veSceneManager();
    scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* quad = mesh->addMeshBuffer();
    const video::SColor white(255, 255, 255, 255);
    quad->Vertices_Standard.push_back(video::S3DVertex(-0.5f, -0.5f, 0, 0, 0, -1, white, 0, 1));
    quad->Vertices_Standard.push_back(video::S3DVertex(-0.5f, 0.5f, 0, 0, 0, -1, white, 0, 0));
    quad->Vertices_Standard.push_back(video::S3DVertex(0.5f, 0.5f, 0, 0, 0, -1, white, 1, 0));
    quad->Vertices_Standard.push_back(video::S3DVertex(0.5f, -0.5f, 0, 0, 0, -1, white, 1, 1));
    for (u16 i : {0, 1, 2, 0, 2, 3})
        quad->Indices.push_back(i);
    quad->Material.MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
    quad->Material.Lighting = false;
    quad->Material.BackfaceCulling = false;
    scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(nullptr);
    joint->LocalMatrix.setTranslation(core::vector3df(2.0f, 0, 0));
    joint->AttachedMeshes.push_back(0);
    quad->recalculateBoundingBox();
    mesh->finalize();
    scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh, nullptr, -1, core::vector3df(0, 3, 5));
    mesh->drop();
    ASSERT_NE(node, nullptr);

    const RgbaImage image = frame();
    auto brightness = [&](const core::vector3df& at) {
        const core::position2di p =
            smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(at, veCamera());
        const unsigned char* px = &image.pixels[size_t((p.Y * image.width + p.X) * 4)];
        return int(px[0]) + px[1] + px[2];
    };
    const int placed = brightness(core::vector3df(2, 3, 5)), unplaced = brightness(core::vector3df(0, 3, 5));
    node->remove();
    EXPECT_GT(placed, 600);
    EXPECT_LT(unplaced, 300);
}

// The eye path of a stereo frame: the passes return the image as a texture
// and leave the back buffer alone; the image is the mono frame's.
TEST_F(LightPrePass, EyeImageComesBackAsTexture)
{
    keyLights();
    const RgbaImage mono = frame();
    ASSERT_TRUE(beginRendering());
    SVeEngineContext& ctx = veContext();
    ctx.driver->setRenderTarget(nullptr, true, true, video::SColor(255, 255, 0, 255));
    veCollectRenderLists(ctx);
    video::ITexture* eye = renderLightPrePassFrame(ctx, true, nullptr);
    veCollectedLists().clear();
    ASSERT_NE(eye, nullptr);
    ctx.driver->setRenderTarget(nullptr, false, false);
    SVeFrameCapture untouched;
    veReadBackBuffer(ctx.width, ctx.height, untouched);
    ASSERT_FALSE(untouched.rgba.empty());
    EXPECT_EQ(untouched.rgba[0], 255);
    EXPECT_EQ(untouched.rgba[1], 0);
    EXPECT_EQ(untouched.rgba[2], 255);
    ctx.driver->draw2DImage(eye, core::position2di(0, 0));
    SVeFrameCapture shown;
    veReadBackBuffer(ctx.width, ctx.height, shown);
    EXPECT_TRUE(compareImages(frameToImage(std::move(shown)), mono, 8, 0.001).match);
    Sync(); // ends the frame
}

// Solid objects are drawn in the order they were made, whatever the
// addresses of their textures: where two surfaces meet at equal depth the
// last one drawn shows, and that must not change from run to run.
TEST_F(LightPrePass, SolidObjectsDrawInTheOrderTheyWereMade)
{
    // The scene manager's own order puts the untextured cubes before the
    // textured one, by texture address; make that order differ from ours.
    ASSERT_NE(veObjects()->find(3)->node->getMaterial(0).getTexture(0), nullptr);
    ASSERT_TRUE(beginRendering());
    SVeEngineContext& ctx = veContext();
    veCollectRenderLists(ctx);
    const std::vector<scene::ISceneNode*> solid = veCollectedLists().solid;
    veCollectedLists().clear();
    Sync();
    std::vector<scene::ISceneNode*> made;
    for (int id = 1; id <= 4; ++id)
        made.push_back(veObjects()->find(id)->node);
    EXPECT_EQ(solid, made);
}

// A spot light's shadow with the smallest and the largest filter.
TEST_F(LightPrePass, SpotShadowFilters)
{
    CVeLights* lights = veLights();
    ASSERT_EQ(lights->MakeLight(1), 0);
    lights->SetSpotLight(1, 25, 40);
    lights->PositionLight(1, -7, 4, 5);
    lights->RotateLight(1, 35, 90, 0);
    lights->SetLightRange(1, 20);
    lights->SetLightShadow(1, 1);
    lights->SetShadowMapSize(1, 1024);
    lights->ColorAmbientLight(0x101010);
    struct Case { float fuzz; const char* picture; } cases[] = {{0.5f, "lpp_spot_sh0"}, {40.0f, "lpp_spot_sh32"}};
    for (const Case& c : cases) {
        lights->SetShadowMapFuzz(1, c.fuzz);
        const RgbaImage image = frame();
        EXPECT_EQ(veLppFrameStats().shadows, 1);
        EXPECT_TRUE(matchesReference(image, "render", c.picture));
    }
    EXPECT_TRUE(veLightPrePass()->lightPass[16 + 1].ok());
    EXPECT_TRUE(veLightPrePass()->lightPass[16 + 7].ok());
    EXPECT_FALSE(capture.contains("failed")) << capture.all();
}

// A half-transparent cube over the lit floor, drawn after the lights without
// depth; with glow on, the glowing surfaces' mask in the image's alpha.
TEST_F(LightPrePass, TransparentSurfaceAndGlowMask)
{
    keyLights();
    CVeObjects* objects = veObjects();
    SVeSurfaceRecord glass = surface("Glass", 0.6f, 0.9f, 1.0f);
    glass.slots[VE_SLOT_TRANSPARENCY].value[0] = 0.5f;
    glass.slots[VE_SLOT_GLOWVALUE].value[0] = 1.0f;
    ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), 5), 0);
    ASSERT_EQ(objects->setObjectSurfaces(5, 1, &glass), 0);
    objects->PositionObject(5, -1.3f, 0.6f, 4.2f);
    objects->ScaleObject(5, 60, 60, 60);
    SVeSurfaceRecord glowing = surface("Glowing", 1.0f, 0.8f, 0.3f);
    glowing.slots[VE_SLOT_GLOWVALUE].value[0] = 0.5f;
    ASSERT_EQ(objects->setObjectSurfaces(4, 1, &glowing), 0);

    EXPECT_TRUE(matchesReference(frame(), "render", "lpp_transparent"));
    EXPECT_EQ(veLppFrameStats().depthMaterials, 4); // the glass is not in the pre-pass

    SVePostEffect& glowSetting = veContext().postSettings.effects[VE_POST_GLOW];
    glowSetting.on = 1;
    glowSetting.values[0] = 1.0f;
    ASSERT_EQ(MakeCameraEffectFromFile(1, "ShowAlpha.hlsl"), 0) << capture.all();
    ShowCameraEffect(1);
    const RgbaImage mask = frame();
    EXPECT_TRUE(veLppFrameStats().glowProcessing);
    glowSetting = SVePostEffect();
    DeleteCameraEffect(1);
    EXPECT_TRUE(matchesReference(mask, "render", "lpp_glow_mask"));
    EXPECT_FALSE(capture.contains("failed")) << capture.all();
}

// A user camera effect (a colour inversion) at each of the four stages.
TEST_F(LightPrePass, CameraEffectAtEachStage)
{
    keyLights();
    for (const char* stage : {"lightpost", "solidpost", "prepost", "forward"}) {
        const std::string file = std::string("Invert_") + stage + ".hlsl";
        ASSERT_EQ(MakeCameraEffectFromFile(7, file.c_str()), 0) << capture.all();
        ShowCameraEffect(7);
        EXPECT_TRUE(matchesReference(frame(), "render", std::string("lpp_effect_") + stage)) << stage;
        DeleteCameraEffect(7);
        EXPECT_EQ(CameraEffectExist(7), 0);
    }
    // Two effects at one stage undo each other: the image comes back.
    ASSERT_EQ(MakeCameraEffectFromFile(7, "Invert_prepost.hlsl"), 0);
    ASSERT_EQ(MakeCameraEffectFromFile(8, "Invert_prepost.hlsl"), 0);
    ShowCameraEffect(7);
    ShowCameraEffect(8);
    ShowCameraEffect(7); // already shown: no change
    const RgbaImage twice = frame();
    HideCameraEffect(7);
    HideCameraEffect(8);
    const RgbaImage none = frame();
    EXPECT_TRUE(compareImages(twice, none, 8, 0.001).match);
    DeleteCameraEffect(7);
    DeleteCameraEffect(8);
    EXPECT_FALSE(capture.contains("failed")) << capture.all();
}

// Rendering into a texture inside a frame: the scene lands in the target
// (scaled to its size) and the next Sync presents, once.
TEST_F(LightPrePass, RenderIntoTextureThenSync)
{
    keyLights();
    video::ITexture* target = veDriver()->findTexture("DummyRenderTarget");
    ASSERT_NE(target, nullptr);
    renderIntoTexture(target, true);
    EXPECT_TRUE(veContext().rendererState.sceneBegun);
    const auto* texels = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY));
    ASSERT_NE(texels, nullptr);
    const u32 side = target->getSize().Width;
    auto rgb = [&](u32 x, u32 y) { return texels[y * side + x] & 0xFFFFFFu; };
    EXPECT_NE(rgb(side / 2, side / 2), 0x203040u); // a cube
    EXPECT_TRUE(rgb(4, 4) == 0x203040u || rgb(4, side - 5) == 0x203040u); // the backdrop above the floor
    target->unlock();
    Sync();
    EXPECT_FALSE(veContext().rendererState.sceneBegun);
    EXPECT_FALSE(capture.contains("endRendering called while not in Rendering")) << capture.all();
}

// The debug view draws the render targets as thumbnails over the frame;
// they need a window larger than the others'.
TEST(LightPrePassDebugView, ThumbnailsOfTheTargets)
{
    startEngine(testFolder("light_pre_pass"), true, 720, 540);
    ColorBackdrop(0x203040);
    buildScene();
    CVeLights* lights = veLights();
    ASSERT_EQ(lights->MakeLight(1), 0);
    lights->SetSpotLight(1, 25, 40);
    lights->PositionLight(1, -7, 4, 5);
    lights->RotateLight(1, 35, 90, 0);
    lights->SetLightRange(1, 20);
    lights->SetLightShadow(1, 1);
    lights->SetShadowMapSize(1, 1024);
    setRenderTargetDebugView(true);
    const RgbaImage image = frame();
    setRenderTargetDebugView(false);
    EXPECT_TRUE(matchesReference(image, "render", "lpp_debug_view"));
    rigStopEngine();
}

// With the switch off there is no pre-pass renderer and the frame is the
// plain scene-graph draw.
TEST(LightPrePassOff, PlainPathDrawsTheScene)
{
    startEngine(testFolder("light_pre_pass"), false);
    EXPECT_EQ(veLightPrePass(), nullptr);
    ColorBackdrop(0x203040);
    buildScene();
    keyLights();
    EXPECT_TRUE(matchesReference(frame(), "render", "lpp_off_plain"));
    rigStopEngine();
}

// A pass shader that does not compile is reported once, with its file and
// the compiler's message; the surfaces that need it draw the plain way.
TEST(LightPrePassBadInput, BrokenPassShaderFallsBackToThePlainPath)
{
    const fs::path base = testFolder("light_pre_pass_broken");
    writeFile(base / "shaders" / "LppFinalPass.hlsl",
        "//[VORN_BEGIN]\n//function vertexMain : vs_main\n//function pixelMain : ps_main\n//[VORN_END]\n"
        "float4 vs_main(float4 p : POSITION) : POSITION { return p; }\n"
        "float4 ps_main() : COLOR0 { return undefinedThing; }\n");
    ReporterCapture capture;
    startEngine(base);
    ColorBackdrop(0x203040);
    buildScene();
    keyLights();
    const RgbaImage first = frame();
    const RgbaImage second = frame();
    const SVeLppFrameStats& stats = veLppFrameStats();
    EXPECT_EQ(stats.colourMaterials, 0);
    EXPECT_EQ(stats.fallbackMaterials, 4);
    int reports = 0;
    for (const std::string& line : capture.lines())
        if (line.find("failed to set gpu for shader") != std::string::npos &&
            line.find("LppFinalPass.hlsl") != std::string::npos)
            ++reports;
    EXPECT_EQ(reports, 2) << capture.all(); // the two variants the scene needs, once each
    EXPECT_TRUE(capture.contains("undefinedThing")) << capture.all();
    EXPECT_TRUE(matchesReference(second, "render", "lpp_broken_final_pass"));
    rigStopEngine();
}

// A render target the driver refuses is named with its size.
TEST(LightPrePassBadInput, RefusedRenderTargetIsNamed)
{
    ReporterCapture capture;
    SVeRigSetup setup;
    setup.folder = testFolder("light_pre_pass").string();
    setup.width = 20000; // wider than any texture the driver makes
    setup.height = 8;
    setup.lightPrePass = true;
    EXPECT_EQ(rigStartEngine(rigLightPrePassHooks(), setup), -1);
    EXPECT_TRUE(capture.contains("failed to create backRTT[0] (20000 x 8)")) << capture.all();
    EXPECT_TRUE(capture.contains("fails to create renderer")) << capture.all();
    rigStopEngine();
}

} // namespace
