// .x meshes read by the engine's reader, shown by the object viewer on a
// real window: the pictures are checked against references and against the
// same meshes read by Irrlicht's own loader.
#include "engine/Engine.h"
#include "engine/FrameCapture.h"
#include "mesh/CVeMeshSceneNode.h"
#include "mesh/CVeObjects.h"
#include "mesh/CVeXMeshLoader.h"
#include "mesh/EngineObjects.h"
#include "mesh/ObjectViewer.h"
#include "tests/mesh/XFixtures.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <filesystem>

using namespace irr;

namespace {

const std::string kData = std::string(VE_SOURCE_DIR) + "/tests/mesh/data/";
const std::filesystem::path kOut = std::filesystem::path(VE_BINARY_DIR) / "x_pictures";

class XMeshPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetupParams p;
        p.width = 320;
        p.height = 240;
        p.lightPrePass = 0;
        p.vsync = 0;
        ASSERT_EQ(::Setup(p), 0);
        std::filesystem::create_directories(kOut);
    }
    static void TearDownTestSuite() { Term(); }
    void SetUp() override { ASSERT_TRUE(IsSetup()); }

    // The viewer's picture of a mesh file, turned by (pitch, yaw) and at
    // the given animation frame.
    static RgbaImage picture(const std::string& path, float pitch = 0, float yaw = 0, int frame = 0)
    {
        // The viewer plays skinned meshes by its clock: stopped at the frame.
        static uint32_t now = 0;
        CVeObjectViewer viewer;
        viewer.setClock([] { return now; });
        now = 0;
        EXPECT_EQ(viewer.start(path), 0) << path;
        now = uint32_t(frame * 1000 + 29) / 30;
        veObjects()->RotateObject(1, pitch, yaw, 0);
        veObjects()->SetObjectFrame(1, frame);
        SVeFrameCapture captured;
        veRequestFrameCapture(&captured);
        deviceRun();
        viewer.step();
        viewer.finish();
        return frameToImage(std::move(captured));
    }

    // The same picture with the mesh read by Irrlicht's own .x loader.
    static RgbaImage irrlichtPicture(const std::string& path, float pitch = 0, float yaw = 0, int frame = 0)
    {
        scene::ISceneManager* smgr = veSceneManager();
        scene::IMeshLoader* irrlichtLoader = nullptr;
        for (u32 i = 0; i < smgr->getMeshLoaderCount(); ++i) {
            scene::IMeshLoader* l = smgr->getMeshLoader(i);
            if (l->isALoadableFileExtension("a.x") && !dynamic_cast<CVeXMeshLoader*>(l))
                irrlichtLoader = l;
        }
        EXPECT_NE(irrlichtLoader, nullptr);
        io::IReadFile* file = smgr->getFileSystem()->createAndOpenFile(path.c_str());
        scene::IAnimatedMesh* mesh = irrlichtLoader->createMesh(file);
        file->drop();
        EXPECT_NE(mesh, nullptr);
        smgr->getMeshCache()->removeMesh(smgr->getMeshCache()->getMeshByName(path.c_str()));
        smgr->getMeshCache()->addMesh(path.c_str(), mesh); // the object takes it from the cache
        mesh->drop();
        RgbaImage image = picture(path, pitch, yaw, frame);
        smgr->getMeshCache()->removeMesh(mesh);
        return image;
    }

    // The picture Irrlicht itself makes of a mesh file: its own loader and
    // its own animated mesh node, under the viewer's camera and light.
    static RgbaImage irrlichtNodePicture(const std::string& path, float pitch = 0, float yaw = 0, int frame = 0)
    {
        scene::ISceneManager* smgr = veSceneManager();
        scene::IMeshLoader* irrlichtLoader = nullptr;
        for (u32 i = 0; i < smgr->getMeshLoaderCount(); ++i) {
            scene::IMeshLoader* l = smgr->getMeshLoader(i);
            if (l->isALoadableFileExtension("a.x") && !dynamic_cast<CVeXMeshLoader*>(l))
                irrlichtLoader = l;
        }
        EXPECT_NE(irrlichtLoader, nullptr);
        io::IReadFile* file = smgr->getFileSystem()->createAndOpenFile(path.c_str());
        scene::IAnimatedMesh* mesh = irrlichtLoader ? irrlichtLoader->createMesh(file) : nullptr;
        file->drop();
        EXPECT_NE(mesh, nullptr);
        if (!mesh)
            return {};
        CVeObjectViewer viewer; // camera and light as the viewer sets them for our reading
        EXPECT_EQ(viewer.start(path), 0) << path;
        veObjects()->HideObject(1);
        scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
        mesh->drop();
        node->setRotation(core::vector3df(pitch, yaw, 0));
        node->setAnimationSpeed(0);
        node->setCurrentFrame(f32(frame));
        SVeFrameCapture captured;
        veRequestFrameCapture(&captured);
        deviceRun();
        Sync();
        node->remove();
        viewer.finish();
        return frameToImage(std::move(captured));
    }

    ReporterCapture capture;
};

