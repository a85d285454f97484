#pragma once

#include "base/VisibleList.h"
#include "mesh/SVeObject.h"

#include <string>
#include <vector>

namespace irr::scene {
class IAnimatedMesh;
class IMesh;
class ISceneNode;
class ISceneManager;
class IMetaTriangleSelector;
}
struct SVeSurfaceRecord;
class CThreadPoolMgr;
class IVeMorphMesh;
class IdTable;

// The engine's objects: numbered meshes in the scene graph, the list of
// visible objects in the order they became visible, and their surfaces.
// Operations keep the command names scripts know them by; an unknown ID is
// reported with the table's text and code 1 (the ID is the first argument).
class CVeObjects {
public:
    // `table` is the engine's object ID table; it holds the records.
    CVeObjects(irr::scene::ISceneManager* sceneManager, IdTable* table);
    ~CVeObjects();
    CVeObjects(const CVeObjects&) = delete;
    CVeObjects& operator=(const CVeObjects&) = delete;

    // Where a mesh path is looked up before loading; the engine's resource
    // search unless replaced.
    using PathResolver = std::string (*)(const std::string& path);
    void setPathResolver(PathResolver resolver) { resolver_ = resolver; }
    // The collision selector nodes' triangle selectors are taken out of on delete.
    void setCollisionSelector(irr::scene::IMetaTriangleSelector* selector) { collision_ = selector; }
    // Surfaces are set up for the light pre-pass when it is on.
    void setLightPrePass(bool on) { lightPrePass_ = on; }
    // Called when an object's surfaces are ready, to enter its node in the
    // renderer's lists.
    using NodeRegistrar = void (*)(irr::scene::ISceneNode* node);
    void setNodeRegistrar(NodeRegistrar registrar) { nodeRegistrar_ = registrar; }

    int LoadObject(const char* path, int id);
    int CloneObject(int id, int source);
    int InstanceObject(int id, int source) { return CloneObject(id, source); }
    void DeleteObject(int id);
    int ObjectExist(int id) const;
    int ObjectVisible(int id);
    void ShowObject(int id);
    void HideObject(int id);
    void PositionObject(int id, float x, float y, float z);
    void RotateObject(int id, float x, float y, float z);
    void ScaleObject(int id, float x, float y, float z);
    int TotalObjectFrames(int id);
    void SetObjectFrame(int id, int frame);
    void LockObjectOn(int id);
    void LockObjectOff(int id);
    float GetObjectRadius(int id);
    // Weights for an object's morph mesh (morph numbers from 1); nothing
    // for an object without one.
    void SetObjectMorph(int id, int count, const int* morphs, const float* weights);
    int GetObjectMorphCount(int id);
    // A morph object's frame and weights at once: one blend where
    // SetObjectFrame then SetObjectMorph would make two. A frame below 0
    // keeps the frame shown.
    void setObjectMorphPose(int id, int frame, int count, const int* morphs, const float* weights);
    // Large morph meshes are skinned in parts on this pool, and large .x
    // files read in on it.
    void setJobPool(CThreadPoolMgr* pool);

    // Creates (first call) or updates the surface states of the object's
    // materials from `count` surface records. 0 or -1.
    // `sceneSeconds` is the time surface shaders see.
    int setObjectSurfaces(int id, int count, const SVeSurfaceRecord* surfaces, float sceneSeconds = 0.0f);
    // Gives a static object's mesh tangent vertices (second UV set in the
    // binormals when asked); returns the mesh the object shows.
    irr::scene::IMesh* objNeedTangents(int id, bool needSecondUV);

    // Lookup without a report; null for a free or invalid ID.
    SVeObject* find(int id) const;
    // Lookup that reports "Object ID %d does not exist. %s" when free.
    SVeObject* get(int id);
    SVeObject* firstVisible() const { return visible_.first(); }

private:
    void makeVisible(SVeObject& object);
    void makeInvisible(SVeObject& object);
    void prepareNode(SVeObject& object);
    // A node at the scene root at (0, 0, 0), unrotated, unscaled.
    irr::scene::ISceneNode* addNode(irr::scene::IMesh* mesh, int id);
    void checkVertexCounts(int id, const char* path, irr::scene::IMesh* mesh);
    void releaseSurfaces(SVeObject& object);
    IVeMorphMesh* morphOf(const SVeObject& object) const;

    irr::scene::ISceneManager* smgr_;
    IdTable* table_;
    VisibleList<SVeObject, &SVeObject::previousVisible, &SVeObject::nextVisible> visible_;
    PathResolver resolver_;
    irr::scene::IMetaTriangleSelector* collision_ = nullptr;
    bool lightPrePass_ = false;
    NodeRegistrar nodeRegistrar_ = nullptr;
    CThreadPoolMgr* jobPool_ = nullptr;
};
