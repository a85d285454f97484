// Light pre-pass against Irrlicht's forward path on the same scene: 50 lit,
// textured meshes at 640 x 480. Each iteration draws one frame (a) through
// the light pre-pass with 50 point lights and one frame (b) through the
// plain scene-graph draw with Irrlicht's 8 fixed-function lights (the other
// 42 hidden), both presented. Reports lpp_over_forward = (a) / (b)
// (goal: at most 1.5 while lighting with six times the lights), the two
// frame times, and each pass's share of the light pre-pass frame (measured
// in a separate timed run that waits for the GL after each pass).
// The *_cpu figures count the processor time of every thread of the process
// (the software GL's rasterizer threads included): on a machine shared with
// other work they follow the work done more closely than the wall clock.
// Needs a display: run under xvfb-run -a.

#include "app/EngineLink.h"
#include "bench/support/BenchClock.h"
#include "engine/Engine.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "render/CVeLights.h"
#include "render/LightPrePassRenderer.h"
#include "render/LppFrame.h"
#include "render/RendererHooks.h"
#include "surface/SurfaceState.h"
#include "tests/support/EngineRig.h"

#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr int kMeshes = 50;
constexpr int kLights = 50;
constexpr int kForwardLights = 8;

bool setUpScene()
{
    appInstallEngineHooks();
    SVeRigSetup setup;
    setup.folder = rigDataFolder("bench_render");
    setup.width = 640;
    setup.height = 480;
    setup.lightPrePass = 1;
    setup.antialias = 0;
    if (rigStartEngine(setup) != 0 || !veLightPrePass())
        return false;
    const std::string data = std::string(VE_SOURCE_DIR) + "/tests/mesh/data/";
    CVeObjects* objects = veObjects();
    SVeSurfaceRecord s;
    s.name = "Checker";
    for (int c = 0; c < 3; ++c)
        s.slots[VE_SLOT_BASECOLOR].value[c] = 1.0f;
    s.slots[VE_SLOT_BASECOLOR].image = data + "checker.png";
    s.slots[VE_SLOT_DIFFUSE].value[0] = 1.0f;
    s.slots[VE_SLOT_SPECULARITY].value[0] = 0.3f;
    s.slots[VE_SLOT_GLOSSINESS].value[0] = 0.4f;
    for (int i = 0; i < kMeshes; ++i) {
        const int id = i + 1;
        if (objects->LoadObject((data + "cube.x").c_str(), id) != 0 || objects->setObjectSurfaces(id, 1, &s) != 0)
            return false;
        objects->PositionObject(id, float(i % 10) * 3.0f - 13.5f, float(i / 10) * 3.0f - 6.0f, 25.0f);
        objects->RotateObject(id, 20.0f, float(i) * 17.0f, 0);
        // The forward path draws the surface's fixed-function material: lit
        // by the scene's lights, with the colour map.
        objects->find(id)->node->getMaterial(0).Lighting = true;
    }
    CVeLights* lights = veLights();
    for (int i = 0; i < kLights; ++i) {
        const int id = i + 1;
        lights->MakeLight(id);
        lights->SetPointLight(id, float(i % 10) * 3.0f - 13.5f, float(i / 10) * 3.0f - 6.0f, 22.0f);
        lights->SetLightRange(id, 6.0f);
        lights->ColorLight(id, 0x404040u | (0x3Fu << ((i % 3) * 8)));
    }
    rigPlaceCamera({0, 0, 0}, {0, 0, 25});
    return true;
}

void showLights(int count)
{
    CVeLights* lights = veLights();
    for (int i = 0; i < kLights; ++i)
        lights->find(i + 1)->node->setVisible(i < count);
}

// Irrlicht's forward path: the plain scene-graph draw, presented.
void forwardFrame()
{
    irr::video::IVideoDriver* driver = veDriver();
    driver->beginScene(true, true, irr::video::SColor(veBackdropColour()));
    veSceneManager()->drawAll();
    driver->endScene();
}

void BM_LightPrePassAgainstForward(benchmark::State& state)
{
    if (!setUpScene()) {
        state.SkipWithError("no display (run under xvfb-run -a) or the scene could not be made");
        return;
    }
    double lpp = 0, forward = 0, lppCpu = 0, forwardCpu = 0;
    bool lppFirst = true; // alternate so neither pays for the other's leftovers
    for (auto _ : state) {
        deviceRun();
        for (int k = 0; k < 2; ++k) {
            const bool doLpp = (k == 0) == lppFirst;
            showLights(doLpp ? kLights : kForwardLights);
            const double c0 = benchProcessCpuSeconds();
            const double t0 = benchWallSeconds();
            if (doLpp)
                Sync();
            else
                forwardFrame();
            const double t1 = benchWallSeconds();
            (doLpp ? lpp : forward) += t1 - t0;
            (doLpp ? lppCpu : forwardCpu) += benchProcessCpuSeconds() - c0;
        }
        lppFirst = !lppFirst;
    }
    const double n = double(state.iterations());
    state.counters["lpp_ms"] = 1000.0 * lpp / n;
    state.counters["forward_ms"] = 1000.0 * forward / n;
    state.counters["lpp_over_forward"] = forward > 0 ? lpp / forward : 0;
    state.counters["lpp_cpu_ms"] = 1000.0 * lppCpu / n;
    state.counters["forward_cpu_ms"] = 1000.0 * forwardCpu / n;
    state.counters["cpu_ratio"] = forwardCpu > 0 ? lppCpu / forwardCpu : 0;
    state.counters["points_lit"] = veLppFrameStats().points;

    // Pass shares, from frames that wait for the GL after each pass.
    showLights(kLights);
    veLppSetPassTiming(true);
    double passes[5] = {}, passesCpu[5] = {};
    constexpr int kTimed = 10;
    for (int i = 0; i < kTimed; ++i) {
        deviceRun();
        Sync();
        for (int p = 0; p < 5; ++p)
        {
            passes[p] += veLppFrameStats().passSeconds[p];
            passesCpu[p] += veLppFrameStats().passCpuSeconds[p];
        }
    }
    veLppSetPassTiming(false);
    double total = 0, totalCpu = 0;
    for (int p = 0; p < 5; ++p) {
        total += passes[p];
        totalCpu += passesCpu[p];
    }
    static const char* const names[5] = {"depth", "light", "colour", "transparent", "final"};
    for (int p = 0; p < 5; ++p) {
        state.counters[std::string("share_") + names[p]] = total > 0 ? passes[p] / total : 0;
        state.counters[std::string("cpu_share_") + names[p]] = totalCpu > 0 ? passesCpu[p] / totalCpu : 0;
    }
    rigStopEngine();
}

BENCHMARK(BM_LightPrePassAgainstForward)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
