// A scene built by hand: cubes with LightWave surfaces on the plain render
// path. Opaque surfaces draw with their fixed-function material, transparent
// ones with the default uber program, a cube-map reflection through it.
#include "engine/Engine.h"
#include "mesh/CVeMeshSceneNode.h"
#include "mesh/CVeObjects.h"
#include "render/RenderPass.h"
#include "mesh/EngineObjects.h"
#include "render/CVeLights.h"
#include "shader/CVeManager.h"
#include "shader/VeRenderer.h"
#include "surface/CVeSurfaceLightwave.h"
#include "surface/IVeTextureManager.h"
#include "surface/SurfaceState.h"
#include "surface/SurfaceVariant.h"
#include "base/Reporter.h"
#include "tests/support/EngineRig.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/RigHooks.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <functional>
#include <vector>

using namespace irr;

namespace {

const std::string kData = std::string(VE_SOURCE_DIR) + "/tests/mesh/data/";

// One engine serves the whole suite, so whatever a test adds to the scene, the lights or the
// render pass is still there for the next one. Each test therefore undoes its own changes at its
// end. A failing ASSERT returns before that cleanup, so later failures in the same run can be mere
// consequences of the first.
class SurfaceScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The uber shader is found in the resource base folder; its compiled
        // variants are cached beside it, in the build tree.
        SVeRigSetup setup;
        setup.folder = rigDataFolder("surface_scene");
        // Copied before the start, so the shader is already in the folder when the engine comes
        // up.
        rigCopyUberShader(setup.folder);
        ASSERT_EQ(rigStartEngine(rigPlainRendererHooks(), setup), 0);
    }
    static void TearDownTestSuite() { rigStopEngine(); }
    // A fatal failure here skips the test body, so no test goes on to use the managers of an
    // engine that did not start.
    void SetUp() override { ASSERT_TRUE(IsSetup()); }

    // The common starting point: white base colour, full diffuse, 0.4 glossiness, everything else
    // as the record's constructor leaves it. Tests then override single slots, so a difference
    // between two surfaces comes from the slots named in the test.
    static SVeSurfaceRecord surface(const char* name)
    {
        SVeSurfaceRecord s;
        s.name = name;
        for (int i = 0; i < 3; ++i)
            s.slots[VE_SLOT_BASECOLOR].value[i] = 1.0f;
        s.slots[VE_SLOT_DIFFUSE].value[0] = 1.0f;
        s.slots[VE_SLOT_GLOSSINESS].value[0] = 0.4f;
        return s;
    }

    // The test framework builds a new fixture object for each test, so this holds lines from the
    // current test only. It is constructed after SetUpTestSuite, so messages from the engine start
    // are not in it.
    ReporterCapture capture;
};

