/*
 * Keeps the scene's objects by number: each id maps in a table to a record that joins a mesh, its
 * scene node and its surface states. Loading or cloning first claims the id, then gets a mesh,
 * adds a node and links the record into the list of visible objects. A mesh with a morph file is
 * shown through a morph mesh, which then also takes over any skeletal animation. Surfaces come
 * later: the first setObjectSurfaces call builds their states, and may swap in a mesh with
 * tangents, while later calls only update them. Nodes hold the scene's references; records keep
 * plain pointers.
 */
#include "mesh/CVeObjects.h"

#include "base/Reporter.h"
#include "engine/IdKind.h"
#include "engine/IdTable.h"
#include "fs/FileLayer.h"
#include "mesh/CVeMeshSceneNode.h"
#include "mesh/MeshPlacement.h"
#include "mesh/PutUv2InBinormal.h"
#include "mesh/CVeXMeshLoader.h"
#include "mesh/IVeMorphMesh.h"
#include "mesh/MorphAttach.h"
#include "mesh/MorphFiles.h"
#include "surface/SurfaceState.h"

#include <irrlicht.h>

#include <new>
#include <vector>

using namespace irr;

namespace {

// Every index must name a vertex of its buffer, or drawing reads past the
// vertex array.
bool indicesInRange(scene::IMesh* mesh, std::string& problem)
{
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        const u32 vertices = buffer->getVertexCount();
        for (u32 i = 0; i < buffer->getIndexCount(); ++i) {
            // getIndices() is typed for 16-bit indices, so a 32-bit buffer has to be read through
            // a cast; without it each index would be read as two halves.
            const u32 index = buffer->getIndexType() == video::EIT_16BIT
                                  ? buffer->getIndices()[i]
                                  : reinterpret_cast<const u32*>(buffer->getIndices())[i];
            // With 4 vertices, index 3 passes and index 4 fails with "buffer 0 uses vertex 4 of
            // 4". The first bad index ends the check, and `problem` is written only then.
            if (index >= vertices) {
                problem = "buffer " + std::to_string(b) + " uses vertex " + std::to_string(index) + " of " +
                          std::to_string(vertices);
                return false;
            }
        }
    }
    return true;
}

} // namespace

CVeObjects::CVeObjects(scene::ISceneManager* sceneManager, IdTable* table)
    : smgr_(sceneManager), table_(table), resolver_(findResourcePath)
{
    veXMeshLoader(smgr_);
}

CVeObjects::~CVeObjects()
{
    // Nodes go with the scene; the records and their surfaces are ours.
    if (table_)
        table_->clear(
            [](int, void* entry, void* self) {
                // The callback captures nothing, so the object arrives as `self`. Surfaces are
                // released before the record that lists them is deleted.
                auto* o = static_cast<SVeObject*>(entry);
                static_cast<CVeObjects*>(self)->releaseSurfaces(*o);
                delete o;
            },
            this);
}

// The pool is remembered for morph meshes loaded from now on and given to the .x loader at once.
// Morph meshes loaded earlier are not told, so set it before loading objects.
void CVeObjects::setJobPool(CThreadPoolMgr* pool)
{
    jobPool_ = pool;
    if (CVeXMeshLoader* loader = veXMeshLoader(smgr_))
        loader->setJobPool(pool);
}

// Plain lookup, null when there is no table. Callers deal with a missing id themselves:
// DeleteObject returns quietly and CloneObject reports its own error.
SVeObject* CVeObjects::find(int id) const
{
    return table_ ? table_->lookupAs<SVeObject>(id) : nullptr;
}

SVeObject* CVeObjects::get(int id)
{
    return findIdAs<SVeObject>(table_, IdKind::Object, id);
}

// Only warns; the load goes on. The limit concerns 16-bit indices, so a buffer of 70000 vertices
// with 32-bit indices passes without a message.
void CVeObjects::checkVertexCounts(int id, const char* path, scene::IMesh* mesh)
{
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        if (buffer->getIndexType() == video::EIT_16BIT && buffer->getVertexCount() > 65535)
            logMessage(LOG_WARN | LOG_BOX,
                "Object %d '%s' has too much points on surface %d ;\n%d points > maximum 65535.\nRender artifacts will occur.",
                id, path, int(b), int(buffer->getVertexCount()));
    }
}

