/*
 * Checks object loading, the ID table, the visible list, transforms, cloning, tangent conversion
 * and morph file lookup without opening a window. Apart from the morph lookup, each test gets its
 * own null-driver device, ID table and object manager, loads meshes under chosen IDs and inspects
 * the resulting records and Irrlicht nodes. Failures are read from two places: the last error,
 * which carries a text and a code, and the reporter output caught by the fixture. Loops over
 * several cases clear what they inspect where an earlier case's message could pass for the current
 * one.
 */
#include "mesh/CVeMeshSceneNode.h"
#include "mesh/CVeObjects.h"
#include "mesh/MorphFiles.h"
#include "mesh/PutUv2InBinormal.h"
#include "base/Reporter.h"
#include "engine/IdTable.h"
#include "tests/support/ReporterCapture.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace irr;

namespace {

const std::string kData = std::string(VE_SOURCE_DIR) + "/tests/mesh/data/";

// takeLastError returns null when there is no error, and a std::string must not be built from
// null, so that case becomes an empty string. The code pointer may be null when the caller only
// wants the text.
std::string lastError(int* code)
{
    const char* text = takeLastError(code);
    return text ? text : "";
}

// Objects on a device without a window: loading, the table and the scene
// graph need no rendering.
class ObjectsTest : public ::testing::Test {
protected:
    // The manager is built last because it is handed both the scene manager and the table.
    void SetUp() override
    {
        device = createDevice(video::EDT_NULL);
        ASSERT_NE(device, nullptr);
        smgr = device->getSceneManager();
        table = IdTable::make(OBJECT_TABLE_CAPACITY);
        objects = std::make_unique<CVeObjects>(smgr, table);
    }
    // Runs in the reverse order of SetUp: the manager still refers to the table and the scene
    // manager, so it goes first, and dropping the device comes last because the scene manager
    // belongs to it.
    void TearDown() override
    {
        objects.reset();
        IdTable::destroy(table);
        device->drop();
    }
    // Follows the nextVisible links from the head, so the result shows both membership and order.
    // An empty list gives an empty vector.
    std::vector<int> visibleIds() const
    {
        std::vector<int> ids;
        for (SVeObject* o = objects->firstVisible(); o; o = o->nextVisible)
            ids.push_back(o->id);
        return ids;
    }

    ReporterCapture capture;
    IrrlichtDevice* device = nullptr;
    IdTable* table = nullptr;
    // Borrowed from the device, so it is never dropped here.
    scene::ISceneManager* smgr = nullptr;
    std::unique_ptr<CVeObjects> objects;
};

// Both kinds of node report ESNT_MESH, so the node type can't tell them apart. The staticNode flag
// does, and only the skinned object's node is cast to CVeMeshSceneNode.
TEST_F(ObjectsTest, StaticAndSkinnedMeshesGetTheirKindOfNode)
{
    ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), 1), 0);
    ASSERT_EQ(objects->LoadObject((kData + "bar_skinned.x").c_str(), 2), 0);
    SVeObject* cube = objects->find(1);
    SVeObject* bar = objects->find(2);
    EXPECT_TRUE(cube->staticNode);
    EXPECT_EQ(cube->node->getType(), scene::ESNT_MESH);
    EXPECT_EQ(cube->node->getID(), 1);
    EXPECT_FALSE(bar->staticNode);
    EXPECT_EQ(bar->node->getType(), scene::ESNT_MESH);
    EXPECT_TRUE(static_cast<CVeMeshSceneNode*>(bar->node)->isSkinned());
    EXPECT_EQ(objects->TotalObjectFrames(1), 1);
    EXPECT_EQ(objects->TotalObjectFrames(2), 30);
    EXPECT_FLOAT_EQ(objects->GetObjectRadius(1), 2.0f);
    EXPECT_FLOAT_EQ(objects->GetObjectRadius(2), 3.0f);

    // Skinned frames are only chosen by SetObjectFrame: the node does not run by itself.
    auto* node = static_cast<CVeMeshSceneNode*>(bar->node);
    // Five seconds pass on the device timer and OnAnimate is called by hand, since no scene is
    // drawn here. A node that advanced with time would have left frame 0.
    device->getTimer()->setTime(device->getTimer()->getTime() + 5000);
    node->OnAnimate(device->getTimer()->getTime());
    EXPECT_EQ(node->getFrame(), 0.0f);
    objects->SetObjectFrame(2, 12);
    EXPECT_FLOAT_EQ(node->getFrame(), 12.0f);
    objects->SetObjectFrame(1, 12); // static: nothing happens, no report
    EXPECT_EQ(takeLastError(nullptr), nullptr);
}