// Mean brightness of a small square around a point.
int brightness(const RgbaImage& image, int x, int y)
{
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            for (int c = 0; c < 3; ++c)
                sum += image.pixels[size_t(((y + dy) * image.width + (x + dx)) * 4 + c)];
    return sum / 75;
}

TEST_F(XMeshPictures, CubeWithFaceNormalsIsLit)
{
    const std::string path = (kOut / "face_normal_cube.x").string();
    writeBytes(path, xFaceNormalCube().text());

    RgbaImage front = picture(path);
    EXPECT_GT(brightness(front, 160, 120), 150); // the face toward the light is bright, not black
    EXPECT_TRUE(matchesReference(front, "mesh", "x_face_normal_cube_front"));
    RgbaImage turned = picture(path, 30, 40);
    EXPECT_TRUE(matchesReference(turned, "mesh", "x_face_normal_cube_turned"));
}

TEST_F(XMeshPictures, CompressedCopiesLookLikeTheirTextForm)
{
    // The textured cube beside its texture, packed from text and from binary.
    const std::string text = readBytes(kData + "cube.x");
    std::filesystem::copy_file(kData + "checker.png", kOut / "checker.png",
        std::filesystem::copy_options::overwrite_existing);
    writeBytes((kOut / "cube_tzip.x").string(), xCompress(text));
    RgbaImage original = picture(kData + "cube.x", 20, 30);
    EXPECT_TRUE(matchesReference(original, "mesh", "x_textured_cube"));
    RgbaImage packed = picture((kOut / "cube_tzip.x").string(), 20, 30);
    EXPECT_TRUE(compareImages(packed, original, 0, 0.0).match);
    EXPECT_FALSE(capture.contains("Mesh '")) << capture.all();
}

// The shared corpus looks as it did through Irrlicht's loader, but for the
// tiger, which brings no normals: Irrlicht left them unset (black, with
// stray highlights), the reader makes smooth ones.
TEST_F(XMeshPictures, CorpusMeshesLookAsThroughIrrlicht)
{
    const std::string corpus = std::string(VE_CORPUS_DIR) + "/x/";
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "no corpus";
    struct { const char* file; float pitch, yaw; int frame; bool asIrrlicht; } cases[] = {
        {"tiger.x", 10, 30, 0, false},
        {"test.x", 20, 30, 0, true},
        {"test_cube_text.x", 20, 30, 0, true},
        {"test_cube_binary.x", 20, 30, 0, true},
        {"kwxport_test_cubewithvcolors.x", 20, 30, 0, true},
        {"anim_test.x", 0, 60, 10, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = corpus + c.file;
        RgbaImage ours = picture(path, c.pitch, c.yaw, c.frame);
        EXPECT_TRUE(matchesReference(ours, "mesh", std::string("x_corpus_") + std::filesystem::path(c.file).stem().string()));
        if (!c.asIrrlicht)
            continue;
        RgbaImage theirs = irrlichtPicture(path, c.pitch, c.yaw, c.frame);
        RgbaImage diff;
        const ImageComparison same = compareImages(ours, theirs, 8, 0.002, &diff);
        EXPECT_TRUE(same.match) << same.differingPixels << " pixels differ, by up to " << same.maxChannelDifference;
        if (!same.match) {
            const std::string stem = (kOut / std::filesystem::path(c.file).stem()).string();
            writePng(stem + ".irrlicht.png", theirs);
            writePng(stem + ".diff.png", diff);
        }
    }
}

// Meshes whose frames are moved or turned draw where Irrlicht's own node
// puts them, at rest and animated.
TEST_F(XMeshPictures, CorpusMeshesArePlacedAsIrrlichtPlacesThem)
{
    const std::string corpus = std::string(VE_CORPUS_DIR) + "/x/";
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "no corpus";
    struct { const char* file; float pitch, yaw; int frame; } cases[] = {
        {"kwxport_test_cubewithvcolors.x", 20, 30, 0},
        {"test_cube_text.x", 20, 30, 0},
        {"test.x", 20, 30, 0},
        {"anim_test.x", 0, 60, 0},
        {"anim_test.x", 0, 60, 10},
        {"anim_test.x", 30, -40, 20},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = corpus + c.file;
        RgbaImage ours = picture(path, c.pitch, c.yaw, c.frame);
        RgbaImage theirs = irrlichtNodePicture(path, c.pitch, c.yaw, c.frame);
        RgbaImage diff;
        const ImageComparison same = compareImages(ours, theirs, 8, 0.002, &diff);
        const std::string stem = (kOut / std::filesystem::path(c.file).stem()).string() + "_" + std::to_string(c.frame);
        writePng(stem + ".ours.png", ours);
        writePng(stem + ".irrlicht_node.png", theirs);
        EXPECT_TRUE(same.match) << same.differingPixels << " pixels differ, by up to " << same.maxChannelDifference;
        if (!same.match)
            writePng(stem + ".node_diff.png", diff);
    }
}

} // namespace