// The static hint suits only vertices that stay as they are. Morph meshes and animated ones are
// rewritten as they play, so they are left out. Call it once staticNode, hasMorph and mesh have
// their final values.
void CVeObjects::prepareNode(SVeObject& o)
{
    // A skinned object's node shows only the frame SetObjectFrame chooses.
    if (o.staticNode && !o.hasMorph && o.mesh)
        o.mesh->setHardwareMappingHint(scene::EHM_STATIC);
}

// Returns a borrowed pointer: after the drop the parent's reference is the one that counts, so the
// node lives until it is removed from the scene.
scene::ISceneNode* CVeObjects::addNode(scene::IMesh* mesh, int id)
{
    if (!mesh)
        return nullptr;
    auto* node = new CVeMeshSceneNode(mesh, smgr_->getRootSceneNode(), smgr_, id);
    node->drop(); // the scene holds it
    return node;
}

// Returns 0, or -1 with the id free again if this call had claimed it. The record joins the
// visible list only as the last step before success, so `fail` can delete it without unlinking
// anything.
int CVeObjects::LoadObject(const char* path, int id)
{
    auto* o = new SVeObject;
    o->id = id;
    if (insertId(table_, IdKind::Object, id, o, 2) != 0) {
        delete o;
        return -1;
    }
    auto fail = [&](int code, const char* format) {
        reportErrorCode(code, format, path);
        table_->remove(id);
        delete o;
        return -1;
    };
    const std::string resolved = resolver_ ? resolver_(path) : std::string(path);
    if (resolved.find(".terrain") != std::string::npos)
        return fail(1, "Failed to load terrain '%s'"); // terrains are built by their own loader once it exists

    std::string problem;
    // .x files go to the engine's reader alone: one it refuses is not handed on.
    scene::IAnimatedMesh* mesh = core::hasFileExtension(resolved.c_str(), "x") ? veLoadXMesh(smgr_, resolved.c_str())
                                                                              : smgr_->getMesh(resolved.c_str());
    if (!mesh)
        return fail(1, "Failed to load mesh '%s'");
    if (!indicesInRange(mesh, problem)) {
        logMessage(LOG_ERROR, "Mesh '%s': %s", resolved.c_str(), problem.c_str());
        // Taken out of the cache as well, or a later load of the same name could be handed the
        // rejected mesh without reading the file.
        smgr_->getMeshCache()->removeMesh(mesh);
        return fail(1, "Failed to load mesh '%s'");
    }
    checkVertexCounts(id, path, mesh);

    // A mesh of one frame is replaced by its plain frame 0, so from here on staticNode decides
    // whether the node has frames of its own to set.
    o->staticNode = mesh->getFrameCount() <= 1;
    o->mesh = o->staticNode ? mesh->getMesh(0) : mesh;
    o->node = addNode(o->mesh, id);
    if (!o->node)
        return fail(1, "Failed to create mesh");
    o->node->setID(id);
    if (veMorphFileFor(resolved, [](const std::string& p) { return fileExists(p.c_str()); }).empty()) {
        prepareNode(*o);
        makeVisible(*o);
        return 0;
    }
    IVeMorphMesh* morph = veCreateObjectMorph(smgr_, o->mesh, !o->staticNode, resolved);
    if (!morph) {
        // `fail` knows only the table and the record, so the node already in the scene must be
        // removed first.
        o->node->remove();
        return fail(1, "Failed to load morph for mesh '%s'");
    }
    morph->setJobPool(jobPool_);
    morph->setMorphWeights(0, nullptr, nullptr); // the base pose
    if (o->staticNode) {
        // The existing node can stay here: it already draws a plain mesh, and setMesh takes its
        // own reference to the morph mesh.
        static_cast<scene::IMeshSceneNode*>(o->node)->setMesh(morph);
    } else {
        // A static node shows the morph mesh, which does the skinning.
        o->node->remove();
        o->node = addNode(morph, id);
        o->staticNode = true;
        // The object now counts as static yet still has frames. Code that deals with frames must
        // therefore test this flag before staticNode.
        o->morphReplacedAnimation = true;
    }
    morph->drop(); // the node holds it
    o->mesh = morph;
    o->hasMorph = true;
    prepareNode(*o);
    makeVisible(*o);
    return 0;
}