TEST_F(ObjectsTest, CorpusMeshesLoadOrFailCleanly)
{
    const std::string corpus = std::string(VE_CORPUS_DIR) + "/x/";
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "no corpus";
    // The problem column is text expected in the reporter output and is independent of loads: the
    // vertex colour cube loads and still reports a texture.
    struct { const char* file; bool loads; const char* problem; } cases[] = {
        {"test.x", true, nullptr}, {"test_cube_text.x", true, nullptr}, {"test_cube_binary.x", true, nullptr},
        {"tiger.x", true, nullptr}, {"anim_test.x", true, nullptr}, {"kwxport_test_cubewithvcolors.x", true, "texture '"},
        {"malformed_skinweights_oob.x", false, "SkinWeights 'Cube': weight 23 names vertex 1000000 of 24"},
        {"malformed_vertex_count.x", false, "Mesh vertices: 178956970 entries, more than the file holds"},
    };
    // Goes up by one for every row, including rows that fail, so test.x gets 10, anim_test.x 14
    // and the vertex colour cube 15. The checks after the loop use those numbers, so reordering
    // the rows means changing them.
    int id = 10;
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        capture.clear();
        clearLastError();
        const std::string path = corpus + c.file;
        EXPECT_EQ(objects->LoadObject(path.c_str(), id), c.loads ? 0 : -1);
        EXPECT_EQ(objects->ObjectExist(id), c.loads ? 1 : 0);
        if (!c.loads) {
            int code = 0;
            // The last error quotes the path exactly as it was passed in, unlike the reporter text
            // checked below.
            EXPECT_EQ(lastError(&code), "Failed to load mesh '" + path + "'");
            EXPECT_EQ(code, 1);
        }
        // The loader names the file as the resource search resolved it.
        if (c.problem)
            EXPECT_TRUE(capture.contains(std::string("/") + c.file + "': " + c.problem)) << capture.all();
        ++id;
    }
    // A textured corpus mesh keeps its texture; a missing one leaves the layer empty.
    EXPECT_NE(objects->find(10)->node->getMaterial(0).getTexture(0), nullptr);
    EXPECT_EQ(objects->find(15)->node->getMaterial(0).getTexture(0), nullptr);
    EXPECT_EQ(objects->TotalObjectFrames(14), 24);
}

