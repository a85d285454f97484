/*
 * Runs HLSL shaders through translation, linking and drawing on a real GL driver, then checks
 * pictures, single pixels, uniform values, error texts or counters. The fixture starts a 256 x 256
 * engine with a shader cache in a temporary folder, and a test writes its shader source to that
 * folder before asking for a material. Some tests capture a whole engine frame; others draw one
 * quad by hand between beginScene and endScene and read GL state or pixels in between. Objects
 * lent to the engine, such as surface states or a light source, are detached before they go out of
 * scope.
 */
#include "engine/Engine.h"
#include "engine/EngineHooks.h"
#include "shader/CVeGPUProgrammingServices.h"
#include "shader/CVeManager.h"
#include "shader/HlslTranslator.h"
#include "shader/IVeShaderLightSource.h"
#include "shader/ShaderProgram.h"
#include "shader/VeRenderer.h"
#include "surface/MaterialTag.h"
#include "surface/SurfaceState.h"
#include "surface/TextureLoading.h"
#include "tests/shader/D3D9Constructs.h"
#include "tests/shader/ShaderTestFiles.h"
#include "tests/support/EngineRig.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <filesystem>
#include <memory>

using namespace irr;

namespace {

// An annotated surface-style shader: matrix, time, screen and literal
// constants, one texture read through two coordinate sets.
const char* kSurfaceShader = R"(//[VORN_BEGIN]
//title Picture test
//function vertexMain : vs_main
//function pixelMain : ps_main
//texture : Checker;
//float4x4 WorldViewProjection : WorldViewProjection;
//float4 Time : Time0_X; pixel
//float2 Screen : ScreenSize; pixel
//float3 Tint : 1.0,0.5,0.25; pixel
//[VORN_END]
float4x4 WorldViewProjection;
float4 Time;
float2 Screen;
float3 Tint;
sampler2D Checker;

struct VSOut {
    float4 pos : POSITION;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
};

VSOut vs_main(float4 pos : POSITION, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1)
{
    VSOut o;
    o.pos = mul(pos, WorldViewProjection);
    o.uv0 = uv0;
    o.uv1 = uv1;
    return o;
}

float4 ps_main(float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1) : COLOR0
{
    float r = tex2D(Checker, uv0).r * Tint.r;
    float g = tex2D(Checker, uv1).g * Screen.x / 512.0;
    float b = Time.x * Tint.z * 2.0;
    return float4(r, g, b, 1.0);
}
)";

// Two render targets written at once.
const char* kTwoTargetShader = R"(
struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VSOut vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VSOut o;
    o.pos = float4(pos.xy, 0.0, 1.0);
    o.uv = uv;
    return o;
}
struct PSOut { float4 first : COLOR0; float4 second : COLOR1; };
PSOut ps_main(float2 uv : TEXCOORD0)
{
    PSOut o;
    o.first = float4(uv.x, 0.0, 0.0, 1.0);
    o.second = float4(0.0, uv.y, 0.5, 1.0);
    return o;
}
)";

// The pass that writes two targets at once runs where the engine draws its
// 2D queue; these tell it what to draw.
s32 gTwoTargetType = -1;
// Plain globals because the draw hook takes no arguments. The test clears them after its frame,
// since the textures belong to an engine that is about to stop.
video::ITexture* gTargets[2] = {};

class ShaderRender : public testing::Test {
protected:
    // The folder is chosen once per test, not per start(), so an engine restarted within a test
    // meets the cache its predecessor filled.
    void SetUp() override { cacheFolder = dir.path() + "/shadersCache"; }
    // Also runs after a test that was skipped or has already called stop(), so stop() has to work
    // without a running engine.
    void TearDown() override { stop(); }

    // The hooks come in by value: a test can supply its own drawing hook, and the two renderer
    // hooks are added to that copy.
    void start(SVeEngineHooks hooks = {})
    {
        hooks.setupRenderer = veRendererSetupHook;
        hooks.shutdownRenderer = veRendererShutdownHook;
        SVeRigSetup setup;
        setup.width = 256;
        setup.height = 256;
        setup.lightPrePass = -1;
        ASSERT_EQ(rigStartEngine(hooks, setup), 0) << "no engine (is there a display?)";
        device = veDevice();
        driver = veDriver();
        ASSERT_TRUE(veManager());
        // The compile service exists only once the engine is up, so the cache is set here on every
        // start, before a test requests a material.
        veManager()->compileService()->setShaderCache(cacheFolder.c_str(), 7);
    }
    void stop()
    {
        rigStopEngine();
        device = nullptr;
    }
    video::ITexture* checker()
    {
        // Smaller mip levels would average the black and white texels to grey. The flag belongs to
        // the driver and stays off for textures created later.
        driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(4, 4));
        for (u32 y = 0; y < 4; ++y)
            for (u32 x = 0; x < 4; ++x)
                image->setPixel(x, y, (x + y) % 2 ? video::SColor(255, 255, 255, 255) : video::SColor(255, 0, 0, 0));
        // The driver keeps the texture, so callers must not drop it; the image was created here
        // and is released here.
        video::ITexture* texture = driver->addTexture("checker", image);
        image->drop();
        return texture;
    }
    std::unique_ptr<SShaderProgram> load(const std::string& path)
    {
        return std::unique_ptr<SShaderProgram>(loadShaderProgram(path.c_str(), {}));
    }

    TempFolder dir;
    std::string cacheFolder;
    IrrlichtDevice* device = nullptr;
    video::IVideoDriver* driver = nullptr;
};