// The cast is valid only because hasMorph is set together with a morph mesh in o.mesh. Keep the
// two in step.
IVeMorphMesh* CVeObjects::morphOf(const SVeObject& o) const
{
    return o.hasMorph ? static_cast<IVeMorphMesh*>(o.mesh) : nullptr;
}

void CVeObjects::SetObjectMorph(int id, int count, const int* morphs, const float* weights)
{
    SVeObject* o = get(id);
    if (IVeMorphMesh* morph = o ? morphOf(*o) : nullptr)
        morph->setMorphWeights(count, morphs, weights);
}

void CVeObjects::setObjectMorphPose(int id, int frame, int count, const int* morphs, const float* weights)
{
    SVeObject* o = get(id);
    IVeMorphMesh* morph = o ? morphOf(*o) : nullptr;
    if (!morph)
        return;
    // A negative frame keeps the current one. setFrame merely stores the number, so it goes before
    // the weights and one blend can take both.
    if (frame >= 0 && o->morphReplacedAnimation)
        morph->setFrame(f32(frame));
    morph->setMorphWeights(count, morphs, weights);
}

int CVeObjects::GetObjectMorphCount(int id)
{
    SVeObject* o = get(id);
    IVeMorphMesh* morph = o ? morphOf(*o) : nullptr;
    return morph ? morph->getMorphCount() : 0;
}

// An object without a morph shares the source's mesh; one with a morph gets its own clone.
// Position, rotation, scale and surfaces are not copied, so the caller sets them for the new id.
int CVeObjects::CloneObject(int id, int source)
{
    auto* o = new SVeObject;
    o->id = id;
    if (insertId(table_, IdKind::Object, id, o, 1) != 0) {
        delete o;
        return -1;
    }
    auto fail = [&](int code, const char* format, int value) {
        reportErrorCode(code, format, value);
        table_->remove(id);
        delete o;
        return -1;
    };
    SVeObject* src = find(source);
    if (!src)
        return fail(2, "Object ID %d does not exist", source);
    if (src->terrain) {
        reportErrorCode(2, "Terrain cloning not supported");
        table_->remove(id);
        delete o;
        return -1;
    }
    o->castsShadows = src->castsShadows;
    o->hasMorph = src->hasMorph;
    o->morphReplacedAnimation = src->morphReplacedAnimation;
    o->staticNode = src->staticNode;
    o->mesh = src->mesh;
    IVeMorphMesh* morph = nullptr;
    if (o->hasMorph) {
        // Same geometry, its own weights.
        morph = morphOf(*src)->clone();
        if (!morph) {
            reportErrorCode(255, "Failed to clone the morph mesh");
            table_->remove(id);
            delete o;
            return -1;
        }
        o->mesh = morph;
    }
    o->node = addNode(o->mesh, id);
    // Dropped before the node is checked, so our reference is given up on the failure path too.
    if (morph)
        morph->drop(); // the node holds it
    if (!o->node) {
        reportErrorCode(255, "Failed to add object");
        table_->remove(id);
        delete o;
        return -1;
    }
    prepareNode(*o);
    makeVisible(*o);
    return 0;
}

// Clearing surfacesReady makes the next setObjectSurfaces build the states afresh. Calling this
// with no surfaces does no harm.
void CVeObjects::releaseSurfaces(SVeObject& o)
{
    for (SVeSurfaceState* s : o.surfaces)
        veReleaseSurfaceState(s);
    o.surfaces.clear();
    o.surfacesReady = false;
}

// The order matters: the record leaves the visible list while its links are intact, and the
// triangle selector is fetched while the node still exists. An unknown id is ignored.
void CVeObjects::DeleteObject(int id)
{
    SVeObject* o = find(id);
    if (!o)
        return;
    makeInvisible(*o);
    if (o->node) {
        if (collision_ && o->node->getTriangleSelector())
            collision_->removeTriangleSelector(o->node->getTriangleSelector());
        o->node->remove();
    }
    releaseSurfaces(*o);
    table_->remove(id);
    delete o;
}

int CVeObjects::ObjectExist(int id) const
{
    return find(id) ? 1 : 0;
}

int CVeObjects::ObjectVisible(int id)
{
    SVeObject* o = get(id);
    return o && o->visible ? 1 : 0;
}

