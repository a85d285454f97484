#include "mesh/CVeMeshSceneNode.h"

#include "render/RenderPass.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace irr;

namespace {

// The scene manager draws its solid nodes sorted by the address of their
// first texture, and that changes from run to run. Where two surfaces meet
// at equal depth the one drawn last shows, so the same scene came out with
// different pixels along such edges. In the plain scene-graph draw the
// engine's nodes therefore join one stand-in instead, which the scene
// manager draws in its solid pass. It keeps the scene manager's grouping
// (nodes sharing a first texture draw one after another, which saves
// texture changes) but orders by the scene graph, the same in every run: a
// group takes the place of its first node, and its nodes keep their order.
// (The light pre-pass puts its collected lists in scene-graph order itself.)
class CSolidInOrder : public scene::ISceneNode {
public:
    CSolidInOrder() : scene::ISceneNode(nullptr, nullptr) { setAutomaticCulling(scene::EAC_OFF); }

    void join(scene::ISceneNode* node, scene::ISceneManager* smgr)
    {
        if (nodes_.empty() && !smgr->registerNodeForRendering(this, scene::ESNRP_SOLID))
            return;
        const video::ITexture* texture = node->getMaterialCount() ? node->getMaterial(0).getTexture(0) : nullptr;
        nodes_.push_back({node, texture, nodes_.size(), 0});
    }

    void render() override
    {
        std::sort(nodes_.begin(), nodes_.end(), [](const Entry& a, const Entry& b) {
            return a.texture != b.texture ? std::less<>()(a.texture, b.texture) : a.place < b.place;
        });
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            nodes_[i].group = i > 0 && nodes_[i].texture == nodes_[i - 1].texture ? nodes_[i - 1].group
                                                                                  : nodes_[i].place;
        std::sort(nodes_.begin(), nodes_.end(), [](const Entry& a, const Entry& b) {
            return a.group != b.group ? a.group < b.group : a.place < b.place;
        });
        for (const Entry& e : nodes_)
            e.node->render();
        nodes_.clear();
    }

    const core::aabbox3d<f32>& getBoundingBox() const override { return box_; }

private:
    struct Entry {
        scene::ISceneNode* node;
        const video::ITexture* texture;
        std::size_t place; // in the order of registration
        std::size_t group; // place of the group's first node
    };
    std::vector<Entry> nodes_; // registered this frame, drawn and cleared in its solid pass
    core::aabbox3d<f32> box_;
};

// One stand-in for each scene manager that draws engine nodes.
CSolidInOrder& solidInOrder(scene::ISceneManager* smgr)
{
    static struct Standins {
        std::vector<std::pair<scene::ISceneManager*, CSolidInOrder*>> all;
        ~Standins()
        {
            for (auto& s : all)
                s.second->drop();
        }
    } standins;
    for (auto& s : standins.all)
        if (s.first == smgr)
            return *s.second;
    standins.all.emplace_back(smgr, new CSolidInOrder);
    return *standins.all.back().second;
}

} // namespace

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
    // Measured from the posed buffers as they are drawn: the skinned mesh's
    // own box always takes in the origin, however far the pose is from it.
    bool first = true;
    for (u32 i = 0; i < animated_->getMeshBufferCount(); ++i) {
        scene::IMeshBuffer* buffer = animated_->getMeshBuffer(i);
        if (!buffer || buffer->getVertexCount() == 0)
            continue;
        core::aabbox3d<f32> box = buffer->getBoundingBox();
        if (skinned_)
            skinned_->getMeshBuffers()[i]->Transformation.transformBoxEx(box);
        if (first)
            box_ = box;
        else
            box_.addInternalBox(box);
        first = false;
    }
    if (first)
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
        if (solid && veRenderPass() != VeRenderPass::SceneGraph)
            SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID);
        else if (solid && !SceneManager->isCulled(this))
            solidInOrder(SceneManager).join(this, SceneManager);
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