// Meshes cut short anywhere load or fail with the mesh message; none may
// bring the process down (Irrlicht's loader crashes on such files when it
// is handed them).
TEST_F(ObjectsTest, MeshesCutShortNeverCrash)
{
    // These two are always cut; the corpus files join only where they exist. With five sources and
    // nine cuts each, the IDs run from 100 to 144, well below the table's limit of 1000.
    std::vector<std::string> sources = {kData + "cube.x", kData + "bar_skinned.x"};
    const std::string corpus = std::string(VE_CORPUS_DIR) + "/x/";
    for (const char* f : {"test_cube_binary.x", "tiger.x", "anim_test.x"})
        if (std::filesystem::exists(corpus + f))
            sources.push_back(corpus + f);
    const std::filesystem::path dir = std::filesystem::path(VE_BINARY_DIR) / "x_cut";
    std::filesystem::create_directories(dir);
    int id = 100;
    for (const std::string& source : sources) {
        std::ifstream in(source, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int tenth = 1; tenth <= 9; ++tenth) {
            // Each cut gets its own name, such as cube_3.x for the first 30 percent of cube.x.
            // Loading goes through Irrlicht's mesh cache, which is keyed by name, so a reused name
            // could return an earlier mesh.
            const std::string cut = (dir / (std::filesystem::path(source).stem().string() + "_" +
                                               std::to_string(tenth) + ".x")).string();
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before LoadObject opens it. Multiplying before dividing keeps the cut
            // accurate: 1005 bytes at tenth 3 gives 301.
            std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() * tenth / 10));
            SCOPED_TRACE(cut);
            clearLastError();
            // Either outcome is accepted, because a cut may still leave a usable mesh. What
            // matters is that a refusal carries the standard message.
            if (objects->LoadObject(cut.c_str(), id) == 0) {
                objects->DeleteObject(id);
            } else {
                EXPECT_EQ(lastError(nullptr), "Failed to load mesh '" + cut + "'");
            }
            ++id;
        }
    }
}

// Damaged counts and indices in a mesh are refused before anything draws.
TEST_F(ObjectsTest, DamagedMeshStructureIsRefused)
{
    std::ifstream in(kData + "cube.x");
    const std::string cube((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Edits a fresh copy of the cube and changes only the first match. Leading spaces therefore
    // matter: one space before 3;0,1,2 finds the first mesh face, while two spaces reach the more
    // deeply indented normals block. A pattern that is not found fails the test here.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = cube;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // A wrong count shows up later than where it was made. With 25 vertices declared, the extra
    // vertex swallows the face count, then the 3 and 0 of the first face; the next 1 is taken as
    // the face count and the 2 as the corners of face 0. With 23, a leftover coordinate is read
    // where the face count should be.
    struct { const char* name; std::string text; const char* problem; } cases[] = {
        {"fewer_vertices", replaced("Mesh Cube {\n 24;", "Mesh Cube {\n 23;"), "a whole number expected (line 28)"},
        {"more_vertices", replaced("Mesh Cube {\n 24;", "Mesh Cube {\n 25;"), "Mesh: face 0 has 2 corners (line 30)"},
        {"face_index", replaced(" 3;0,1,2;,", " 3;0,1,99;,"), "Mesh: face 0 names vertex 99 of 24 (line 30)"},
        {"fractional_index", replaced(" 3;0,1,2;,", " 3;0,1.,2;,"), "a number is damaged (line 30)"},
        {"normal_index", replaced("  3;0,1,2;,", "  3;0,1,77;,"), "MeshNormals: face 0 names normal 77 of 24 (line 69)"},
        {"uv_count", replaced("MeshTextureCoords {\n  24;", "MeshTextureCoords {\n  20;"),
            "MeshTextureCoords: 20 coordinates for 24 vertices"},
    };
    const std::filesystem::path dir = std::filesystem::path(VE_BINARY_DIR) / "x_damaged";
    std::filesystem::create_directories(dir);
    int id = 300;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / (std::string(c.name) + ".x")).string();
        std::ofstream(path) << c.text;
        capture.clear();
        EXPECT_EQ(objects->LoadObject(path.c_str(), id), -1);
        EXPECT_TRUE(capture.contains(c.problem)) << capture.all();
        // The ID advances inside the check, which evaluates its argument once. A refused mesh must
        // leave its ID free.
        EXPECT_EQ(objects->ObjectExist(id++), 0);
    }
}

