#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CThreadPoolMgr;
struct SVeXFile;

// The engine's .x reader as an Irrlicht mesh loader: builds a skinned mesh
// (frames as joints, one buffer per material of each .x mesh, skin weights,
// animation keys) from text, binary and compressed files, and remembers for
// every buffer vertex the .x vertex it was made from, which morph maps are
// keyed by. A position with several normals (MeshNormals with their own
// face indices) becomes one vertex per normal.
class CVeXMeshLoader : public irr::scene::IMeshLoader {
public:
    explicit CVeXMeshLoader(irr::scene::ISceneManager* sceneManager);
    ~CVeXMeshLoader() override;

    bool isALoadableFileExtension(const irr::io::path& filename) const override;
    // Null after logging "Mesh '<file>': <problem>" for a file it refuses.
    irr::scene::IAnimatedMesh* createMesh(irr::io::IReadFile* file) override;

    // Builds the mesh of file data already read; textures are looked up
    // beside `folder` as well. The caller owns the result.
    irr::scene::ISkinnedMesh* build(const SVeXFile& x, const irr::io::path& folder);

    // For a mesh this loader made: per buffer, per vertex, the .x vertex
    // index; null for other meshes.
    const std::vector<std::vector<irr::u32>>* originalIndices(const irr::scene::IMesh* mesh) const;
    // The effect file named by each buffer's material (EffectInstance), or
    // empty names; null for other meshes.
    const std::vector<std::string>* effectNames(const irr::scene::IMesh* mesh) const;

    // Large files are read in on this pool while their first part is read
    // through; none: each file is read in whole first.
    void setJobPool(CThreadPoolMgr* pool) { pool_ = pool; }

private:
    struct Extras {
        irr::scene::ISkinnedMesh* mesh;
        std::vector<std::vector<irr::u32>> original;
        std::vector<std::string> effects;
    };
    const Extras* find(const irr::scene::IMesh* mesh) const;
    irr::video::ITexture* texture(const std::string& name, const irr::io::path& folder);

    irr::scene::ISceneManager* smgr_; // not held: it holds us
    CThreadPoolMgr* pool_ = nullptr;
    std::vector<Extras> extras_;      // each holds its mesh until only we do
    // Working memory kept from one file to the next: a demo loads many
    // meshes, and fresh blocks of this size cost a page fault every 4 KiB.
    std::unique_ptr<unsigned char[]> bytes_;
    size_t bytesCapacity_ = 0;
    std::unique_ptr<SVeXFile> data_;
    irr::io::path loading_; // the file being built, for messages
    // One buffer vertex made from a .x vertex: the normal and material it
    // was split by, the next split of the same .x vertex (or -1), and its
    // place in the buffer.
    struct Split {
        uint32_t normal;
        uint32_t buffer;
        int32_t next;
        uint32_t out;
    };
    std::vector<Split> splits_;
    std::vector<uint32_t> cornerSplit_;
    std::vector<int32_t> first_, last_;
    std::vector<uint64_t> key_;
};

// The scene manager's .x reader, registered ahead of Irrlicht's own on the
// first call.
CVeXMeshLoader* veXMeshLoader(irr::scene::ISceneManager* sceneManager);

// Loads a .x mesh through the engine's reader only (a file it refuses is
// never handed on to another loader), keeping it in the mesh cache under
// `path` like any mesh. Null after a logged failure.
irr::scene::IAnimatedMesh* veLoadXMesh(irr::scene::ISceneManager* sceneManager, const char* path);
