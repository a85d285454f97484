// Particle steps per second of the engine's emitter against Irrlicht's own
// particle system (box emitter, gravity and fade-out affectors), both holding
// the same number of particles in the same run. Irrlicht keeps at most about
// 16000 particles per node, so both sides use several systems of 12000.
// Irrlicht steps its particles when the node registers for drawing, from its
// device clock, which the bench holds still; the list it registers into only
// grows by one pointer per step, so it is left alone.

#include "bench/support/BenchClock.h"
#include "particles/CVeFxEmitter.h"
#include "particles/FxRandom.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <memory>
#include <vector>

namespace {

constexpr int SYSTEMS = 8;
constexpr int PER_SYSTEM = 12000;
constexpr unsigned LIFE_MS = 2000;
constexpr unsigned STEP_MS = 16;
constexpr unsigned PER_SECOND = PER_SYSTEM * 1000 / LIFE_MS;

void BM_EmitterAgainstIrrlicht(benchmark::State& state)
{
    using namespace irr;
    IrrlichtDevice* device = createDevice(video::EDT_NULL, core::dimension2du(64, 64));
    scene::ISceneManager* smgr = device->getSceneManager();
    smgr->addCameraSceneNode(nullptr, {0, 0, -50}, {0, 0, 0});
    std::vector<scene::IParticleSystemSceneNode*> irrSystems;
    for (int s = 0; s < SYSTEMS; ++s) {
        scene::IParticleSystemSceneNode* ps = smgr->addParticleSystemSceneNode(false);
        scene::IParticleEmitter* em = ps->createBoxEmitter(core::aabbox3df(-1, -1, -1, 1, 1, 1),
                                                          core::vector3df(0, 0.01f, 0), PER_SECOND, PER_SECOND,
                                                          video::SColor(255, 255, 255, 255),
                                                          video::SColor(255, 255, 255, 255), LIFE_MS, LIFE_MS, 0);
        ps->setEmitter(em);
        em->drop();
        scene::IParticleAffector* g = ps->createGravityAffector(core::vector3df(0, -0.03f, 0), 1000);
        ps->addAffector(g);
        g->drop();
        scene::IParticleAffector* f = ps->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 1000);
        ps->addAffector(f);
        f->drop();
        irrSystems.push_back(ps);
    }

    fxrandom::seed(1);
    std::vector<std::unique_ptr<CVeFxEmitter>> veSystems;
    for (int s = 0; s < SYSTEMS; ++s) {
        auto e = std::make_unique<CVeFxEmitter>();
        e->initPool(PER_SYSTEM + 1024, false);
        e->setBirthRate(float(PER_SECOND));
        e->setLifeTime(LIFE_MS / 1000.0f, 0);
        e->setGravity(0, -9.8f, 0);
        e->setResistance(0.2f, 0);
        e->setVelocity(0, 10, 0);
        veSystems.push_back(std::move(e));
    }

    // Warm up until both hold their full count.
    ITimer* timer = device->getTimer();
    timer->stop();
    auto stepIrrlicht = [&](unsigned now) {
        timer->setTime(now);
        for (auto* ps : irrSystems)
            ps->OnRegisterSceneNode();
    };
    unsigned now = 1000;
    for (; now < 1000 + 2 * LIFE_MS; now += STEP_MS) {
        stepIrrlicht(now);
        for (auto& e : veSystems)
            e->update(now);
    }

    double veTime = 0, irrTime = 0;
    double veSteps = 0;
    for (auto _ : state) {
        now += STEP_MS;
        const double t0 = benchThreadCpuSeconds();
        for (auto& e : veSystems)
            e->update(now);
        const double t1 = benchThreadCpuSeconds();
        stepIrrlicht(now);
        const double t2 = benchThreadCpuSeconds();
        veTime += t1 - t0;
        irrTime += t2 - t1;
        for (auto& e : veSystems)
            veSteps += e->getAliveCount();
    }
    // Irrlicht does not tell its particle count; at a steady birth rate and a
    // fixed life it holds the same count as ours, so the same number of
    // steps is credited to both.
    state.counters["particles"] = veSteps / double(state.iterations());
    state.counters["ve_steps_per_s"] = veSteps / veTime;
    state.counters["irrlicht_steps_per_s"] = veSteps / irrTime;
    state.counters["ve_over_irrlicht"] = irrTime / veTime;
    device->drop();
}

BENCHMARK(BM_EmitterAgainstIrrlicht)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
