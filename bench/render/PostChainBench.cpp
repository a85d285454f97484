// The post-processing chain's cost: frame time of one scene (cubes on a
// floor, one glowing, a bright spark) at 640 x 480 with each built-in step
// on alone, and with all on, as ratios to the same frame with every step
// off, measured in one run with the configurations interleaved frame by
// frame. Goals: each step at most 1.5, all together at most 3.
// The "_cpu" ratios compare the processor time the frames took (all of
// the process's threads, the software renderer's included): on a machine
// shared with other work they wander far less than the wall-clock ones.
// Needs a display: run under xvfb-run -a.

#include "app/EngineLink.h"
#include "bench/support/BenchClock.h"
#include "engine/Engine.h"
#include "engine/EngineHooks.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "render/CVeLights.h"
#include "render/LightPrePassRenderer.h"
#include "render/LppFrame.h"
#include "render/RendererHooks.h"
#include "surface/SurfaceState.h"
#include "tests/support/EngineRig.h"
#include "tests/support/RigSurfaces.h"

#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

SVeSurfaceRecord surface(const char* name, float r, float g, float b, float luminosity, float glow)
{
    return rigSurface(name, r, g, b, 0.3f, 0.4f, luminosity, glow);
}

bool setUpScene()
{
    appInstallEngineHooks();
    SVeRigSetup setup;
    setup.folder = rigDataFolder("bench_post_chain");
    setup.width = 640;
    setup.height = 480;
    setup.lightPrePass = 1;
    setup.antialias = 0;
    if (rigStartEngine(setup) != 0 || !veLightPrePass())
        return false;
    const std::string cube = std::string(VE_SOURCE_DIR) + "/tests/mesh/data/cube.x";
    CVeObjects* objects = veObjects();
    const SVeSurfaceRecord records[] = {surface("Floor", 0.8f, 0.8f, 0.8f, 0, 0), surface("Red", 0.9f, 0.3f, 0.2f, 0, 0),
        surface("Amber", 1.0f, 0.6f, 0.15f, 0.8f, 0.5f), surface("Blue", 0.2f, 0.4f, 0.9f, 0, 0),
        surface("Spark", 1, 1, 1, 1, 1)};
    for (int id = 1; id <= 5; ++id)
        if (objects->LoadObject(cube.c_str(), id) != 0 || objects->setObjectSurfaces(id, 1, &records[id - 1]) != 0)
            return false;
    objects->ScaleObject(1, 1600, 10, 1600);
    objects->PositionObject(1, 0, -1.1f, 10);
    objects->PositionObject(2, -2.4f, 0, 4.5f);
    objects->PositionObject(3, 0.4f, 0, 8);
    objects->PositionObject(4, 3.5f, 0, 14);
    objects->PositionObject(5, 2.2f, 1.6f, 6);
    objects->ScaleObject(5, 12, 12, 12);
    CVeLights* lights = veLights();
    lights->MakeLight(1);
    lights->SetSpotLight(1, 20, 35);
    lights->PositionLight(1, 0, 7, 4);
    lights->RotateLight(1, 60, 0, 0);
    lights->SetLightRange(1, 25);
    lights->MakeLight(2);
    lights->SetDirectionalLight(2, 50, -30, 0);
    lights->ColorAmbientLight(0x202020);
    veCamera()->setPosition(irr::core::vector3df(0, 3, -1));
    veCamera()->setTarget(irr::core::vector3df(0, 0, 8));
    return true;
}

void allOff()
{
    SVeEngineContext& ctx = veContext();
    ctx.postSettings = SVePostSettings();
    ctx.cameraView = SVeCameraView();
    ctx.antialias = false;
    veLightPrePass()->useSmaa = 1;
    veLightPrePass()->hdr = 1;
}

SVePostEffect& effect(int which) { return veContext().postSettings.effects[which]; }
void glow()
{
    effect(VE_POST_GLOW) = SVePostEffect{1, {1.5f, 32.0f}};
}
void streak()
{
    glow();
    effect(VE_POST_STREAK) = SVePostEffect{1, {0.8f, 1, 1, 1, 0, 1.0f, 0.8f, 0.6f, 0.5f, 30.0f, 4.0f}};
}
void bloom()
{
    glow();
    effect(VE_POST_BLOOM) = SVePostEffect{1, {0.8f, 0.5f}};
}
void ssao() { effect(VE_POST_SSAO) = SVePostEffect{1, {0.8f, 2.0f, 0.02f, 2.0f}}; }
void dof()
{
    SVeCameraView& v = veContext().cameraView;
    v.dofOn = 1;
    v.dofFocalDistance = 5.0f;
    v.dofFStop = 1.0f;
}
void advancedDof()
{
    dof();
    SVeCameraView& v = veContext().cameraView;
    v.advancedDofOn = 1;
    v.advancedDofMinimum = 2.0f;
    v.advancedDofFocused = 8.0f;
    v.advancedDofMaximum = 14.0f;
    v.advancedDofRadiusScale = 1.0f;
}
void gamma() { veContext().postSettings.colorSpaceViewer = 1; }
void smaa() { veContext().antialias = true; }
void mlaa()
{
    veContext().antialias = true;
    veLightPrePass()->useSmaa = 0;
    veLightPrePass()->hdr = 0;
}
void all()
{
    streak();
    bloom();
    ssao();
    advancedDof();
    gamma();
    smaa();
}

struct Config {
    const char* name;
    void (*set)();
};
const Config kConfigs[] = {{"off", [] {}}, {"glow", glow}, {"streak", streak}, {"bloom", bloom}, {"ssao", ssao},
    {"dof", dof}, {"dof_advanced", advancedDof}, {"gamma", gamma}, {"smaa", smaa}, {"mlaa", mlaa}, {"all", all}};
constexpr int kConfigCount = int(sizeof kConfigs / sizeof kConfigs[0]);

void BM_PostChainSteps(benchmark::State& state)
{
    if (!setUpScene()) {
        state.SkipWithError("no display (run under xvfb-run -a) or the scene could not be made");
        return;
    }
    // One frame of each first: the steps compile their shaders on first use.
    for (const Config& c : kConfigs) {
        allOff();
        c.set();
        deviceRun();
        Sync();
    }
    double seconds[kConfigCount] = {};
    double cpuSeconds[kConfigCount] = {};
    int start = 0;
    for (auto _ : state) {
        for (int k = 0; k < kConfigCount; ++k) {
            const int i = (start + k) % kConfigCount; // rotate so no step always follows the same one
            allOff();
            kConfigs[i].set();
            deviceRun();
            const double t0 = benchWallSeconds();
            const double c0 = benchProcessCpuSeconds();
            Sync();
            seconds[i] += benchWallSeconds() - t0;
            cpuSeconds[i] += benchProcessCpuSeconds() - c0;
        }
        start = (start + 1) % kConfigCount;
    }
    const double n = double(state.iterations());
    state.counters["off_ms"] = 1000.0 * seconds[0] / n;
    for (int i = 1; i < kConfigCount; ++i) {
        state.counters[std::string(kConfigs[i].name) + "_over_off"] = seconds[0] > 0 ? seconds[i] / seconds[0] : 0;
        state.counters[std::string(kConfigs[i].name) + "_cpu"] = cpuSeconds[0] > 0 ? cpuSeconds[i] / cpuSeconds[0] : 0;
    }
    allOff();
    rigStopEngine();
}

BENCHMARK(BM_PostChainSteps)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