// Checks the state derived from each surface first and the picture after, so a wrong choice of
// program or switches is told apart from a wrong rendering.
TEST_F(SurfaceScene, MapsTransparencyAndCubeReflectionRender)
{
    CVeObjects* objects = veObjects();
    CVeLights* lights = veLights();
    ASSERT_TRUE(objects && lights);
    ColorBackdrop(0x113366);
    ASSERT_EQ(lights->MakeLight(1), 0);
    lights->SetDirectionalLight(1, 20, 30, 0);
    lights->ColorAmbientLight(0x202020);

    SVeSurfaceRecord maps = surface("Maps");
    maps.slots[VE_SLOT_BASECOLOR].image = kData + "checker.png";
    maps.slots[VE_SLOT_DIFFUSE].image = kData + "ramp.png";
    maps.slots[VE_SLOT_SPECULARITY].image = kData + "ramp.png";
    maps.slots[VE_SLOT_SPECULARITY].value[0] = 0.5f;

    SVeSurfaceRecord glass = surface("Glass");
    glass.slots[VE_SLOT_BASECOLOR].image = kData + "checker.png";
    glass.slots[VE_SLOT_TRANSPARENCY].value[0] = 0.5f;

    SVeSurfaceRecord mirror = surface("Mirror");
    mirror.slots[VE_SLOT_REFLECTIONIMAGE].image = kData + "sky00.png";
    mirror.slots[VE_SLOT_REFLECTIONOPTIONS].intValue = 2;
    mirror.slots[VE_SLOT_REFLECTIVITY].value[0] = 0.8f;
    // Slightly transparent on purpose: this is what puts the mirror among the surfaces drawn with
    // a program. Maps sets no transparency and is expected to have none.
    mirror.slots[VE_SLOT_TRANSPARENCY].value[0] = 0.2f;

    const SVeSurfaceRecord* records[3] = {&maps, &glass, &mirror};
    for (int id = 1; id <= 3; ++id) {
        ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), id), 0);
        // Ids 1, 2 and 3 land at x = -3.2, 0 and 3.2, side by side at the same depth, in the order
        // of the records array.
        objects->PositionObject(id, float(id - 2) * 3.2f, 0, 8);
        objects->RotateObject(id, 25, 35, 0);
        ASSERT_EQ(objects->setObjectSurfaces(id, 1, records[id - 1]), 0);
    }
    const SVeSurfaceState* glassState = objects->find(2)->surfaces[0];
    const SVeSurfaceState* mirrorState = objects->find(3)->surfaces[0];
    EXPECT_EQ(objects->find(1)->surfaces[0]->programCount, 0);
    EXPECT_EQ(glassState->switches, 0x8401);
    EXPECT_EQ(glassState->programCount, 1) << capture.all();
    // Compared for equality, not by mask, so an extra switch fails the test just as a missing one
    // does.
    EXPECT_EQ(mirrorState->switches, VE_SW_DOF | VE_SW_TRANSPARENT | VE_SW_TEX_REFLECIMG | VE_SW_TEX_REFLECCUBE);
    EXPECT_EQ(mirrorState->programCount, 1) << capture.all();
    EXPECT_NE(mirrorState->reflectionCube, nullptr);

    EXPECT_TRUE(matchesReference(rigScreenshot(), "render", "surface_scene"));
    for (int id = 1; id <= 3; ++id)
        objects->DeleteObject(id);
    lights->DeleteLight(1);
}

// The engine manager offers the texture and surface services effects use.
TEST_F(SurfaceScene, ManagerHandsOutTextureAndSurfaceServices)
{
    CVeManager* manager = veManager();
    ASSERT_NE(manager, nullptr);
    IVeTextureManager* textures = manager->getTextureManager();
    ASSERT_NE(textures, nullptr);
    EXPECT_NE(textures->getCubeTexture(kData + "sky00.png"), nullptr);
    IVeSurfaceManager* surfaces = manager->getSurfaceManager();
    ASSERT_NE(surfaces, nullptr);
    IVeSurface* surface = surfaces->createSurface("lightwave");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->getType(), VE_SURFACE_LIGHTWAVE);
    // createSurface hands its caller a reference, which has to be given back here.
    surface->drop();
}

// The renderer names the pass; the node draws only that pass's materials.
TEST_F(SurfaceScene, MeshNodeDrawsTheMaterialsOfTheNamedPass)
{
    // Buffer 0: two solid triangles; buffer 1: one transparent triangle.
    auto* mesh = new scene::SMesh;
    for (int b = 0; b < 2; ++b) {
        auto* buffer = new scene::SMeshBuffer;
        // v = 0 to 3 gives the corners (0,0), (1,0), (0,1) and (1,1); v / 2 is meant as an integer
        // division.
        for (int v = 0; v < 4; ++v)
            buffer->Vertices.push_back(video::S3DVertex(float(v % 2), float(v / 2), 5, 0, 0, -1, 0xFFFFFFFF, 0, 0));
        const u16 indices[] = {0, 2, 1, 1, 2, 3};
        // Buffer 1 takes just the first three indices, so the two buffers differ in triangle count
        // and the totals below reveal which of them was drawn.
        for (int i = 0; i < (b == 0 ? 6 : 3); ++i)
            buffer->Indices.push_back(indices[i]);
        buffer->Material.MaterialType = b == 0 ? video::EMT_SOLID : video::EMT_TRANSPARENT_ADD_COLOR;
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        // The mesh took its own reference in addMeshBuffer; this releases the one from new.
        buffer->drop();
    }
    mesh->recalculateBoundingBox();
    scene::ISceneManager* smgr = veSceneManager();
    auto* node = new CVeMeshSceneNode(mesh, smgr->getRootSceneNode(), smgr, -1);
    mesh->drop();
    video::IVideoDriver* driver = veDriver();
    // The effect pass expects both buffers, 2 + 1 = 3 triangles, while the other two passes expect
    // one buffer each.
    struct { VeRenderPass pass; u32 triangles; } cases[] = {
        {VeRenderPass::Solid, 2}, {VeRenderPass::Transparent, 1}, {VeRenderPass::TransparentEffect, 3},
    };
    for (auto& c : cases) {
        veSetRenderPass(c.pass);
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        // Called directly rather than through the scene manager, so no other node adds to the
        // count.
        node->render();
        driver->endScene();
        // Read after endScene because mode 0 reports the last finished frame.
        EXPECT_EQ(driver->getPrimitiveCountDrawn(0), c.triangles) << int(c.pass);
    }
    // The pass is global state and outlives this test, so it is put back for the next scene drawn.
    veSetRenderPass(VeRenderPass::SceneGraph);
    // remove() releases the parent's reference and drop() the one from new; both are needed to
    // free the node.
    node->remove();
    node->drop();
}