// A unit quad in the XY plane with two texture coordinate sets, the second
// at twice the first.
scene::SMeshBufferLightMap* quadBuffer()
{
    // The caller owns the returned buffer and must drop it; a mesh that receives it takes its own
    // reference. The corners lie at -1 and 1, so a vertex stage that passes x and y straight
    // through covers the whole render target.
    auto* buffer = new scene::SMeshBufferLightMap();
    const video::SColor white(255, 255, 255, 255);
    buffer->Vertices.push_back(video::S3DVertex2TCoords(-1, -1, 0, white, 0, 1, 0, 2));
    buffer->Vertices.push_back(video::S3DVertex2TCoords(-1, 1, 0, white, 0, 0, 0, 0));
    buffer->Vertices.push_back(video::S3DVertex2TCoords(1, 1, 0, white, 1, 0, 2, 0));
    buffer->Vertices.push_back(video::S3DVertex2TCoords(1, -1, 0, white, 1, 1, 2, 2));
    // Two triangles share the diagonal from corner 0 to corner 2.
    for (u16 i : {0, 1, 2, 0, 2, 3})
        buffer->Indices.push_back(i);
    buffer->recalculateBoundingBox();
    return buffer;
}

} // namespace

TEST_F(ShaderRender, AnnotatedProgramWithSemanticsDrawsTheExpectedPicture)
{
    std::string path = dir.write("shaders/picture.hlsl", kSurfaceShader);
    // The second run is a restarted program: it must find everything in the
    // disk cache and never translate.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run ? "restarted" : "cold");
        start();
        auto program = load(path);
        ASSERT_TRUE(program);
        // The counter is not reset by a restart, so the difference is what matters: two
        // translations in the cold run, one per stage, and none in the second.
        long before = hlslTranslatorInvocations();
        std::string error;
        ASSERT_EQ(veManager()->addShaderMaterialFromFiles(program.get(), &error), 0) << error;
        EXPECT_EQ(hlslTranslatorInvocations() - before, run ? 0 : 2);
        // Blue becomes 0.8 * 0.25 * 2 = 0.4 across the quad. Red switches between 0 and 1 with the
        // checker, and green between 0 and 256 / 512 = 0.5 on a checker repeated twice each way,
        // because the second coordinate set runs to 2.
        program->time = 0.8f;

        scene::SMesh* mesh = new scene::SMesh();
        scene::SMeshBufferLightMap* buffer = quadBuffer();
        buffer->Material.MaterialType = video::E_MATERIAL_TYPE(program->materialType);
        buffer->Material.Lighting = false;
        buffer->Material.BackfaceCulling = false;
        buffer->Material.setTexture(0, checker());
        // Without filtering the texels keep hard edges, so the picture does not depend on how a
        // driver blends between them.
        buffer->Material.TextureLayer[0].BilinearFilter = false;
        mesh->addMeshBuffer(buffer);
        // The mesh now holds the buffer, and further down the scene node holds the mesh, so the
        // local references can go.
        buffer->drop();
        mesh->recalculateBoundingBox();
        scene::IMeshSceneNode* node =
            veSceneManager()->addMeshSceneNode(mesh, nullptr, -1, {0.3f, 0.1f, 0}, {0, 0, 20});
        mesh->drop();
        ASSERT_TRUE(node);
        // The quad must be drawn whatever the culling test would make of its box.
        node->setAutomaticCulling(scene::EAC_OFF);
        veCamera()->setPosition({0, 0, -3});
        // The quad is centred 3 units in front of the camera, well between the near plane at 0.5
        // and the far plane at 10.
        veCamera()->setTarget({0, 0, 0});
        veCamera()->setFOV(core::PI / 3);
        veCamera()->setNearValue(0.5f);
        veCamera()->setFarValue(10.0f);
        veSetBackdropColour(0xFF282828);

        SVeFrameCapture frame;
        ASSERT_EQ(veCaptureFrame(frame), 0);
        EXPECT_TRUE(matchesReference(frameToImage(std::move(frame)), "shader", "annotated_semantics"));
        // Shutting down inside the loop is what makes the second run a restart: the new engine has
        // only the files on disk to draw on.
        stop();
    }
}

