#pragma once

#include <irrlicht.h>

#include <vector>

class CThreadPoolMgr;

// A mesh that blends morph targets into a base mesh and, for a skinned base,
// skins the result on the processor. Targets come from a .xmorph file
// mapped through the base's original .x vertex indices, or from whole
// target meshes compared with the base.
class IVeMorphMesh : public irr::scene::IMesh {
public:
    // First call: the base; later calls: a target that must match it.
    virtual bool addMesh(irr::scene::IMesh* mesh) = 0;
    // The base and its morph file. `original` holds, per buffer, per vertex,
    // the .x vertex index the vertex was made from (null: not known).
    virtual bool setMeshMorphMap(irr::scene::IMesh* mesh, const std::vector<std::vector<irr::u32>>* original,
        const char* path) = 0;
    // As above; the skinned mesh's animation then drives the result.
    virtual bool setSkinnedMeshMorphMap(irr::scene::ISkinnedMesh* mesh,
        const std::vector<std::vector<irr::u32>>* original, const char* path) = 0;
    // Morph maps from the targets added.
    virtual void finalize() = 0;
    // Blends: morph numbers count from 1; unknown numbers and zero weights
    // change nothing.
    virtual void setMorphWeights(int count, const int* morphs, const float* weights) = 0;
    virtual int getMorphCount() const = 0;
    // The animation frame of the next blend, and the skinned animation's
    // frame count (1 without one).
    virtual void setFrame(float frame) = 0;
    virtual irr::u32 getFrameCount() const = 0;
    // Blends again with the weights last given (after a frame change).
    virtual void update() = 0;
    // A morph mesh for another object: same geometry, its own weights, no
    // skinning. Null on failure.
    virtual IVeMorphMesh* clone() = 0;
    virtual void clear() = 0;
    // From now on the mesh shows tangent vertices, their tangents made again
    // after every blend; with `secondUV` the binormals carry the second
    // texture coordinates (X, Y) of buffers that have them.
    virtual void useTangents(bool secondUV) = 0;
    virtual bool hasTangents() const = 0;
    // Large meshes are skinned in parts on this pool's workers (null: on the
    // calling thread only).
    virtual void setJobPool(CThreadPoolMgr* pool) = 0;
};
