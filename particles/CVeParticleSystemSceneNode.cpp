#include "particles/CVeParticleSystemSceneNode.h"

#include "base/Reporter.h"
#include "engine/Engine.h"
#include "render/RenderPass.h"
#include "services/Job.h"
#include "services/ThreadPoolMgr.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <SMeshBuffer.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// The quads every node draws through, and the records they are filled from.
struct SharedQuads {
    irr::scene::SMeshBuffer buffer;
    std::vector<float> scratch;
    int users = 0;
};
SharedQuads* shared = nullptr;

SharedQuads* acquireQuads()
{
    if (!shared) {
        shared = new SharedQuads;
        const int quads = CVeParticleSystemSceneNode::QUAD_LIST_LIMIT;
        irr::scene::SMeshBuffer& b = shared->buffer;
        b.Vertices.set_used(irr::u32(quads * 4));
        b.Indices.set_used(irr::u32(quads * 6));
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int k = 0; k < quads; ++k) {
            for (int c = 0; c < 4; ++c) {
                irr::video::S3DVertex& v = b.Vertices[irr::u32(4 * k + c)];
                v.TCoords.set(corners[c][0], corners[c][1]);
                v.Color = irr::video::SColor(255, 255, 255, 255);
            }
            const irr::u16 base = irr::u16(4 * k);
            const irr::u16 order[6] = {0, 2, 1, 0, 3, 2};
            for (int i = 0; i < 6; ++i)
                b.Indices[irr::u32(6 * k + i)] = irr::u16(base + order[i]);
        }
        shared->scratch.resize(size_t(CVeParticleSystemSceneNode::SCRATCH_RECORDS) * CVeFxEmitter::RECORD_FLOATS);
    }
    ++shared->users;
    return shared;
}

void releaseQuads()
{
    if (shared && --shared->users <= 0) {
        delete shared;
        shared = nullptr;
    }
}

} // namespace

// The second half of an emitter's update, posted to a worker.
struct CVeParticleSystemSceneNode::StepJob : CJob {
    CVeFxEmitter* emitter = nullptr;
    std::mutex mutex;
    std::condition_variable done;
    bool busy = false;

    static std::int32_t run(std::intptr_t self)
    {
        reinterpret_cast<StepJob*>(self)->emitter->finishUpdate();
        return 0;
    }
    static void finished(CJob* job)
    {
        auto* self = static_cast<StepJob*>(job);
        // Notified under the lock: the waiter may free the job as soon as it
        // sees the step done.
        std::lock_guard<std::mutex> lock(self->mutex);
        self->busy = false;
        self->done.notify_all();
    }
};

void CVeParticleSystemSceneNode::waitForStep()
{
    if (!step_)
        return;
    std::unique_lock<std::mutex> lock(step_->mutex);
    step_->done.wait(lock, [this] { return !step_->busy; });
}

CVeParticleSystemSceneNode::CVeParticleSystemSceneNode(irr::scene::ISceneNode* parent,
                                                       irr::scene::ISceneManager* smgr, irr::s32 id)
    : IVeParticleSystemSceneNode(parent ? parent : (smgr ? smgr->getRootSceneNode() : nullptr), smgr, id),
      box_(-1, -1, -1, 1, 1, 1)
{
    // The small fixed box would hide particles that fly out of it.
    setAutomaticCulling(irr::scene::EAC_OFF);
    material_.Lighting = false;
    material_.ZWriteEnable = false;
    material_.BackfaceCulling = false;
    // The driver leaves blending to this switch once a material's own
    // renderer has set its factors.
    material_.BlendOperation = irr::video::EBO_ADD;
    material_.MaterialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
}

CVeParticleSystemSceneNode::~CVeParticleSystemSceneNode()
{
    waitForStep();
    if (holdsSharedData_)
        releaseQuads();
}

bool CVeParticleSystemSceneNode::sharedDataExists() { return shared != nullptr; }

void CVeParticleSystemSceneNode::OnRegisterSceneNode()
{
    if (!IsVisible)
        return;
    SceneManager->registerNodeForRendering(this, irr::scene::ESNRP_TRANSPARENT);
    ISceneNode::OnRegisterSceneNode();
}

void CVeParticleSystemSceneNode::OnAnimate(irr::u32 timeMs)
{
    ISceneNode::OnAnimate(timeMs);
    waitForStep();
    if (!emitterVisible_)
        return;
    emitter_.setTransform(getAbsoluteTransformation());
    if (irr::scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr) {
        const irr::core::vector3df eye = camera->getAbsolutePosition();
        emitter_.setEyePosition(eye.X, eye.Y, eye.Z);
    }
    if (!emitter_.beginUpdate(timeMs))
        return;
    CThreadPoolMgr* jobs = emitter_.getAliveCount() >= JOB_THRESHOLD ? veJobPool() : nullptr;
    if (jobs) {
        if (!step_) {
            step_ = std::make_unique<StepJob>();
            step_->emitter = &emitter_;
            step_->work = StepJob::run;
            step_->completion = StepJob::finished;
            step_->userValue = reinterpret_cast<std::intptr_t>(step_.get());
        }
        step_->busy = true;
        if (jobs->post(step_.get()))
            return;
        step_->busy = false;
    }
    emitter_.finishUpdate();
}

void CVeParticleSystemSceneNode::setVisible(bool visible)
{
    waitForStep();
    ISceneNode::setVisible(visible);
    emitterVisible_ = visible;
    if (!visible)
        emitter_.clear(true);
}

bool CVeParticleSystemSceneNode::collected()
{
    // The light pre-pass first gathers what to draw, and draws particles
    // later in its transparent pass.
    if (veRenderPass() != VeRenderPass::Collect)
        return false;
    veCollectNode(this, SceneManager->getSceneNodeRenderPass());
    return true;
}

void CVeParticleSystemSceneNode::render()
{
    if (!collected())
        renderNonInstancing();
}

void CVeParticleSystemSceneNode::renderInstancing()
{
    logMessage(LOG_ERROR, "CVeParticleSystemSceneNode::renderInstancing not implemented");
}

void CVeParticleSystemSceneNode::renderNonInstancing()
{
    waitForStep();
    if (!holdsSharedData_) {
        acquireQuads();
        holdsSharedData_ = true;
    }
    const int n = std::min(emitter_.copyParticles(shared->scratch.data(), SCRATCH_RECORDS), QUAD_LIST_LIMIT);
    lastDrawn_ = n;
    if (n == 0)
        return;
    irr::scene::SMeshBuffer& b = shared->buffer;
    const float* r = shared->scratch.data();
    for (int k = 0; k < n; ++k, r += CVeFxEmitter::RECORD_FLOATS) {
        for (int c = 0; c < 4; ++c) {
            irr::video::S3DVertex& v = b.Vertices[irr::u32(4 * k + c)];
            v.Pos.set(r[0], r[1], r[2]);
            v.Normal.set(r[3], r[4], 0.0f);
        }
    }
    b.setDirty(irr::scene::EBT_VERTEX);
    irr::video::IVideoDriver* driver = SceneManager->getVideoDriver();
    driver->setMaterial(material_);
    driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
    driver->drawVertexPrimitiveList(b.Vertices.const_pointer(), irr::u32(4 * n), b.Indices.const_pointer(),
                                    irr::u32(2 * n), irr::video::EVT_STANDARD, irr::scene::EPT_TRIANGLES,
                                    irr::video::EIT_16BIT);
}
