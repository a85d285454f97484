#include "mesh/CVeMeshSceneNode.h"

#include "render/RenderPass.h"

using namespace irr;

CVeMeshSceneNode::CVeMeshSceneNode(scene::IMesh* mesh, scene::ISceneNode* parent, scene::ISceneManager* manager,
    s32 id)
    : scene::IMeshSceneNode(parent, manager, id)
{
    setMesh(mesh);
}

CVeMeshSceneNode::~CVeMeshSceneNode()
{
    if (mesh_)
        mesh_->drop();
}

void CVeMeshSceneNode::setMesh(scene::IMesh* mesh)
{
    if (!mesh)
        return;
    mesh->grab();
    if (mesh_)
        mesh_->drop();
    mesh_ = mesh;
    auto* asAnimated = dynamic_cast<scene::IAnimatedMesh*>(mesh);
    animated_ = asAnimated && asAnimated->getFrameCount() > 1 ? asAnimated : nullptr;
    skinned_ = asAnimated && asAnimated->getMeshType() == scene::EAMT_SKINNED
                   ? static_cast<scene::ISkinnedMesh*>(asAnimated)
                   : nullptr;
    if (skinned_ && skinned_->getMeshBuffers().size() != skinned_->getMeshBufferCount())
        skinned_ = nullptr;
    box_ = mesh->getBoundingBox();
    frame_ = 0;
    pose(); // the box of the frame shown, not of whatever pose the shared mesh was left in
    copyMaterials();
}

void CVeMeshSceneNode::copyMaterials()
{
    materials_.clear();
    for (u32 i = 0; i < mesh_->getMeshBufferCount(); ++i) {
        scene::IMeshBuffer* buffer = mesh_->getMeshBuffer(i);
        materials_.push_back(buffer ? buffer->getMaterial() : video::SMaterial());
    }
}

void CVeMeshSceneNode::pose()
{
    if (!animated_)
        return;
    // A skinned mesh poses its shared buffers for the frame asked: clones
    // showing other frames pose it again when they draw.
    animated_->getMesh(s32(frame_));
    box_ = animated_->getBoundingBox();
}

u32 CVeMeshSceneNode::getFrameCount() const
{
    return animated_ ? animated_->getFrameCount() : 1;
}

void CVeMeshSceneNode::setFrame(f32 frame)
{
    if (!animated_)
        return;
    const f32 last = f32(animated_->getFrameCount() - 1);
    frame_ = core::clamp(frame, 0.0f, last);
}

bool CVeMeshSceneNode::isTransparent(const video::SMaterial& material) const
{
    video::IMaterialRenderer* renderer = SceneManager->getVideoDriver()->getMaterialRenderer(material.MaterialType);
    return renderer && renderer->isTransparent();
}

void CVeMeshSceneNode::OnRegisterSceneNode()
{
    if (IsVisible && mesh_) {
        // Register for each pass the materials need, as Irrlicht's own mesh node does.
        int transparent = 0, solid = 0;
        for (u32 i = 0; i < getMaterialCount(); ++i) {
            if (isTransparent(getMaterial(i)))
                ++transparent;
            else
                ++solid;
        }
        if (solid)
            SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID);
        if (transparent)
            SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT);
    }
    ISceneNode::OnRegisterSceneNode();
}

void CVeMeshSceneNode::render()
{
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    if (!mesh_ || !driver)
        return;
    if (veRenderPass() == VeRenderPass::Collect) {
        veCollectNode(this, SceneManager->getSceneNodeRenderPass());
        return;
    }
    pose();
    bool wantTransparent = false, all = false;
    switch (veRenderPass()) {
    case VeRenderPass::SceneGraph:
        wantTransparent = SceneManager->getSceneNodeRenderPass() == scene::ESNRP_TRANSPARENT;
        break;
    case VeRenderPass::Solid: break;
    case VeRenderPass::Transparent: wantTransparent = true; break;
    case VeRenderPass::TransparentEffect: all = true; break;
    case VeRenderPass::Collect: break;
    }
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    for (u32 i = 0; i < mesh_->getMeshBufferCount(); ++i) {
        scene::IMeshBuffer* buffer = mesh_->getMeshBuffer(i);
        if (!buffer)
            continue;
        const video::SMaterial& material = readOnlyMaterials_ || i >= materials_.size() ? buffer->getMaterial()
                                                                                         : materials_[i];
        if (!all && isTransparent(material) != wantTransparent)
            continue;
        // A skinned mesh's buffer that hangs on a frame without skin has the
        // frame's placement of its own (moving when the frame is animated).
        if (skinned_)
            driver->setTransform(video::ETS_WORLD,
                AbsoluteTransformation * skinned_->getMeshBuffers()[i]->Transformation);
        driver->setMaterial(material);
        driver->drawMeshBuffer(buffer);
    }
    if (DebugDataVisible & scene::EDS_BBOX) {
        video::SMaterial m;
        m.Lighting = false;
        driver->setMaterial(m);
        driver->draw3DBox(box_, video::SColor(255, 255, 255, 255));
    }
}

const core::aabbox3d<f32>& CVeMeshSceneNode::getBoundingBox() const
{
    return box_;
}

video::SMaterial& CVeMeshSceneNode::getMaterial(u32 i)
{
    if (readOnlyMaterials_ && mesh_ && i < mesh_->getMeshBufferCount())
        return mesh_->getMeshBuffer(i)->getMaterial();
    if (i >= materials_.size())
        return ISceneNode::getMaterial(i);
    return materials_[i];
}

u32 CVeMeshSceneNode::getMaterialCount() const
{
    if (readOnlyMaterials_ && mesh_)
        return mesh_->getMeshBufferCount();
    return materials_.size();
}
