#pragma once

#include "particles/CVeFxEmitter.h"

#include <ISceneNode.h>
#include <SMaterial.h>

#include <memory>

class IVeParticleSystemSceneNode : public irr::scene::ISceneNode {
public:
    IVeParticleSystemSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, irr::s32 id)
        : irr::scene::ISceneNode(parent, smgr, id)
    {
    }
    virtual CVeFxEmitter* getEmitter() = 0;
    virtual void renderInstancing() = 0;
    virtual void renderNonInstancing() = 0;
    // Whether render() draws instanced (its material needs the instanced
    // shader variants).
    virtual bool drawsInstanced() const = 0;
};

// A scene node that owns one emitter, advances it while visible and draws its
// particles as quads whose corners the particle shader spreads out; every
// node shares one quad buffer.
class CVeParticleSystemSceneNode : public IVeParticleSystemSceneNode {
public:
    // Most particles one quad-list draw takes.
    static constexpr int QUAD_LIST_LIMIT = 0x4000;
    static constexpr int SCRATCH_RECORDS = 0x10000;

    CVeParticleSystemSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, irr::s32 id);
    ~CVeParticleSystemSceneNode() override;

    // Waits for a step still running on a worker.
    CVeFxEmitter* getEmitter() override
    {
        waitForStep();
        return &emitter_;
    }
    void renderInstancing() override;
    void renderNonInstancing() override;
    bool drawsInstanced() const override { return false; }

    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    void setVisible(bool visible) override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return box_; }
    irr::video::SMaterial& getMaterial(irr::u32) override { return material_; }
    irr::u32 getMaterialCount() const override { return 1; }

    // Particles the last draw took (tests and statistics).
    int lastDrawnCount() const { return lastDrawn_; }
    // Whether the shared quad buffer exists.
    static bool sharedDataExists();

    // Emitters holding at least this many particles move on the engine's
    // job pool while the scene goes on animating; the node waits for the
    // step before it draws or hands out its emitter.
    static constexpr int JOB_THRESHOLD = 2048;

protected:
    void waitForStep();
    // True when this draw only hands the node in for a later pass.
    bool collected();

    CVeFxEmitter emitter_;
    bool emitterVisible_ = true;
    bool holdsSharedData_ = false;
    int lastDrawn_ = 0;
    irr::core::aabbox3d<irr::f32> box_;
    irr::video::SMaterial material_;

private:
    struct StepJob;
    std::unique_ptr<StepJob> step_;
};

// A particle node of the kind the driver draws best: instanced where the GL
// has instanced arrays, the quad list elsewhere. With no parent the node
// hangs under the scene root.
CVeParticleSystemSceneNode* veAddParticleSystemSceneNode(irr::scene::ISceneNode* parent,
                                                         irr::scene::ISceneManager* smgr, irr::s32 id);
