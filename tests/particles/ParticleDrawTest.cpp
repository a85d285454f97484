// Particles drawn by the engine: a fountain at a fixed time from a fixed
// seed, instanced and as a quad list, the particle shader's variants and the
// shared instancing buffers.
#include "engine/Engine.h"
#include "engine/EngineContext.h"
#include "engine/EngineHooks.h"
#include "particles/CVeGlParticleSystemSceneNode.h"
#include "particles/FxEmitterCommands.h"
#include "particles/FxRandom.h"
#include "tests/support/EngineRig.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/RigHooks.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

namespace {

class ParticleDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start(false); }
    static void start(bool lightPrePass)
    {
        SVeEngineHooks hooks = rigLightPrePassHooks();
        hooks.setupFxEmitters = veFxEmittersSetupHook;
        SVeRigSetup setup;
        setup.folder = rigDataFolder("particle_draw");
        setup.lightPrePass = lightPrePass;
        // The sprites themselves are under test, not the edge filter after them.
        setup.antialias = lightPrePass ? 0 : -1;
        ASSERT_EQ(rigStartEngine(hooks, setup), 0);
    }
    static void TearDownTestSuite()
    {
        rigStopEngine();
        veAllowParticleInstancing(true);
    }
    void SetUp() override
    {
        ASSERT_NE(veContext().device, nullptr);
        timer()->stop();
        rigPlaceCamera({0, 2.5f, -8}, {0, 1.8f, 0});
    }
    void TearDown() override
    {
        deleteAllFxEmitters();
        veAllowParticleInstancing(true);
        timer()->start();
    }
    static irr::ITimer* timer() { return veContext().device->getTimer(); }

    // A blue fountain: a small sphere nozzle throwing particles up into
    // gravity, stepped from a fixed seed to 3 s.
    void fountain(int id)
    {
        ASSERT_EQ(MakeFxEmitterSphere(id, "", 0.4f, 0.4f, 0.4f), 0);
        SetFxEmitterBirthRate(id, 400);
        SetFxEmitterVelocity(id, 0, 8, 0);
        SetFxEmitterVibration(id, 1.2f);
        SetFxEmitterGravity(id, 0, -9.8f, 0);
        SetFxEmitterResistance(id, 0.05f);
        SetFxEmitterLifeTime(id, 1.8f, 0.4f);
        SetFxEmitterParticleSize(id, 0.1f);
        SetFxEmitterColor(id, 0x3C8CFF);
    }
    void step(unsigned from, unsigned to)
    {
        fxrandom::seed(12345);
        for (unsigned t = from; t <= to; t += 20) {
            timer()->setTime(t);
            veContext().sceneManager->getRootSceneNode()->OnAnimate(t);
        }
    }
    RgbaImage frame()
    {
        Sync();
        return rigScreenshot();
    }
    ReporterCapture log;
};

// Built twice: the light pre-pass half on its own, since the renderer it
// brings up still has open leak reports under the sanitizers.
#ifndef VE_PARTICLES_IN_LIGHT_PRE_PASS

TEST_F(ParticleDraw, FountainLooksTheSameInstancedAndAsQuadList)
{
    for (bool instanced : {true, false}) {
        veAllowParticleInstancing(instanced);
        fountain(1);
        SVeFxEmitterRecord* r = fxEmitterRecord(1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->node->drawsInstanced(), instanced && CVeGlParticleSystemSceneNode::available());
        step(1000, 4000);
        EXPECT_GT(r->node->getEmitter()->getAliveCount(), 400);
        EXPECT_TRUE(matchesReference(frame(), "particles", "fountain")) << (instanced ? "instanced" : "quad list")
                                                                         << log.all();
        EXPECT_GT(r->node->lastDrawnCount(), 400);
        DeleteFxEmitter(1);
    }
}