// Where two surfaces meet at equal depth the one drawn last shows. Solid
// nodes draw in the order they were made, not in the scene manager's order
// by texture address, which changes from run to run.
TEST_F(SurfaceScene, SolidNodesDrawInTheOrderTheyWereMade)
{
    video::IVideoDriver* driver = veDriver();
    scene::ISceneManager* smgr = veSceneManager();
    // The driver keeps the texture, so the caller gets a plain pointer and must not drop it. It
    // stays until removeTexture at the end of the test.
    auto texel = [&](const char* name, video::SColor colour) {
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(1, 1));
        image->setPixel(0, 0, colour);
        video::ITexture* texture = driver->addTexture(name, image);
        image->drop();
        return texture;
    };
    video::ITexture* red = texel("order-red", video::SColor(255, 255, 0, 0));
    video::ITexture* blue = texel("order-blue", video::SColor(255, 0, 0, 255));
    ASSERT_TRUE(red && blue);
    // The scene manager's sort would draw the higher address last: the node
    // made first gets that one, so its order and ours disagree.
    video::ITexture* first = std::less<>()(blue, red) ? red : blue;
    // If red has the higher address, first is red and second is blue, so the centre must come out
    // blue. An order by address would draw red last and fail. std::less is used because a plain <
    // on unrelated pointers has no guaranteed order.
    video::ITexture* second = first == red ? blue : red;
    std::vector<CVeMeshSceneNode*> nodes;
    for (video::ITexture* texture : {first, second}) {
        auto* mesh = new scene::SMesh;
        auto* buffer = new scene::SMeshBuffer;
        // Both meshes get the same square, x and y from -2 to 2 at z = 6, so they tie in depth at
        // every pixel.
        for (int v = 0; v < 4; ++v)
            buffer->Vertices.push_back(
                video::S3DVertex(float(v % 2) * 4 - 2, float(v / 2) * 4 - 2, 6, 0, 0, -1, 0xFFFFFFFF, 0, 0));
        // Clockwise as seen from the camera; the reverse order would be culled as a back face and
        // leave the centre empty.
        for (u16 i : {0, 2, 1, 1, 2, 3})
            buffer->Indices.push_back(i);
        // Without this the lights would tint the texture and the colour thresholds below would no
        // longer hold.
        buffer->Material.Lighting = false;
        buffer->Material.setTexture(0, texture);
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        buffer->drop();
        mesh->recalculateBoundingBox();
        nodes.push_back(new CVeMeshSceneNode(mesh, smgr->getRootSceneNode(), smgr, -1));
        mesh->drop();
    }
    // Looks straight at the middle of the squares, so the centre pixel lies on both.
    rigPlaceCamera({0, 0, 0}, {0, 0, 6});
    const RgbaImage image = rigScreenshot();
    // Stops before at() reads a pixel of an empty picture.
    ASSERT_GT(image.width, 0);
    const unsigned char* centre = image.at(image.width / 2, image.height / 2);
    const bool secondShows = second == red ? centre[0] > 200 && centre[2] < 50 : centre[2] > 200 && centre[0] < 50;
    EXPECT_TRUE(secondShows) << "centre " << int(centre[0]) << "," << int(centre[1]) << "," << int(centre[2]);
    // Nodes go before the textures, since a material holds a bare texture pointer that would
    // dangle if its texture went first.
    for (CVeMeshSceneNode* node : nodes) {
        node->remove();
        node->drop();
    }
    driver->removeTexture(red);
    driver->removeTexture(blue);
}

} // namespace
