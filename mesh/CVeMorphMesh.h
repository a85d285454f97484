#pragma once

#include "mesh/IVeMorphMesh.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVeMorphMesh : public IVeMorphMesh {
public:
    static constexpr int kMaxInfluences = 8;

    CVeMorphMesh();
    ~CVeMorphMesh() override;

    bool addMesh(irr::scene::IMesh* mesh) override;
    bool setMeshMorphMap(irr::scene::IMesh* mesh, const std::vector<std::vector<irr::u32>>* original,
        const char* path) override;
    bool setSkinnedMeshMorphMap(irr::scene::ISkinnedMesh* mesh, const std::vector<std::vector<irr::u32>>* original,
        const char* path) override;
    void finalize() override;
    void setMorphWeights(int count, const int* morphs, const float* weights) override;
    int getMorphCount() const override;
    void setFrame(float frame) override { frame_ = frame; }
    irr::u32 getFrameCount() const override;
    void update() override;
    IVeMorphMesh* clone() override;
    void clear() override;
    void setJobPool(CThreadPoolMgr* pool) override { pool_ = pool; }
    void useTangents(bool secondUV) override;
    bool hasTangents() const override { return tangents_ != nullptr; }

    irr::u32 getMeshBufferCount() const override;
    irr::scene::IMeshBuffer* getMeshBuffer(irr::u32 nr) const override;
    irr::scene::IMeshBuffer* getMeshBuffer(const irr::video::SMaterial& material) const override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return box_; }
    void setBoundingBox(const irr::core::aabbox3df& box) override { box_ = box; }
    void setMaterialFlag(irr::video::E_MATERIAL_FLAG flag, bool newvalue) override;
    void setHardwareMappingHint(irr::scene::E_HARDWARE_MAPPING newMappingHint,
        irr::scene::E_BUFFER_TYPE buffer = irr::scene::EBT_VERTEX_AND_INDEX) override;
    void setDirty(irr::scene::E_BUFFER_TYPE buffer = irr::scene::EBT_VERTEX_AND_INDEX) override;

    // Per buffer, per vertex: position and normal as four floats each (the
    // fourth unused), so that a vertex is one 32-byte record whether it is
    // skinned in order or moved by a morph out of order.
    struct Vertices {
        std::vector<float> data;
        irr::u32 size() const { return irr::u32(data.size() / 8); }
        void resize(size_t n) { data.resize(n * 8); }
        float* at(irr::u32 v) { return &data[size_t(v) * 8]; }
        const float* at(irr::u32 v) const { return &data[size_t(v) * 8]; }
    };
    // One morph on one buffer: the vertices it moves and by how much (a
    // record of eight floats each, like the vertices).
    struct MorphBuffer {
        std::vector<irr::u32> vertex;
        std::vector<float> delta;
        void add(irr::u32 v, const float* dp, const float* dn)
        {
            vertex.push_back(v);
            delta.insert(delta.end(), {dp[0], dp[1], dp[2], 0.0f, dn[0], dn[1], dn[2], 0.0f});
        }
    };
    struct Morph {
        std::string name;
        std::vector<MorphBuffer> buffers;
    };
    // Skin data: up to eight (joint, weight) pairs per vertex, joint matrices
    // with one identity more for vertices no joint moves.
    struct SkinBuffer {
        irr::u32 slots = kMaxInfluences; // per vertex: 4 when no vertex has more
        std::vector<irr::u8> count;
        std::vector<irr::u16> joint;  // `slots` per vertex
        std::vector<float> weight;    // `slots` per vertex
    };

    // Skins vertices [begin, end) of buffer b (used by the job pool too),
    // growing `box`: minimum x, y, z then maximum x, y, z, in 8 floats (the
    // maximum is read as four).
    void skinRange(irr::u32 b, irr::u32 begin, irr::u32 end, float* box);

private:
    bool adoptBase(irr::scene::IMesh* mesh);
    bool buildMaps(irr::scene::IMesh* mesh, const std::vector<std::vector<irr::u32>>* original, const char* path,
        std::vector<Morph>& maps);
    bool buildSkin();
    void blend();
    void blendStatic();
    void blendSkinned();
    void addOffsets(std::vector<Vertices>& target);
    // Joint j's matrix as four 16-byte aligned columns.
    float* jointColumns(irr::u32 j)
    {
        auto at = reinterpret_cast<std::uintptr_t>(joints_.data());
        return reinterpret_cast<float*>((at + 15) & ~std::uintptr_t(15)) + size_t(j) * 16;
    }
    irr::scene::IMesh* shown() const;
    irr::scene::IMesh* blended() const; // what the blend writes: the output or the skinned mesh
    void refreshTangents();

    std::vector<irr::scene::IMesh*> meshes_;        // held
    irr::scene::SMesh* output_ = nullptr;            // the blended copy of the base
    irr::core::aabbox3df box_{-1, -1, -1, 1, 1, 1};
    irr::scene::ISkinnedMesh* skinned_ = nullptr;    // held
    irr::scene::SMesh* tangents_ = nullptr;          // the blend in tangent vertices, when surfaces need them
    bool secondUV_ = false;
    bool useSkinnedMesh_ = true;
    float frame_ = 0;
    std::shared_ptr<const std::vector<Vertices>> base_;
    std::shared_ptr<const std::vector<Morph>> maps_;
    std::shared_ptr<const std::vector<SkinBuffer>> skin_;
    std::vector<irr::core::matrix4> placement_;      // per buffer, when any buffer's frame places it
    std::vector<Vertices> work_;                     // morphed records of the blend without skinning
    std::vector<float> joints_;                      // 16 floats per joint, see jointColumns
    bool rigid_ = false;                             // joints_ also holds each joint's animated matrix
    std::vector<int> jointOrder_, jointParent_;      // parents before children
    std::vector<irr::core::matrix4> globals_;
    // Each joint's pose as last animated (a frame past a joint's last key
    // keeps it, as Irrlicht's animation does).
    struct Pose {
        irr::core::vector3df position, scale;
        irr::core::quaternion rotation;
    };
    std::vector<Pose> poses_;
    void animateJoints(irr::core::array<irr::scene::ISkinnedMesh::SJoint*>& joints);
    std::vector<int> lastMorphs_;
    std::vector<float> lastWeights_;
    bool blended_ = false;   // the output shows lastMorphs_/lastWeights_ at blendedFrame_
    float blendedFrame_ = 0;
    CThreadPoolMgr* pool_ = nullptr;
};