TEST_F(ParticleDraw, InstancedDrawTakesItsCapacityInBatchesAndSharesItsBuffers)
{
    if (!CVeGlParticleSystemSceneNode::available())
        GTEST_SKIP() << "no instanced arrays on this GL";
    ASSERT_EQ(MakeFxEmitterBox(1, "", 4, 4, 4), 0);
    ASSERT_EQ(MakeFxEmitterBox(2, "", 1, 1, 1), 0);
    SetFxEmitterBirthRate(1, 80000);
    SetFxEmitterLifeTime(1, 10, 0);
    step(1000, 2000);
    auto* node = static_cast<CVeGlParticleSystemSceneNode*>(fxEmitterRecord(1)->node);
    ASSERT_GT(node->getEmitter()->getAliveCount(), CVeGlParticleSystemSceneNode::INSTANCE_CAPACITY);
    Sync();
    EXPECT_EQ(node->lastDrawnCount(), CVeGlParticleSystemSceneNode::INSTANCE_CAPACITY);
    EXPECT_EQ(node->lastBatchCount(), CVeGlParticleSystemSceneNode::INSTANCE_CAPACITY / CVeGlParticleSystemSceneNode::BATCH);
    EXPECT_TRUE(CVeGlParticleSystemSceneNode::sharedBuffersExist());

    // A reset drops the buffers; the next frame makes them again and the
    // particles go on.
    CVeGlParticleSystemSceneNode::onDeviceReset();
    EXPECT_FALSE(CVeGlParticleSystemSceneNode::sharedBuffersExist());
    step(2020, 2040);
    Sync();
    EXPECT_TRUE(CVeGlParticleSystemSceneNode::sharedBuffersExist());
    EXPECT_EQ(node->lastDrawnCount(), CVeGlParticleSystemSceneNode::INSTANCE_CAPACITY);

    DeleteFxEmitter(1);
    EXPECT_TRUE(CVeGlParticleSystemSceneNode::sharedBuffersExist());
    DeleteFxEmitter(2);
    EXPECT_FALSE(CVeGlParticleSystemSceneNode::sharedBuffersExist());
    EXPECT_FALSE(log.contains("fail") || log.contains("Error")) << log.all();
}

TEST_F(ParticleDraw, LookCommandsPickTheShaderVariant)
{
    ASSERT_EQ(MakeFxEmitterBox(3, "", 1, 1, 1), 0);
    SVeFxEmitterRecord* r = fxEmitterRecord(3);
    EXPECT_EQ(r->currentKey, 1 | 16); // texture colour, added
    const irr::s32 textured = r->node->getMaterial(0).MaterialType;
    SetFxEmitterRotation(3, 90);
    EXPECT_EQ(r->currentKey, 1 | 8 | 16);
    SetFxEmitterRotation(3, 0);
    EXPECT_EQ(r->currentKey, 1 | 16);
    EXPECT_EQ(r->node->getMaterial(0).MaterialType, textured);
    SetFxEmitterColor(3, 0xFF0000);
    SetFxEmitterBlendMode(3, 1);
    EXPECT_EQ(r->currentKey, 0);
    SetFxEmitterBlendMode(3, 3);
    EXPECT_EQ(r->currentKey, 2 * 16);
    const float params[2] = {0, 1};
    const float colours[2][4] = {{1, 0, 0, 1}, {0, 0, 1, 0}};
    setFxEmitterColorGradient(3, 2, params, colours);
    const float sizes[2] = {1, 3};
    setFxEmitterSizeGradient(3, 2, params, sizes);
    EXPECT_EQ(r->currentKey, 2 | 4 | 2 * 16);
    EXPECT_NE(r->node->getMaterial(0).MaterialType, textured);
    EXPECT_FALSE(log.contains("fail") || log.contains("Error")) << log.all();

    // An own shader that cannot be had leaves the built-in one in place.
    const irr::s32 builtIn = r->node->getMaterial(0).MaterialType;
    EXPECT_EQ(setFxEmitterShader(3, "NoSuchParticle.hlsl"), -1);
    EXPECT_TRUE(log.contains("FxEmitter 3 : Failed to compile effect NoSuchParticle.hlsl")) << log.all();
    EXPECT_EQ(r->node->getMaterial(0).MaterialType, builtIn);
    EXPECT_EQ(r->ownShaders, nullptr);
}

#else

// The light pre-pass frame gathers the particle nodes first and draws them
// in its transparent pass.
class ParticleDrawLightPrePass : public ParticleDraw {
protected:
    static void SetUpTestSuite() { start(true); }
};

TEST_F(ParticleDrawLightPrePass, FountainShowsInTheTransparentPass)
{
    fountain(1);
    step(1000, 4000);
    EXPECT_TRUE(matchesReference(frame(), "particles", "fountain_lpp")) << log.all();
}

#endif

} // namespace