TEST_F(ObjectsTest, BadIdsAndMissingFilesReportTheTableText)
{
    // Code 2 marks an unusable ID and code 1 a file that failed to load. The .terrain.raw name
    // gets the terrain wording instead of the mesh one.
    struct { int id; const char* path; std::string message; int code; } cases[] = {
        {1000, "cube.x", "invalid Object ID 1000 : invalid ID 1000 greater or equals than 1000", 2},
        {-1, "cube.x", "invalid Object ID -1 : invalid negative ID -1", 2},
        {3, "missing.x", "Failed to load mesh '" + kData + "missing.x'", 1},
        {4, "ground.terrain.raw", "Failed to load terrain '" + kData + "ground.terrain.raw'", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(objects->LoadObject((kData + c.path).c_str(), c.id), -1);
        int code = 0;
        EXPECT_EQ(lastError(&code), c.message);
        EXPECT_EQ(code, c.code);
        // Also asks about 1000 and -1, so the query must answer 0 for IDs outside the table.
        EXPECT_EQ(objects->ObjectExist(c.id), 0);
    }
    ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), 1), 0);
    // A taken ID is refused, and the object already there stays in place.
    EXPECT_EQ(objects->LoadObject((kData + "cube.x").c_str(), 1), -1);
    EXPECT_EQ(lastError(nullptr), "invalid Object ID 1 : id 1 already exist");
    EXPECT_EQ(objects->find(1)->id, 1);

    // Operations on a free ID report with code 1 and change nothing.
    clearLastError();
    objects->PositionObject(7, 1, 2, 3);
    int code = 0;
    EXPECT_EQ(lastError(&code), "Object ID 7 does not exist. ");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(objects->GetObjectRadius(7), 0.0f);
    // Clears whatever the radius query may have left, so that the next check judges the delete
    // alone.
    clearLastError();
    objects->DeleteObject(7); // silent
    EXPECT_EQ(takeLastError(nullptr), nullptr);
}

