#pragma once

#include "particles/CVeParticleSystemSceneNode.h"

// The particle node drawn with instanced arrays: one quad's four corners
// per vertex, the particles per instance, at most BATCH particles a draw
// call. All such nodes share the buffers, made on the first draw and
// released with the last node.
class CVeGlParticleSystemSceneNode : public CVeParticleSystemSceneNode {
public:
    static constexpr int INSTANCE_CAPACITY = 0x10000;
    static constexpr int BATCH = 4096;

    CVeGlParticleSystemSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, irr::s32 id);
    ~CVeGlParticleSystemSceneNode() override;

    void render() override
    {
        if (!collected())
            renderInstancing();
    }
    void renderInstancing() override;
    bool drawsInstanced() const override { return true; }

    // Draw calls the last render made (tests and statistics).
    int lastBatchCount() const { return lastBatches_; }

    static void addRefSharedData();
    static void RemoveRefSharedData();
    // The buffers go; the next draw makes them again.
    static void onDeviceReset();
    static bool sharedBuffersExist();
    // Whether the current GL context can draw instanced arrays.
    static bool available();

private:
    int lastBatches_ = 0;
};

// Whether new particle nodes may draw instanced (on by default; off gives
// every new node the quad list, for comparisons and old drivers).
void veAllowParticleInstancing(bool allowed);