// Called by the engine during its frame. It does nothing until the material type and both targets
// are set, so frames drawn before the test is ready are harmless.
static void drawTwoTargets()
{
    video::IVideoDriver* driver = veDriver();
    if (gTwoTargetType < 0 || !gTargets[0] || !gTargets[1])
        return;
    core::array<video::IRenderTarget> targets;
    targets.push_back(video::IRenderTarget(gTargets[0]));
    targets.push_back(video::IRenderTarget(gTargets[1]));
    // Binds both textures as colour outputs of one pass and clears them to black along with the
    // depth buffer.
    driver->setRenderTarget(targets, true, true, video::SColor(255, 0, 0, 0));
    video::SMaterial material;
    material.MaterialType = video::E_MATERIAL_TYPE(gTwoTargetType);
    material.Lighting = false;
    material.BackfaceCulling = false;
    // In this Irrlicht interface ECFN_NEVER turns the depth test off instead of rejecting every
    // pixel.
    material.ZBuffer = video::ECFN_NEVER;
    material.ZWriteEnable = false;
    driver->setMaterial(material);
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    scene::SMeshBufferLightMap* buffer = quadBuffer();
    driver->drawMeshBuffer(buffer);
    buffer->drop();
    // The screen must be the target again before the two textures are drawn: sampling a texture
    // that is still being rendered to is undefined in GL.
    driver->setRenderTarget(nullptr, false, false);
    // Two 128-pixel images side by side fill the 256-pixel width, and the offset of 64 centres
    // them vertically.
    driver->draw2DImage(gTargets[0], core::position2di(0, 64));
    driver->draw2DImage(gTargets[1], core::position2di(128, 64));
}

namespace {

// Constants smaller or larger than the semantics that feed them; the pixel
// stage uses them all so that none is optimised away.
const char* kSizedConstantsShader = R"(//[VORN_BEGIN]
//float Time : Time0_X; pixel
//float Transparency : Surface_Transparency; pixel
//float4 Place : WorldTranslation; pixel
//float2 Screen : ScreenSize; pixel
//float3 Size : ScreenSize; pixel
//float2 Offsets : DownScale2x2Samples; pixel
//float2 FirstOffset : DownScale2x2Samples; pixel
//float4x4 WorldViewProjection : WorldViewProjection;
//[VORN_END]
float4x4 WorldViewProjection;
float Time;
float Transparency;
float4 Place;
float2 Screen;
float3 Size;
float2 Offsets[4];
float2 FirstOffset;
float4 vertexMain(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }
float4 pixelMain() : COLOR0
{
    return float4(Time + Transparency, Place.w + Screen.x + Size.z, Offsets[3].y + FirstOffset.x, 1.0);
}
)";

// Reads a float uniform of a linked program. A name the linker does not know gives an empty
// vector, which equals none of the expected lists. The buffer has 16 floats, room for a 4 x 4
// matrix, and starts at -1, so asking for three values of a float2 would show -1 in the third
// place. Keep count at 16 or less.
std::vector<float> uniformValues(GLuint program, const char* name, int count)
{
    std::vector<float> values(16, -1.0f);
    GLint location = glGetUniformLocation(program, name);
    if (location < 0)
        return {};
    glGetUniformfv(program, location, values.data());
    values.resize(count);
    return values;
}

} // namespace