TEST_F(ObjectsTest, VisibleListKeepsShowOrderAndUnlinksOnce)
{
    for (int id : {1, 2, 3})
        ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), id), 0);
    EXPECT_EQ(visibleIds(), (std::vector<int>{1, 2, 3}));
    objects->HideObject(2);
    // Hiding twice must not unlink twice, or the neighbours' links could be damaged.
    objects->HideObject(2);
    EXPECT_EQ(visibleIds(), (std::vector<int>{1, 3}));
    EXPECT_FALSE(objects->find(2)->node->isVisible());
    objects->ShowObject(1); // already visible: keeps its place
    // A hidden object that is shown again joins at the end, so the order becomes 1, 3, 2 and not
    // 1, 2, 3.
    objects->ShowObject(2);
    EXPECT_EQ(visibleIds(), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(objects->ObjectVisible(2), 1);
    objects->DeleteObject(3);
    EXPECT_EQ(visibleIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(objects->ObjectExist(3), 0);
    objects->DeleteObject(1);
    objects->DeleteObject(2);
    EXPECT_TRUE(visibleIds().empty());
    EXPECT_FALSE(capture.contains("no visible object present"));
}

// Scale is given in percent, so 50, 100, 200 becomes 0.5, 1, 2 on the node. A clone shares the
// source's mesh but starts with its own unscaled node.
TEST_F(ObjectsTest, TransformsCloneAndLock)
{
    ASSERT_EQ(objects->LoadObject((kData + "bar_skinned.x").c_str(), 1), 0);
    objects->ScaleObject(1, 50, 100, 200);
    objects->RotateObject(1, 10, 20, 30);
    objects->PositionObject(1, 1, 2, 3);
    scene::ISceneNode* node = objects->find(1)->node;
    EXPECT_EQ(node->getScale(), core::vector3df(0.5f, 1.0f, 2.0f));
    EXPECT_EQ(node->getRotation(), core::vector3df(10, 20, 30));
    EXPECT_EQ(node->getPosition(), core::vector3df(1, 2, 3));

    ASSERT_EQ(objects->CloneObject(2, 1), 0);
    SVeObject* clone = objects->find(2);
    EXPECT_EQ(clone->mesh, objects->find(1)->mesh);
    EXPECT_FALSE(clone->staticNode);
    EXPECT_EQ(clone->node->getScale(), core::vector3df(1, 1, 1));
    EXPECT_EQ(objects->TotalObjectFrames(2), 30);

    // The new ID comes first and the source second. A missing source gives code 2 here, whereas
    // PositionObject on a free ID gives code 1, and the target ID stays free.
    EXPECT_EQ(objects->CloneObject(3, 9), -1);
    int code = 0;
    EXPECT_EQ(lastError(&code), "Object ID 9 does not exist");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(objects->ObjectExist(3), 0);

    // A camera added this way becomes the active one, and locking makes the object its child so
    // that it moves with the view. Unlocking returns it to the root node.
    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode();
    objects->LockObjectOn(1);
    EXPECT_EQ(node->getParent(), camera);
    objects->LockObjectOff(1);
    EXPECT_EQ(node->getParent(), smgr->getRootSceneNode());
}

TEST_F(ObjectsTest, OverlongSixteenBitBufferWarnsAndStillLoads)
{
    auto* buffer = new scene::SMeshBuffer;
    // 70000 vertices exceed what 16-bit indices can address, though the single triangle uses only
    // the first three.
    buffer->Vertices.set_used(70000);
    buffer->Indices.push_back(0);
    buffer->Indices.push_back(1);
    buffer->Indices.push_back(2);
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    // The mesh holds its own reference after addMeshBuffer, so the one from new is given up. The
    // same pattern repeats below for the mesh and the animated mesh.
    buffer->drop();
    mesh->recalculateBoundingBox();
    auto* animated = new scene::SAnimatedMesh(mesh);
    mesh->drop();
    // Registering the mesh in the cache lets LoadObject find big.x with no such file on disk.
    smgr->getMeshCache()->addMesh("big.x", animated);
    animated->drop();

    ASSERT_EQ(objects->LoadObject("big.x", 5), 0);
    EXPECT_TRUE(capture.contains(
        "Object 5 'big.x' has too much points on surface 0 ;\n70000 points > maximum 65535.\nRender artifacts will occur."));
}

TEST_F(ObjectsTest, TangentConversionOnlyForStaticMeshes)
{
    ASSERT_EQ(objects->LoadObject((kData + "cube.x").c_str(), 1), 0);
    ASSERT_EQ(objects->LoadObject((kData + "bar_skinned.x").c_str(), 2), 0);
    scene::IMesh* converted = objects->objNeedTangents(1, false);
    EXPECT_EQ(converted->getMeshBuffer(0)->getVertexType(), video::EVT_TANGENTS);
    // The node must draw the converted mesh too, not just have it returned to the caller.
    EXPECT_EQ(static_cast<scene::IMeshSceneNode*>(objects->find(1)->node)->getMesh(), converted);
    EXPECT_TRUE(objects->find(1)->hasTangents);
    EXPECT_EQ(objects->objNeedTangents(1, false), converted); // already converted
    scene::IMesh* skinned = objects->find(2)->mesh;
    // A skinned object gets its existing mesh back unconverted.
    EXPECT_EQ(objects->objNeedTangents(2, true), skinned);
    EXPECT_FALSE(objects->find(2)->hasTangents);
}

// Two one-triangle meshes: a 2-coordinate source and its tangent copy.
struct Uv2Pair {
    scene::SMesh* source;
    scene::IMesh* tangent;
};

// The vertices are all different and indexed 0, 1, 2, so source and copy can be compared one by
// one. The flags keep the given normals and have the tangents calculated.
Uv2Pair makeUv2Pair(scene::IMeshManipulator* manipulator)
{
    auto* buffer = new scene::SMeshBufferLightMap;
    for (int i = 0; i < 3; ++i) {
        video::S3DVertex2TCoords v;
        v.Pos.set(float(i), float(i % 2), 0);
        v.Normal.set(0, 0, -1);
        v.TCoords.set(float(i) * 0.5f, 0);
        v.TCoords2.set(0.1f * float(i + 1), 0.2f * float(i + 1));
        buffer->Vertices.push_back(v);
        buffer->Indices.push_back(u16(i));
    }
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    return {mesh, manipulator->createMeshWithTangents(mesh, false, false, false, true)};
}

// Each row damages one aspect of a fresh pair. The 2e-6 shift is applied where Y is 1, where
// neighbouring floats are about 1.2e-7 apart, so it survives rounding and must be noticed.
TEST_F(ObjectsTest, PutUv2InBinormalCopiesOrNamesTheMismatch)
{
    struct Case {
        const char* name;
        void (*damage)(Uv2Pair&);
        int result;
        const char* message;
    } cases[] = {
        {"matching", [](Uv2Pair&) {}, 0, nullptr},
        {"position off by 2e-6",
            [](Uv2Pair& p) { static_cast<video::S3DVertexTangents*>(p.tangent->getMeshBuffer(0)->getVertices())[1].Pos.Y += 2e-6f; },
            -1, "putUV2inBinormal: mismatch Pos, meshBuf b=0 i=1"},
        {"texture coordinates differ",
            [](Uv2Pair& p) { static_cast<video::S3DVertexTangents*>(p.tangent->getMeshBuffer(0)->getVertices())[2].TCoords.X = 9; },
            -1, "putUV2inBinormal: mismatch TCoords, meshBuf b=0 i=2"},
        {"buffer counts differ",
            [](Uv2Pair& p) {
                auto* extra = new scene::SMeshBuffer;
                p.source->addMeshBuffer(extra);
                extra->drop();
            },
            -1, "putUV2inBinormal: meshBuf count mismatch tangent=1 ori=2"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        Uv2Pair pair = makeUv2Pair(smgr->getMeshManipulator());
        c.damage(pair);
        EXPECT_EQ(putUV2inBinormal(pair.tangent, pair.source), c.result);
        if (c.message) {
            EXPECT_TRUE(capture.contains(c.message)) << capture.all();
        } else {
            auto* v = static_cast<video::S3DVertexTangents*>(pair.tangent->getMeshBuffer(0)->getVertices());
            // Vertex 2 was given second coordinates of 0.1 * 3 and 0.2 * 3, which must now stand
            // in the binormal's X and Y.
            EXPECT_FLOAT_EQ(v[2].Binormal.X, 0.3f);
            EXPECT_FLOAT_EQ(v[2].Binormal.Y, 0.6f);
        }
        pair.source->drop();
        pair.tangent->drop();
    }
    // The source must carry two coordinate sets.
    Uv2Pair pair = makeUv2Pair(smgr->getMeshManipulator());
    // The tangent mesh stands in as its own source: counts and vertices agree, so only its vertex
    // type can be the reason for refusal.
    EXPECT_EQ(putUV2inBinormal(pair.tangent, pair.tangent), -1);
    EXPECT_TRUE(capture.contains("putUV2inBinormal: originalMeshBuffer Type != EVT_2TCOORDS"));
    pair.source->drop();
    pair.tangent->drop();
}

TEST(MorphFiles, XmorphFirstThenMorph1WithTheMeshExtension)
{
    // Static storage lets the lambda read the list without capturing it. Each row replaces the
    // contents before the lookup runs.
    static std::vector<std::string> present;
    auto exists = [](const std::string& p) {
        for (const std::string& q : present)
            if (p == q)
                return true;
        return false;
    };
    // Only the last extension is removed, so obj.layer1.x leads to obj.layer1.xmorph and never to
    // obj.xmorph. The .xmorph file wins when both exist, and an empty result means there is none.
    struct { std::vector<std::string> files; const char* mesh; const char* morph; } cases[] = {
        {{"obj.layer1.xmorph", "obj.layer1.morph1.x"}, "obj.layer1.x", "obj.layer1.xmorph"},
        {{"obj.layer1.morph1.x"}, "obj.layer1.x", "obj.layer1.morph1.x"},
        {{"obj.xmorph"}, "obj.layer1.x", ""},
        {{}, "obj.x", ""},
    };
    for (auto& c : cases) {
        present = c.files;
        EXPECT_EQ(veMorphFileFor(c.mesh, exists), c.morph) << c.mesh;
    }
}

} // namespace