// The `visible` flag mirrors membership of the list, whose links lie in the record itself. Showing
// an object twice must not append it twice.
void CVeObjects::makeVisible(SVeObject& o)
{
    if (!o.visible) {
        visible_.append(o);
        o.visible = true;
    }
    if (o.node)
        o.node->setVisible(true);
}

void CVeObjects::makeInvisible(SVeObject& o)
{
    if (o.visible) {
        if (visible_.empty())
            logMessage(LOG_ERROR, "make the object not visible but no visible object present!");
        else
            visible_.remove(o);
        // The links are reset even when the list was found empty, so a later makeVisible starts
        // from a clean record.
        o.previousVisible = o.nextVisible = nullptr;
        o.visible = false;
    }
    if (o.node)
        o.node->setVisible(false);
}

void CVeObjects::ShowObject(int id)
{
    if (SVeObject* o = get(id))
        makeVisible(*o);
}

void CVeObjects::HideObject(int id)
{
    if (SVeObject* o = get(id))
        makeInvisible(*o);
}

void CVeObjects::PositionObject(int id, float x, float y, float z)
{
    SVeObject* o = get(id);
    if (o && !o->terrain)
        o->node->setPosition(core::vector3df(x, y, z));
}

// Angles are in degrees, as Irrlicht's nodes take them.
void CVeObjects::RotateObject(int id, float x, float y, float z)
{
    SVeObject* o = get(id);
    if (o && !o->terrain)
        o->node->setRotation(core::vector3df(x, y, z));
}

void CVeObjects::ScaleObject(int id, float x, float y, float z)
{
    SVeObject* o = get(id);
    // Scale comes in percent: 100 keeps the mesh's size and 50 gives a factor of 0.5.
    if (o && !o->terrain)
        o->node->setScale(core::vector3df(x / 100.0f, y / 100.0f, z / 100.0f));
}

int CVeObjects::TotalObjectFrames(int id)
{
    SVeObject* o = get(id);
    if (!o)
        return 0;
    // Tested before staticNode, which is also set for these objects and would give 1 frame.
    if (o->morphReplacedAnimation)
        return int(morphOf(*o)->getFrameCount());
    if (o->staticNode)
        return 1;
    return int(static_cast<CVeMeshSceneNode*>(o->node)->getFrameCount());
}

void CVeObjects::SetObjectFrame(int id, int frame)
{
    SVeObject* o = get(id);
    if (o && o->morphReplacedAnimation) {
        IVeMorphMesh* morph = morphOf(*o);
        morph->setFrame(f32(frame));
        // setFrame only stores the number; update() brings the mesh to it now, without waiting for
        // new weights.
        morph->update();
        return;
    }
    if (!o || o->staticNode)
        return;
    static_cast<CVeMeshSceneNode*>(o->node)->setFrame(f32(frame)); // frames start at 0
}

// The node's position is kept but now counts from the camera instead of the world's origin. The
// object stays with this camera even if another becomes active later; with no active camera
// nothing happens.
void CVeObjects::LockObjectOn(int id)
{
    SVeObject* o = get(id);
    if (o && o->node && smgr_->getActiveCamera())
        o->node->setParent(smgr_->getActiveCamera());
}

void CVeObjects::LockObjectOff(int id)
{
    SVeObject* o = get(id);
    if (o && o->node)
        o->node->setParent(smgr_->getRootSceneNode());
}

float CVeObjects::GetObjectRadius(int id)
{
    SVeObject* o = get(id);
    if (!o || o->terrain || !o->mesh)
        return 0.0f;
    // An animated mesh is measured in the pose its node shows.
    if (!o->staticNode && o->node)
        static_cast<CVeMeshSceneNode*>(o->node)->pose();
    const core::aabbox3df& box = !o->staticNode && o->node ? o->node->getBoundingBox() : o->mesh->getBoundingBox();
    // The result is the box's full extent along Z, without the node's scale: edges at -2 and 3
    // give 5.
    return box.MaxEdge.Z - box.MinEdge.Z;
}

