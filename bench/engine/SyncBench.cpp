// Frame cycle goal: Sync adds nothing measurable to the frame it wraps.
// Each iteration draws one frame through Sync and one through the bare
// driver calls (begin, scene, GUI, end) on the same scene, and reports
// sync_over_raw = Sync time / bare time (goal: at most 1.02). The cost of a
// screenshot frame is reported beside it as capture_over_sync.
// Needs a display: run under xvfb-run -a.

#include "bench/support/BenchClock.h"
#include "engine/Engine.h"
#include "engine/FrameCapture.h"

#include <IGUIEnvironment.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <benchmark/benchmark.h>

namespace {

bool setUpScene()
{
    SetupParams p;
    p.vsync = 0;
    p.lightPrePass = 0;
    p.antialias = 0;
    if (::Setup(p) != 0)
        return false;
    using namespace irr;
    for (int i = 0; i < 64; ++i) {
        scene::IMeshSceneNode* cube = veSceneManager()->addCubeSceneNode(
            2.0f, nullptr, -1, core::vector3df(float(i % 8) * 3 - 12, float(i / 8) * 3 - 12, 40));
        cube->setMaterialFlag(video::EMF_LIGHTING, false);
    }
    return true;
}

void rawFrame()
{
    irr::video::IVideoDriver* driver = veDriver();
    driver->beginScene(true, true, irr::video::SColor(veBackdropColour()));
    veSceneManager()->drawAll();
    veDevice()->getGUIEnvironment()->drawAll();
    driver->endScene();
}

void BM_SyncAgainstBareFrame(benchmark::State& state)
{
    if (!setUpScene()) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    double raw = 0, sync = 0, capture = 0;
    SVeFrameCapture frame;
    bool rawFirst = true; // alternate so neither pays for the other's leftovers
    for (auto _ : state) {
        deviceRun();
        double t0 = benchWallSeconds();
        if (rawFirst)
            rawFrame();
        else
            Sync();
        double t1 = benchWallSeconds();
        if (rawFirst)
            Sync();
        else
            rawFrame();
        double t2 = benchWallSeconds();
        veCaptureFrame(frame);
        double t3 = benchWallSeconds();
        raw += (rawFirst ? t1 : t2) - (rawFirst ? t0 : t1);
        sync += (rawFirst ? t2 : t1) - (rawFirst ? t1 : t0);
        capture += t3 - t2;
        rawFirst = !rawFirst;
    }
    state.counters["sync_over_raw"] = sync / raw;
    state.counters["capture_over_sync"] = capture / sync;
    state.counters["sync_ms"] = 1000.0 * sync / double(state.iterations());
    Term();
}

} // namespace

BENCHMARK(BM_SyncAgainstBareFrame)->Iterations(600)->Unit(benchmark::kMillisecond);