// Draws one quad by hand and asks GL what arrived in each uniform. The expected values show both
// directions of a size mismatch: a semantic with too many values is cut to the constant, and one
// with too few is filled up with zeros.
TEST_F(ShaderRender, ConstantsReachTheProgramInTheirDeclaredSize)
{
    start();
    auto program = load(dir.write("shaders/sized.hlsl", kSizedConstantsShader));
    ASSERT_TRUE(program);
    std::string error;
    ASSERT_EQ(veManager()->addShaderMaterialFromFiles(program.get(), &error), 0) << error;
    // Set after the material was built, which shows that the value is picked up when drawing and
    // not frozen at compile time.
    program->time = 0.75f;

    SVeSurfaceState surface;
    surface.slots[VE_SLOT_TRANSPARENCY].value[0] = 0.25f;
    video::SMaterial material;
    material.MaterialType = video::E_MATERIAL_TYPE(program->materialType);
    // The material only refers to the surface, so the surface has to stay alive while drawing and
    // be forgotten before it goes out of scope.
    veSetMaterialUser(material, VE_TAG_SURFACE, &surface);
    scene::SMeshBufferLightMap* buffer = quadBuffer();
    core::matrix4 world;
    world.setTranslation({1, 2, 3});

    ASSERT_TRUE(driver->beginScene(true, true, video::SColor(255, 0, 0, 0)));
    driver->setTransform(video::ETS_WORLD, world);
    driver->setMaterial(material);
    driver->drawMeshBuffer(buffer);
    // The program used by the draw is still current here. Query it before endScene or another
    // material can replace it.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    ASSERT_NE(current, 0);
    const GLuint id = GLuint(current);
    const core::dimension2du screen = driver->getScreenSize();
    const float w = float(screen.Width), h = float(screen.Height);
    EXPECT_EQ(uniformValues(id, "Time", 1), (std::vector<float>{0.75f}));
    EXPECT_EQ(uniformValues(id, "Transparency", 1), (std::vector<float>{0.25f}));
    // The translation supplies three values, so the fourth component of the float4 is 0.
    EXPECT_EQ(uniformValues(id, "Place", 4), (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(uniformValues(id, "Screen", 2), (std::vector<float>{w, h}));
    // The screen size has two values; the float3 gets 0 as its third.
    EXPECT_EQ(uniformValues(id, "Size", 3), (std::vector<float>{w, h, 0}));
    // The semantic yields four half-pixel offsets. The array's last entry is the positive corner,
    // while the plain float2 below receives the first, negative one. At 256 pixels half a pixel is
    // 0.001953125, which a float holds exactly, so comparing for equality works.
    EXPECT_EQ(uniformValues(id, "Offsets[3]", 2), (std::vector<float>{0.5f / w, 0.5f / h}));
    EXPECT_EQ(uniformValues(id, "FirstOffset", 2), (std::vector<float>{-0.5f / w, -0.5f / h}));
    driver->endScene();
    buffer->drop();
    veForgetMaterialUser(&surface);
}

namespace {

// A light source without lights: it offers none, reports empty ranges and uploads nothing, and
// merely counts how often its table is declared stale.
class CountingLights : public IVeShaderLightSource {
public:
    bool light(int, SVeShaderLight&) override { return false; }
    void markForwardTableStale() override { ++marks; }
    void forwardTableRanges(int first[3], int count[3]) override
    {
        for (int k = 0; k < 3; ++k)
            first[k] = count[k] = 0;
    }
    void uploadForwardTable(video::IMaterialRendererServices*, bool, int) override {}
    int marks = 0;
};

} // namespace

// Two nodes share a mesh of three buffers, which makes six draws per frame with changing
// materials. Two frames must still give two marks, not one per draw or per material.
TEST_F(ShaderRender, ForwardLightTableIsMadeStaleOncePerFrame)
{
    start();
    auto program = load(dir.write("shaders/sized.hlsl", kSizedConstantsShader));
    ASSERT_TRUE(program);
    std::string error;
    ASSERT_EQ(veManager()->addShaderMaterialFromFiles(program.get(), &error), 0) << error;
    scene::SMesh* mesh = new scene::SMesh();
    for (int k = 0; k < 3; ++k) {
        scene::SMeshBufferLightMap* buffer = quadBuffer();
        buffer->Material.MaterialType = video::E_MATERIAL_TYPE(program->materialType);
        buffer->Material.Lighting = false;
        buffer->Material.MaterialTypeParam = float(k); // three distinct materials
        mesh->addMeshBuffer(buffer);
        buffer->drop();
    }
    mesh->recalculateBoundingBox();
    for (int n = 0; n < 2; ++n)
        veSceneManager()->addMeshSceneNode(mesh, nullptr, -1, {float(n), 0, 5})->setAutomaticCulling(scene::EAC_OFF);
    mesh->drop();
    CountingLights lights;
    // Installed after the scene is built, so the count covers just the two Sync() calls, and
    // removed again before the local object dies.
    veSetShaderLightSource(&lights);
    Sync();
    Sync();
    veSetShaderLightSource(nullptr);
    EXPECT_EQ(lights.marks, 2);
}

TEST_F(ShaderRender, TwoRenderTargetsAtOnce)
{
    std::string path = dir.write("shaders/two.hlsl", kTwoTargetShader);
    SVeEngineHooks hooks;
    // The hook has to be in place when the engine starts; it stays idle until the globals are
    // filled in below.
    hooks.drawQueue2D = drawTwoTargets;
    start(hooks);
    std::string error;
    s32 type = veManager()->compileService()->addHighLevelShaderMaterialFromFiles(
        path.c_str(), "vs_main", 3, path.c_str(), "ps_main", 7, nullptr, 0, 0, nullptr, &error);
    ASSERT_NE(type, -1) << error;
    // Taken after the first compile: asking again for the same files and entry points must return
    // the same material type without translating anything.
    long before = hlslTranslatorInvocations();
    EXPECT_EQ(veManager()->compileService()->addHighLevelShaderMaterialFromFiles(
                  path.c_str(), "vs_main", 3, path.c_str(), "ps_main", 7, nullptr, 0, 0, nullptr, &error),
              type);
    EXPECT_EQ(hlslTranslatorInvocations(), before);
    gTargets[0] = driver->addRenderTargetTexture({128, 128}, "first", video::ECF_A8R8G8B8);
    gTargets[1] = driver->addRenderTargetTexture({128, 128}, "second", video::ECF_A8R8G8B8);
    ASSERT_TRUE(gTargets[0] && gTargets[1]);
    // From here on the hook draws. The first target shows red growing with u, the second green
    // growing with v over a constant half blue.
    gTwoTargetType = type;
    veSetBackdropColour(0xFF282828);

    SVeFrameCapture frame;
    ASSERT_EQ(veCaptureFrame(frame), 0);
    gTwoTargetType = -1;
    gTargets[0] = gTargets[1] = nullptr;
    EXPECT_TRUE(matchesReference(frameToImage(std::move(frame)), "shader", "two_targets"));
}

TEST_F(ShaderRender, CorpusShadersTranslateAndLink)
{
    const std::string corpus = std::string(VE_CORPUS_DIR) + "/hlsl";
    // Checked before start(), so a machine without the corpus skips the test without needing a
    // display.
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    // Pixel-only programs get a pass-through vertex stage.
    std::string passThrough = dir.write("shaders/pass.hlsl",
                                        "struct O { float4 p : POSITION; float2 t : TEXCOORD0; };\n"
                                        "O vs_main(float4 p : POSITION, float2 t : TEXCOORD0) { O o; o.p = p; o.t = t; return o; }\n");
    // The strings are owned by the table because the paths are put together at run time and their
    // c_str() pointers are used in the loop below. One file appears with two pairs of entry
    // points, so a path alone does not identify a program.
    const struct {
        std::string vertexFile, vertexEntry, pixelFile, pixelEntry;
    } pairs[] = {
        {corpus + "/d3d9.hlsl", "vertexMain", corpus + "/d3d9.hlsl", "pixelMain"},
        {corpus + "/specular.fx", "VertScene", corpus + "/specular.fx", "PixScene"},
        {corpus + "/specular.fx", "VertScene1x", corpus + "/specular.fx", "PixScene1x"},
        {passThrough, "vs_main", corpus + "/PP_ColorBloomH.fx", "PostProcessPS"},
        {passThrough, "vs_main", corpus + "/ogre_BlurH_ps20.hlsl", "main"},
    };
    start();
    for (const auto& p : pairs) {
        std::string error;
        s32 type = veManager()->compileService()->addHighLevelShaderMaterialFromFiles(
            p.vertexFile.c_str(), p.vertexEntry.c_str(), 3, p.pixelFile.c_str(), p.pixelEntry.c_str(), 7, nullptr,
            0, 0, nullptr, &error);
        // EXPECT and not ASSERT, so one failing pair does not hide the results of the rest.
        EXPECT_NE(type, -1) << p.pixelFile << " " << p.pixelEntry << ": " << error;
    }
}

TEST_F(ShaderRender, D3D9ConstructsLinkOnTheGLDriver)
{
    start();
    int n = 0;
    for (const SD3D9Construct& c : kD3D9Constructs) {
        SCOPED_TRACE(c.name);
        // The running number gives each construct a path of its own, so none can be mistaken for
        // an earlier file.
        std::string path = dir.write("shaders/construct" + std::to_string(n++) + ".hlsl", c.source);
        // An empty include name means the construct needs no second file. Otherwise the include
        // goes into the same folder as the shader, before compiling starts.
        if (*c.includeName)
            dir.write(std::string("shaders/") + c.includeName, c.includeText);
        std::string error;
        // A fresh capture for each construct keeps the messages of earlier ones out of its failure
        // text.
        ReporterCapture capture;
        s32 type = veManager()->compileService()->addHighLevelShaderMaterialFromFiles(
            path.c_str(), "vs_main", 3, path.c_str(), "ps_main", 7, nullptr, 0, 0, nullptr, &error);
        EXPECT_NE(type, -1) << error << capture.all();
    }
}

TEST_F(ShaderRender, VposCountsWholePixelsFromTheCorner)
{
    // D3D9 puts pixel centres on whole VPOS values: the fraction is 0 in
    // every pixel, and the value grows by one per pixel.
    std::string path = dir.write("shaders/vpos.hlsl", R"(
float4 vs_main(float4 pos : POSITION) : POSITION { return float4(pos.xy, 0.0, 1.0); }
float4 ps_main(float2 vpos : VPOS) : COLOR0
{
    return float4(frac(vpos), vpos.x / 255.0, 1.0);
}
)");
    start();
    std::string error;
    s32 type = veManager()->compileService()->addHighLevelShaderMaterialFromFiles(
        path.c_str(), "vs_main", 3, path.c_str(), "ps_main", 7, nullptr, 0, 0, nullptr, &error);
    ASSERT_NE(type, -1) << error;
    video::SMaterial material;
    material.MaterialType = video::E_MATERIAL_TYPE(type);
    material.Lighting = false;
    material.BackfaceCulling = false;
    // The quad's depth must not matter, since every pixel of the target is to be written.
    material.ZBuffer = video::ECFN_ALWAYS;
    scene::SMeshBufferLightMap* buffer = quadBuffer();

    ASSERT_TRUE(driver->beginScene(true, true, video::SColor(255, 0, 0, 0)));
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    driver->setMaterial(material);
    driver->drawMeshBuffer(buffer);
    SVeFrameCapture frame;
    // The pixels are read before endScene, while the back buffer still holds this drawing.
    veReadBackBuffer(256, 256, frame);
    driver->endScene();
    buffer->drop();
    ASSERT_EQ(frame.rgba.size(), 256u * 256u * 4u);
    for (int x : {0, 1, 100, 255}) {
        // Four bytes per pixel in rows of 256: column 100 of row 128 starts at byte (128 * 256 +
        // 100) * 4 = 131472.
        const unsigned char* pixel = &frame.rgba[(128 * 256 + x) * 4];
        EXPECT_EQ(pixel[0], 0) << x;
        EXPECT_EQ(pixel[1], 0) << x;
        // The shader writes x / 255, which an 8-bit channel stores as x itself. Pixel centres at
        // halves would instead put about 128 into red and green above.
        EXPECT_EQ(pixel[2], x) << x;
    }
}

TEST_F(ShaderRender, MaterialFailuresSayWhy)
{
    start();
    std::string error;
    std::string bad = dir.write("shaders/bad.hlsl", "float4 ps_main() : COLOR0\n{\n    return undefinedThing;\n}\n"
                                                    "float4 vs_main(float4 p : POSITION) : POSITION { return p; }\n");
    auto program = load(bad);
    ASSERT_TRUE(program);
    // The source has no annotation block to name its functions, so the entry points are filled in
    // by hand.
    std::strcpy(program->annotation->vertexEntry, "vs_main");
    std::strcpy(program->annotation->pixelEntry, "ps_main");
    EXPECT_EQ(veManager()->addShaderMaterialFromFiles(program.get(), &error), -1);
    // The vertex stage is compiled first and the whole file fails with it.
    EXPECT_EQ(error.rfind("Failed to Compile Vertex shader " + bad + "\nmemory(3): error", 0), 0u) << error;
    EXPECT_NE(error.find("undefinedThing"), std::string::npos) << error;
    EXPECT_EQ(program->materialType, -1);

    std::vector<std::string> many;
    // Nineteen macros are too many. The exact comparison below also shows that the message
    // replaces the text left in error by the previous failure.
    for (int i = 0; i < 19; ++i)
        many.push_back("S" + std::to_string(i));
    std::unique_ptr<SShaderProgram> tooMany(loadShaderProgram(bad.c_str(), many));
    EXPECT_EQ(veManager()->addShaderMaterialFromFiles(tooMany.get(), &error), -1);
    EXPECT_EQ(error, "Too many Macros for shader");

    dir.write("shaders/old.vsh", "vs_1_1\n");
    dir.write("shaders/old.psh", "ps_1_1\n");
    // No old.asm is written, just the .vsh and .psh files of the same base name. Loading succeeds
    // all the same; the refusal comes when the material is added.
    auto assembler = load(dir.path() + "/shaders/old.asm");
    ASSERT_TRUE(assembler);
    // This call passes no error string, so the reporter is where the message must turn up. The
    // capture has to exist before the call.
    ReporterCapture capture;
    EXPECT_EQ(veManager()->addShaderMaterialFromFiles(assembler.get()), -1);
    EXPECT_TRUE(capture.contains("D3D shader assembly is not supported yet")) << capture.all();
}

TEST_F(ShaderRender, SurfaceProgramsComeFromTheShaderSystem)
{
    start();
    const SVeSurfaceProgramServices* services = veSurfaceProgramServices();
    ASSERT_TRUE(services && services->load && services->update && services->release);
    // Splices two lines into the annotation: the shared source is entered just behind its first
    // line, and a new first line plus the additions are put in front. Amount thereby becomes the
    // first constant, which the indices used below depend on.
    std::string path = dir.write("shaders/surface.hlsl", std::string("//[VORN_BEGIN]\n//config techniques: depth\n"
                                                                     "//float Amount : 0; pixel\n") +
                                                             (kSurfaceShader + std::strlen("//[VORN_BEGIN]\n")));
    // Starts with the opposite of the expected result, so the check proves that load() writes it.
    bool loadFailed = true;
    std::string error;
    void* program = services->load(path, {"TEX_COLOR"}, 0, loadFailed, error);
    ASSERT_TRUE(program) << error;
    EXPECT_FALSE(loadFailed);
    EXPECT_GE(services->materialType(program), 0);
    int techniques[10];
    ASSERT_EQ(services->techniqueList(program, techniques, 10), 2);
    EXPECT_EQ(techniques[1], 1);

    SVeSurfaceShaderRecord record;
    // The parameter names differ in case from the constants Tint and Amount and must still reach
    // them.
    record.params.push_back({"tint", true, {0.1f, 0.2f, 0.3f, 0.4f}});
    record.params.push_back({"AMOUNT", false, {5, 6, 7, 8}});
    services->update(program, 1.5f, record);
    auto* p = static_cast<SShaderProgram*>(program);
    EXPECT_EQ(p->time, 1.5f);
    // The macro was passed without its prefix; load() adds USE_.
    EXPECT_EQ(p->compileMacros, std::vector<std::string>{"USE_TEX_COLOR"});
    // Constants are numbered in annotation order: Amount 0, WorldViewProjection 1, Time 2, Screen
    // 3, Tint 4.
    const SShaderConstant* amount = p->constant(0);
    const SShaderConstant* tint = p->constant(4);
    ASSERT_TRUE(amount && tint);
    EXPECT_EQ(amount->value[0], 5.0f);
    EXPECT_EQ(tint->value[2], 0.3f);
    // Ends the life of the program, so p and the constants obtained from it must not be used
    // afterwards.
    services->release(program);

    // Both failures return null, and loadFailed tells them apart: true when the file cannot be
    // read, false when it was read but did not compile.
    EXPECT_FALSE(services->load(dir.path() + "/none.hlsl", {}, 0, loadFailed, error));
    EXPECT_TRUE(loadFailed);
    std::string bad = dir.write("shaders/broken.hlsl", "float4 vertexMain() : POSITION { return oops; }\n");
    EXPECT_FALSE(services->load(bad, {}, 0, loadFailed, error));
    EXPECT_FALSE(loadFailed);
    EXPECT_EQ(error.rfind("Failed to Compile Vertex shader " + bad, 0), 0u) << error;

    stop();
    // The service table is withdrawn with the engine, so callers must fetch it again after a
    // restart and not keep the old pointer.
    EXPECT_EQ(veSurfaceProgramServices(), nullptr);
}

// A surface shader reading the red of its first layer, the green of its
// sixth and the blue of a cube map in its seventh, each a surface channel's
// texture.
const char* kChannelShader = R"(//[VORN_BEGIN]
//function vertexMain : vs_main
//function pixelMain : ps_main
//texture : Diffuse;
//texture 5 : Color;
//texture 6 : ReflectionImage;
//float4x4 WorldViewProjection : WorldViewProjection;
//[VORN_END]
float4x4 WorldViewProjection;
sampler2D DiffuseMap : register(s0);
sampler2D ColorMap : register(s5);
samplerCUBE SkyMap : register(s6);

struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };

VSOut vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VSOut o;
    o.pos = mul(pos, WorldViewProjection);
    o.uv = uv;
    return o;
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0
{
    return float4(tex2D(DiffuseMap, uv).r, tex2D(ColorMap, uv).g, texCUBE(SkyMap, float3(1.0, 0.0, 0.0)).b, 1.0);
}
)";

