#pragma once

#include <irrlicht.h>

// The engine's mesh node: draws the materials of the pass the renderer
// names (solid ones in a solid pass, transparent ones in a transparent pass,
// all of them in an effect pass). For a skinned mesh it shows the frame set
// with setFrame, and only that frame: it never advances by itself.
class CVeMeshSceneNode : public irr::scene::IMeshSceneNode {
public:
    CVeMeshSceneNode(irr::scene::IMesh* mesh, irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager,
        irr::s32 id);
    ~CVeMeshSceneNode() override;

    void OnRegisterSceneNode() override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
    irr::video::SMaterial& getMaterial(irr::u32 i) override;
    irr::u32 getMaterialCount() const override;
    irr::scene::ESCENE_NODE_TYPE getType() const override { return irr::scene::ESNT_MESH; }

    void setMesh(irr::scene::IMesh* mesh) override;
    irr::scene::IMesh* getMesh() override { return mesh_; }
    irr::scene::IShadowVolumeSceneNode* addShadowVolumeSceneNode(const irr::scene::IMesh* shadowMesh, irr::s32 id,
        bool zfailmethod, irr::f32 infinity) override
    {
        return nullptr;
    }
    void setReadOnlyMaterials(bool readonly) override { readOnlyMaterials_ = readonly; }
    bool isReadOnlyMaterials() const override { return readOnlyMaterials_; }

    // Skinned meshes: frame count and the frame shown (0 .. count - 1).
    bool isSkinned() const { return animated_ != nullptr; }
    irr::u32 getFrameCount() const;
    void setFrame(irr::f32 frame);
    irr::f32 getFrame() const { return frame_; }
    // Poses a skinned mesh at the frame shown and takes its box.
    void pose();

private:
    void copyMaterials();
    bool isTransparent(const irr::video::SMaterial& material) const;

    irr::scene::IMesh* mesh_ = nullptr;
    irr::scene::IAnimatedMesh* animated_ = nullptr; // mesh_ as a skinned mesh with frames
    irr::scene::ISkinnedMesh* skinned_ = nullptr;    // mesh_ as a skinned mesh, frames or not
    irr::core::array<irr::video::SMaterial> materials_;
    irr::core::aabbox3d<irr::f32> box_;
    irr::f32 frame_ = 0;
    bool readOnlyMaterials_ = false;
};
