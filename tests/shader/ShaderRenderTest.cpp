#include "shader/CVeGPUProgrammingServices.h"
#include "shader/CVeManager.h"
#include "shader/HlslTranslator.h"
#include "shader/ShaderProgram.h"
#include "shader/VeRenderer.h"
#include "surface/SurfaceState.h"
#include "tests/shader/ShaderPicture.h"
#include "tests/shader/ShaderTestFiles.h"
#include "tests/support/ReporterCapture.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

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

class ShaderRender : public testing::Test {
protected:
    void SetUp() override { cacheFolder = dir.path() + "/shadersCache"; }
    void TearDown() override { stop(); }

    void start()
    {
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_OPENGL;
        params.WindowSize = core::dimension2du(256, 256);
        device = createDeviceEx(params);
        ASSERT_TRUE(device) << "no OpenGL device (is there a display?)";
        driver = device->getVideoDriver();
        ASSERT_EQ(veRendererSetup(device), 0);
        veManager()->compileService()->setShaderCache(cacheFolder.c_str(), 7);
    }
    void stop()
    {
        veRendererTerm();
        if (device)
            device->drop();
        device = nullptr;
    }
    video::ITexture* checker()
    {
        driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(4, 4));
        for (u32 y = 0; y < 4; ++y)
            for (u32 x = 0; x < 4; ++x)
                image->setPixel(x, y, (x + y) % 2 ? video::SColor(255, 255, 255, 255) : video::SColor(255, 0, 0, 0));
        video::ITexture* texture = driver->addTexture("checker", image);
        image->drop();
        return texture;
    }
    void quad(const video::SMaterial& material, const core::matrix4& world)
    {
        video::S3DVertex2TCoords v[4] = {
            {-1, -1, 0, 0, 0, -1, video::SColor(255, 255, 255, 255), 0, 1, 0, 2},
            {-1, 1, 0, 0, 0, -1, video::SColor(255, 255, 255, 255), 0, 0, 0, 0},
            {1, 1, 0, 0, 0, -1, video::SColor(255, 255, 255, 255), 1, 0, 2, 0},
            {1, -1, 0, 0, 0, -1, video::SColor(255, 255, 255, 255), 1, 1, 2, 2},
        };
        const u16 indices[6] = {0, 1, 2, 0, 2, 3};
        driver->setMaterial(material);
        driver->setTransform(video::ETS_WORLD, world);
        driver->drawVertexPrimitiveList(v, 4, indices, 2, video::EVT_2TCOORDS, scene::EPT_TRIANGLES,
                                        video::EIT_16BIT);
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

video::SMaterial plainMaterial(s32 type)
{
    video::SMaterial m;
    m.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
    m.Lighting = false;
    m.BackfaceCulling = false;
    m.ZBuffer = video::ECFN_NEVER;
    m.ZWriteEnable = false;
    return m;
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
        long before = hlslTranslatorInvocations();
        std::string error;
        ASSERT_EQ(veManager()->addShaderMaterialFromFiles(program.get(), &error), 0) << error;
        EXPECT_EQ(hlslTranslatorInvocations() - before, run ? 0 : 2);
        program->time = 0.8f;

        core::matrix4 view, projection, world;
        view.buildCameraLookAtMatrixLH({0, 0, -3}, {0, 0, 0}, {0, 1, 0});
        projection.buildProjectionMatrixPerspectiveFovLH(core::PI / 3, 1.0f, 0.5f, 10.0f);
        world.setRotationDegrees({0, 0, 20});
        world.setTranslation({0.3f, 0.1f, 0});
        video::SMaterial material = plainMaterial(program->materialType);
        material.setTexture(0, checker());
        material.TextureLayer[0].BilinearFilter = false;

        driver->beginScene(true, true, video::SColor(255, 40, 40, 40));
        driver->setTransform(video::ETS_VIEW, view);
        driver->setTransform(video::ETS_PROJECTION, projection);
        quad(material, world);
        video::IImage* picture = captureBackBuffer(device);
        driver->endScene();
        EXPECT_EQ(compareWithReference(device, picture, "annotated_semantics"), "");
        picture->drop();
        stop();
    }
}

