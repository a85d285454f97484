// Frame time of particles drawn instanced against the quad list, at 640 x
// 480, in one run: 50,000 particles spread over emitters of 12,500 (the quad
// list takes at most 16,384 a node), each frame presented and waited for.
// Reports instanced_over_quad_list (the frame-time ratio) and, for the
// instanced path, the largest particle count whose frame still fits 60 Hz.
// The particles hold still (the clock is stopped), so the simulation adds
// only a walk over them to both sides.
// Needs a display: run under tools/with-xvfb.sh.

#include "app/EngineLink.h"
#include "bench/support/BenchClock.h"
#include "engine/Engine.h"
#include "engine/EngineContext.h"
#include "particles/CVeGlParticleSystemSceneNode.h"
#include "particles/FxEmitterCommands.h"
#include "particles/FxRandom.h"
#include "render/GlDevice.h"
#include "render/RendererHooks.h"
#include "tests/support/EngineRig.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int PER_EMITTER = 12500;

bool g_ready = false;

bool startEngine()
{
    if (g_ready)
        return true;
    appInstallEngineHooks();
    SVeRigSetup setup;
    setup.folder = rigDataFolder("bench_particle_draw");
    setup.width = 640;
    setup.height = 480;
    setup.antialias = 0;
    if (rigStartEngine(setup) != 0)
        return false;
    veContext().device->getTimer()->stop();
    veContext().device->getTimer()->setTime(1000);
    rigPlaceCamera({0, 0, -30}, {0, 0, 0});
    g_ready = true;
    return true;
}

// count still particles in a 30 x 20 x 10 box, spread over emitters.
void makeParticles(int count, bool instanced)
{
    deleteAllFxEmitters();
    veAllowParticleInstancing(instanced);
    fxrandom::seed(7);
    for (int id = 1; count > 0; ++id) {
        const int n = std::min(count, PER_EMITTER);
        count -= n;
        MakeFxEmitterBox(id, "", 1, 1, 1);
        SetFxEmitterParticleSize(id, 0.1f);
        SetFxEmitterColor(id, 0xFFA040);
        CVeFxEmitter* e = fxEmitterRecord(id)->node->getEmitter();
        e->initPool(n, false); // the shared pool would bound the total
        for (int k = 0; k < n; ++k)
            e->addStaticParticle((fxrandom::unit() - 0.5f) * 30.0f, (fxrandom::unit() - 0.5f) * 20.0f,
                                 fxrandom::unit() * 10.0f, 0, 4294967295u);
    }
}

// Seconds of one presented frame, over frames after a warm-up.
double frameSeconds(int frames)
{
    for (int i = 0; i < 3; ++i)
        Sync();
    veGlFinish();
    const double t0 = benchWallSeconds();
    for (int i = 0; i < frames; ++i)
        Sync();
    veGlFinish();
    return (benchWallSeconds() - t0) / frames;
}

void BM_DrawInstancedAgainstQuadList(benchmark::State& state)
{
    if (!startEngine()) {
        state.SkipWithError("no GL device (run under a display)");
        return;
    }
    if (!CVeGlParticleSystemSceneNode::available()) {
        state.SkipWithError("this GL draws no instanced arrays");
        return;
    }
    const int count = int(state.range(0));
    double instanced = 0, quads = 0;
    for (auto _ : state) {
        makeParticles(count, true);
        instanced += frameSeconds(10);
        makeParticles(count, false);
        quads += frameSeconds(10);
    }
    const double n = double(state.iterations());
    state.counters["instanced_ms"] = instanced / n * 1000.0;
    state.counters["quad_list_ms"] = quads / n * 1000.0;
    state.counters["instanced_over_quad_list"] = instanced / quads;
    deleteAllFxEmitters();
    veAllowParticleInstancing(true);
}
BENCHMARK(BM_DrawInstancedAgainstQuadList)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The largest count (to 1,000 particles) whose instanced frame takes at
// most 1/60 s: doubling, then halving the interval.
void BM_InstancedCountAt60Hz(benchmark::State& state)
{
    if (!startEngine()) {
        state.SkipWithError("no GL device (run under a display)");
        return;
    }
    constexpr double budget = 1.0 / 60.0;
    auto fits = [](int count) {
        makeParticles(count, true);
        return frameSeconds(8) <= budget;
    };
    int fitting = 0;
    for (auto _ : state) {
        int low = 0, high = 10000;
        while (high < 4000000 && fits(high)) {
            low = high;
            high *= 2;
        }
        while (high - low > 1000) {
            const int mid = (low + high) / 2;
            (fits(mid) ? low : high) = mid;
        }
        fitting = low;
    }
    state.counters["particles_at_60hz"] = fitting;
    makeParticles(fitting > 0 ? fitting : 1000, true);
    state.counters["frame_ms_there"] = frameSeconds(8) * 1000.0;
    deleteAllFxEmitters();
}
BENCHMARK(BM_InstancedCountAt60Hz)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