// Images in the texture colour space are sRGB: sampled, mid grey (128)
// reads as its linear value 0.216 (55 of 255); in the other colour space it
// reads as stored. Both surfaces use the same image side by side, so a
// texture the driver believes bound cannot stand in for the other's.
TEST_F(ShaderRender, TexturesInTheTextureColourSpaceSampleAsLinear)
{
    start();
    const SVeSurfaceProgramServices* services = veSurfaceProgramServices();
    ASSERT_TRUE(services && services->bindTextures);
    std::string path = dir.write("shaders/channels.hlsl", kChannelShader);
    bool loadFailed = false;
    std::string error;
    void* program = services->load(path, {}, 0, loadFailed, error);
    ASSERT_TRUE(program) << error;

    const std::string grey = dir.path() + "/grey.png";
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(4, 4));
    image->fill(video::SColor(255, 128, 128, 128));
    ASSERT_TRUE(driver->writeImageToFile(image, grey.c_str()));
    // All six cube faces have the same grey, so the result does not depend on which face the
    // shader's direction hits.
    for (int face = 0; face < 6; ++face)
        ASSERT_TRUE(driver->writeImageToFile(image, (dir.path() + "/sky0" + std::to_string(face) + ".png").c_str()));
    image->drop();

    struct Side {
        int colourSpace;
        float x;
        int screenX;
        int expected;
    };
    // At distance 3 and a 60 degree field of view the view reaches 3 * tan(30) = 1.732 to each
    // side. A quad at x = -1.1 is therefore centred at 128 - 128 * 1.1 / 1.732, about column 47,
    // and one at 1.1 at about column 209. They span -2.1 to -0.1 and 0.1 to 2.1, so they do not
    // overlap.
    const Side sides[] = {{1, -1.1f, 47, 55}, {0, 1.1f, 209, 128}};
    SVeSurfaceRecord records[2];
    // The materials refer to these states, so they are declared outside the loop and outlive the
    // captured frame.
    SVeSurfaceState states[2];
    scene::IMeshSceneNode* nodes[2] = {};
    for (int i = 0; i < 2; ++i) {
        SVeSurfaceRecord& record = records[i];
        record.name = "Grey" + std::to_string(i);
        for (int slot : {int(VE_SLOT_BASECOLOR), int(VE_SLOT_DIFFUSE), int(VE_SLOT_REFLECTIONIMAGE)}) {
            // A cube map is named by its first face alone; the other five lie beside it under the
            // following numbers.
            record.slots[slot].image = slot == VE_SLOT_REFLECTIONIMAGE ? dir.path() + "/sky00.png" : grey;
            record.slots[slot].colorSpace = sides[i].colourSpace;
        }
        // Loading comes first, because bindTextures takes the filled state to set up the
        // material's layers.
        veLoadSurfaceTextures(driver, states[i], record);
        scene::SMesh* mesh = new scene::SMesh();
        scene::SMeshBufferLightMap* buffer = quadBuffer();
        buffer->Material.Lighting = false;
        buffer->Material.BackfaceCulling = false;
        services->bindTextures(program, buffer->Material, states[i], record);
        buffer->Material.MaterialType = video::E_MATERIAL_TYPE(services->materialType(program));
        veSetMaterialUser(buffer->Material, VE_TAG_SURFACE, &states[i]);
        mesh->addMeshBuffer(buffer);
        buffer->drop();
        mesh->recalculateBoundingBox();
        nodes[i] = veSceneManager()->addMeshSceneNode(mesh, nullptr, -1, {sides[i].x, 0, 0});
        mesh->drop();
        ASSERT_TRUE(nodes[i]);
        nodes[i]->setAutomaticCulling(scene::EAC_OFF);
    }
    veCamera()->setPosition({0, 0, -3});
    veCamera()->setTarget({0, 0, 0});
    veCamera()->setFOV(core::PI / 3);

    SVeFrameCapture frame;
    ASSERT_EQ(veCaptureFrame(frame), 0);
    RgbaImage picture = frameToImage(std::move(frame));
    for (const Side& side : sides) {
        SCOPED_TRACE(side.colourSpace);
        const unsigned char* pixel = picture.at(side.screenX, 128);
        // A deviation of 2 allows for rounding in the sRGB conversion and is far too small to
        // confuse 55 with 128.
        EXPECT_NEAR(pixel[0], side.expected, 2) << "layer 0";
        EXPECT_NEAR(pixel[1], side.expected, 2) << "layer 5";
        EXPECT_NEAR(pixel[2], side.expected, 2) << "cube in layer 6";
    }
    // Users go before what they use: first the nodes, then the surface states, the cube maps and
    // the program, all while the engine still runs. TearDown stops it afterwards.
    for (scene::IMeshSceneNode* node : nodes)
        node->remove();
    for (SVeSurfaceState& state : states)
        veForgetMaterialUser(&state);
    veReleaseCubeMaps();
    services->release(program);
}