TEST_F(ShaderRender, TwoRenderTargetsAtOnce)
{
    std::string path = dir.write("shaders/two.hlsl", kTwoTargetShader);
    start();
    std::string error;
    s32 type = veManager()->compileService()->addHighLevelShaderMaterialFromFiles(
        path.c_str(), "vs_main", 3, path.c_str(), "ps_main", 7, nullptr, 0, 0, nullptr, &error);
    ASSERT_NE(type, -1) << error;
    long before = hlslTranslatorInvocations();
    EXPECT_EQ(veManager()->compileService()->addHighLevelShaderMaterialFromFiles(
                  path.c_str(), "vs_main", 3, path.c_str(), "ps_main", 7, nullptr, 0, 0, nullptr, &error),
              type);
    EXPECT_EQ(hlslTranslatorInvocations(), before);
    video::ITexture* first = driver->addRenderTargetTexture({128, 128}, "first", video::ECF_A8R8G8B8);
    video::ITexture* second = driver->addRenderTargetTexture({128, 128}, "second", video::ECF_A8R8G8B8);
    ASSERT_TRUE(first && second);

    driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
    core::array<video::IRenderTarget> targets;
    targets.push_back(video::IRenderTarget(first));
    targets.push_back(video::IRenderTarget(second));
    driver->setRenderTarget(targets, true, true, video::SColor(255, 0, 0, 0));
    quad(plainMaterial(type), core::matrix4());
    driver->setRenderTarget(nullptr, true, true, video::SColor(255, 40, 40, 40));
    driver->draw2DImage(first, core::position2di(0, 64));
    driver->draw2DImage(second, core::position2di(128, 64));
    video::IImage* picture = captureBackBuffer(device);
    driver->endScene();
    EXPECT_EQ(compareWithReference(device, picture, "two_targets"), "");
    picture->drop();
}

TEST_F(ShaderRender, CorpusShadersTranslateAndLink)
{
    const std::string corpus = std::string(VE_CORPUS_DIR) + "/hlsl";
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    // Pixel-only programs get a pass-through vertex stage.
    std::string passThrough = dir.write("shaders/pass.hlsl",
                                        "struct O { float4 p : POSITION; float2 t : TEXCOORD0; };\n"
                                        "O vs_main(float4 p : POSITION, float2 t : TEXCOORD0) { O o; o.p = p; o.t = t; return o; }\n");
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
        EXPECT_NE(type, -1) << p.pixelFile << " " << p.pixelEntry << ": " << error;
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
    std::strcpy(program->annotation->vertexEntry, "vs_main");
    std::strcpy(program->annotation->pixelEntry, "ps_main");
    EXPECT_EQ(veManager()->addShaderMaterialFromFiles(program.get(), &error), -1);
    // The vertex stage is compiled first and the whole file fails with it.
    EXPECT_EQ(error.rfind("Failed to Compile Vertex shader " + bad + "\nmemory(3): error", 0), 0u) << error;
    EXPECT_NE(error.find("undefinedThing"), std::string::npos) << error;
    EXPECT_EQ(program->materialType, -1);

    std::vector<std::string> many;
    for (int i = 0; i < 19; ++i)
        many.push_back("S" + std::to_string(i));
    std::unique_ptr<SShaderProgram> tooMany(loadShaderProgram(bad.c_str(), many));
    EXPECT_EQ(veManager()->addShaderMaterialFromFiles(tooMany.get(), &error), -1);
    EXPECT_EQ(error, "Too many Macros for shader");

    dir.write("shaders/old.vsh", "vs_1_1\n");
    dir.write("shaders/old.psh", "ps_1_1\n");
    auto assembler = load(dir.path() + "/shaders/old.asm");
    ASSERT_TRUE(assembler);
    ReporterCapture capture;
    EXPECT_EQ(veManager()->addShaderMaterialFromFiles(assembler.get()), -1);
    EXPECT_TRUE(capture.contains("D3D shader assembly is not supported yet")) << capture.all();
}

TEST_F(ShaderRender, SurfaceProgramsComeFromTheShaderSystem)
{
    start();
    const SVeSurfaceProgramServices* services = veSurfaceProgramServices();
    ASSERT_TRUE(services && services->load && services->update && services->release);
    std::string path = dir.write("shaders/surface.hlsl", std::string("//[VORN_BEGIN]\n//config techniques: depth\n"
                                                                     "//float Amount : 0; pixel\n") +
                                                             (kSurfaceShader + std::strlen("//[VORN_BEGIN]\n")));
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
    record.params.push_back({"tint", true, {0.1f, 0.2f, 0.3f, 0.4f}});
    record.params.push_back({"AMOUNT", false, {5, 6, 7, 8}});
    services->update(program, 1.5f, record);
    auto* p = static_cast<SShaderProgram*>(program);
    EXPECT_EQ(p->time, 1.5f);
    EXPECT_EQ(p->compileMacros, std::vector<std::string>{"USE_TEX_COLOR"});
    const SShaderConstant* amount = p->constant(0);
    const SShaderConstant* tint = p->constant(4);
    ASSERT_TRUE(amount && tint);
    EXPECT_EQ(amount->value[0], 5.0f);
    EXPECT_EQ(tint->value[2], 0.3f);
    services->release(program);

    EXPECT_FALSE(services->load(dir.path() + "/none.hlsl", {}, 0, loadFailed, error));
    EXPECT_TRUE(loadFailed);
    std::string bad = dir.write("shaders/broken.hlsl", "float4 vertexMain() : POSITION { return oops; }\n");
    EXPECT_FALSE(services->load(bad, {}, 0, loadFailed, error));
    EXPECT_FALSE(loadFailed);
    EXPECT_EQ(error.rfind("Failed to Compile Vertex shader " + bad, 0), 0u) << error;

    stop();
    EXPECT_EQ(veSurfaceProgramServices(), nullptr);
}