// Returns the mesh the object shows afterwards, which may be the old one when nothing had to
// change or the copy failed. A mesh pointer fetched before the call may be out of date.
scene::IMesh* CVeObjects::objNeedTangents(int id, bool needSecondUV)
{
    SVeObject* o = get(id);
    if (!o)
        return nullptr;
    if (IVeMorphMesh* morph = morphOf(*o)) {
        // The morph mesh keeps its tangents with every blend.
        if (!morph->hasTangents()) {
            if (needSecondUV)
                logMessage(LOG_INFO, "Object need UV2 in Binormal");
            morph->useTangents(needSecondUV);
        }
        o->hasTangents = true;
        o->needsSecondUV = needSecondUV;
        return o->mesh;
    }
    if (!o->staticNode || o->terrain || !o->mesh || o->mesh->getMeshBufferCount() == 0 ||
        o->mesh->getMeshBuffer(0)->getVertexType() == video::EVT_TANGENTS)
        return o->mesh;
    scene::IMesh* source = o->mesh;
    // Normals are kept as the mesh has them and only the tangents are computed. The source must
    // stay in place until vePlaceCopy has read it, so the node is switched after that.
    scene::IMesh* copy = smgr_->getMeshManipulator()->createMeshWithTangents(source, false, false, false, true);
    if (!copy)
        return o->mesh;
    if (needSecondUV) {
        logMessage(LOG_INFO, "Object need UV2 in Binormal");
        putUV2inBinormal(copy, source);
    }
    // The copy is a plain mesh: frame placements go into its vertices
    // (binormals holding second coordinates stay as they are).
    vePlaceCopy(source, copy, !needSecondUV);
    copy->setHardwareMappingHint(scene::EHM_STATIC);
    static_cast<scene::IMeshSceneNode*>(o->node)->setMesh(copy);
    copy->drop(); // the node holds the only reference
    o->mesh = copy;
    o->hasTangents = true;
    o->needsSecondUV = needSecondUV;
    return o->mesh;
}

int CVeObjects::setObjectSurfaces(int id, int count, const SVeSurfaceRecord* surfaces, float sceneSeconds)
{
    SVeObject* o = get(id);
    if (!o || !o->node || count < 0)
        return -1;
    video::IVideoDriver* driver = smgr_->getVideoDriver();
    const int materials = int(o->node->getMaterialCount());
    // States are built once, one for each material that has a record: 3 materials and a count of 5
    // give 3 states. Later calls skip this block.
    if (!o->surfacesReady) {
        releaseSurfaces(*o);
        o->surfaces.reserve(size_t(count));
        bool anyTangents = false, anySecondUV = false;
        for (int i = 0; i < materials && i < count; ++i) {
            auto* state = new (std::nothrow) SVeSurfaceState;
            if (!state) {
                logMessage(LOG_ERROR, "veIrrlichtObjInitSurfaces: alloc surfaces failed\n");
                reportError("veIrrlichtObjInitSurfaces: alloc surfaces failed\n");
                // Leaves surfacesReady false, so the next call tries again from the start.
                releaseSurfaces(*o);
                return -1;
            }
            o->surfaces.push_back(state);
            // A surface that fails to initialise is reported but stays in the list, so that state
            // i still belongs to material i.
            if (veSurfaceStateInit(driver, *state, surfaces[i], o->staticNode, o->needsSecondUV) != 0)
                reportError("veIrrlichtObjInitSurfaces: init surface=%d failed", i);
            anyTangents |= state->needsTangents;
            anySecondUV |= state->needsSecondUV;
        }
        // One surface needing tangents converts the whole mesh. This comes before the material
        // setup because setMesh makes the node take its materials from the new mesh, which would
        // undo it.
        if (anyTangents)
            objNeedTangents(id, anySecondUV);
        for (size_t i = 0; i < o->surfaces.size(); ++i)
            if (veSurfaceMaterialSetup(*o->surfaces[i], o->node->getMaterial(u32(i)), surfaces[i], o->terrain,
                    lightPrePass_) != 0)
                reportError("setup material of surface=%d failed", int(i));
        if (nodeRegistrar_)
            nodeRegistrar_(o->node);
        o->surfacesReady = true;
    }
    // Runs on the first call too, right after the build. The count may differ from call to call,
    // so it is checked again here.
    for (size_t i = 0; i < o->surfaces.size() && int(i) < materials && int(i) < count; ++i)
        veSurfaceUpdate(*o->surfaces[i], o->node->getMaterial(u32(i)), surfaces[i], sceneSeconds);
    return 0;
}
