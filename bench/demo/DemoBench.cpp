// The example demo on the running engine. Needs a display: run under
// tools/with-xvfb.sh (or xvfb-run -a), from anywhere.
//
// BM_CaptureAgainstPlayback: the same stretch of the demo (the first
// VE_DEMO_BENCH_FRAMES frames, 300 by default) played in real time and
// captured to H.264 through ffmpeg, one after the other in each iteration;
// reports both frame rates and capture_over_playback.
//
// BM_ClockAgainstMusic: plays the whole demo in real time (or the first
// VE_DEMO_DRIFT_SECONDS) and compares the demo clock each frame is drawn at
// with the music's play position when the scene is set to it
// (max_clock_vs_music_ms, goal: within one 60 Hz frame, 16.7 ms) and again
// once the frame has been presented (max/mean_shown_lag_ms: the frame's own
// drawing time, which software GL on a busy machine makes long).

#include "app/EngineLink.h"
#include "bench/support/BenchClock.h"
#include "demo/CVeDemoCapture.h"
#include "demo/CVeDemoEngine.h"
#include "demo/DemoLoader.h"
#include "demo/DemoPlayer.h"
#include "engine/Engine.h"
#include "engine/Music.h"
#include "fs/FileLayer.h"
#include "tests/support/EngineRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const std::string kDemo = std::string(VE_SOURCE_DIR) + "/examples/demo/vorn-demo.demo.ini";

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// The real engine, stopped after a number of frames; it also notes, for the
// clock check, the demo clock of the frame and the music playing.
class MeasuredEngine : public CVeDemoEngine {
public:
    int frameLimit = 0; // 0: no limit
    int frames = 0;
    int playing = -1;
    int sceneClock = -1;
    double worstDriftMs = 0; // clock against music when the frame's clock is taken
    double worstLagMs = 0;   // the same clock against the music once the frame is shown
    double lagSumMs = 0;
    int lagCount = 0;
    const DemoDescription* demo = nullptr;
    bool measure = false;

    void playMusic(int id) override
    {
        CVeDemoEngine::playMusic(id);
        playing = id;
    }
    void setSceneTime(int scene, int ms) override
    {
        bool partScene = false; // extras run on their own window's time
        for (int k = 0; demo && k < demo->partCount; ++k)
            if (demo->parts[k].sceneId == scene) {
                sceneClock = ms + demo->parts[k].clockOffset;
                partScene = true;
            }
        // The clock this frame is drawn at against the music right now.
        if (measure && partScene && playing >= 0) {
            const int p = GetMusicPosition(playing);
            if (p >= 0)
                worstDriftMs = std::max(worstDriftMs, std::fabs(double(p - sceneClock)));
        }
        CVeDemoEngine::setSceneTime(scene, ms);
    }
    void sync() override
    {
        CVeDemoEngine::sync();
        ++frames;
        // The example's music starts with the demo clock at 0.
        if (measure && playing >= 0 && sceneClock >= 0) {
            const int p = GetMusicPosition(playing);
            if (p >= 0) {
                worstLagMs = std::max(worstLagMs, std::fabs(double(p - sceneClock)));
                lagSumMs += std::fabs(double(p - sceneClock));
                ++lagCount;
            }
        }
    }
    uint32_t stopAfterMs = 0; // 0: no limit
    uint32_t startedAt = 0;
    bool run() override
    {
        if (stopAfterMs && Timer() - startedAt >= stopAfterMs)
            return false;
        return CVeDemoEngine::run() && (frameLimit == 0 || frames < frameLimit);
    }
};

struct LoadedDemo {
    std::unique_ptr<DemoDescription> demo = std::make_unique<DemoDescription>();
    bool ok = false;
};

// The program's renderer: the light pre-pass frame with camera effects,
// the ride camera and the 2D queue with its fader.
bool setUp()
{
    if (IsSetup())
        return true;
    appInstallEngineHooks();
    SVeRigSetup setup;
    setup.width = 640;
    setup.height = 480;
    setup.lightPrePass = -1; // as the program leaves it
    return rigStartEngine(setup) == 0;
}

LoadedDemo load(IVeDemoEngine& e)
{
    LoadedDemo d;
    DemoCounters counters;
    d.ok = veDemoLoad(*d.demo, kDemo.c_str(), counters, e) == 0;
    return d;
}

void BM_CaptureAgainstPlayback(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("no display: run under tools/with-xvfb.sh");
        return;
    }
    const int limit = envInt("VE_DEMO_BENCH_FRAMES", 300);
    const std::string out = (std::filesystem::temp_directory_path() / "vorn-bench-demo.mp4").string();
    double playSeconds = 0, captureSeconds = 0;
    long long playFrames = 0, captureFrames = 0;
    for (auto _ : state) {
        {
            MeasuredEngine e;
            LoadedDemo d = load(e);
            if (!d.ok) {
                state.SkipWithError("the example demo does not load");
                return;
            }
            e.frameLimit = limit;
            const double t0 = benchWallSeconds();
            veDemoPlay(*d.demo, e);
            playSeconds += benchWallSeconds() - t0;
            playFrames += e.frames;
            veDemoRelease(*d.demo, e);
        }
        {
            MeasuredEngine e;
            CVeDemoCapture capture(e, out, 60);
            LoadedDemo d = load(capture);
            e.frameLimit = limit;
            const double t0 = benchWallSeconds();
            if (capture.open(640, 480, limit * 1000 / 60) == 0) {
                veDemoPlay(*d.demo, capture);
                capture.finish();
            }
            captureSeconds += benchWallSeconds() - t0;
            captureFrames += capture.framesWritten();
            veDemoRelease(*d.demo, capture);
        }
    }
    std::remove(out.c_str());
    const double playFps = playFrames / playSeconds, captureFps = captureFrames / captureSeconds;
    state.counters["playback_fps"] = playFps;
    state.counters["capture_fps"] = captureFps;
    state.counters["capture_over_playback"] = captureFps / playFps;
}
BENCHMARK(BM_CaptureAgainstPlayback)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ClockAgainstMusic(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("no display: run under tools/with-xvfb.sh");
        return;
    }
    const int seconds = envInt("VE_DEMO_DRIFT_SECONDS", 0);
    for (auto _ : state) {
        MeasuredEngine e;
        LoadedDemo d = load(e);
        if (!d.ok) {
            state.SkipWithError("the example demo does not load");
            return;
        }
        e.demo = d.demo.get();
        e.measure = true;
        e.stopAfterMs = static_cast<uint32_t>(seconds) * 1000;
        e.startedAt = Timer();
        const double t0 = benchWallSeconds();
        veDemoPlay(*d.demo, e);
        state.counters["frames"] = e.frames;
        state.counters["seconds"] = benchWallSeconds() - t0;
        state.counters["max_clock_vs_music_ms"] = e.worstDriftMs;
        state.counters["drift_over_60hz_frame"] = e.worstDriftMs / (1000.0 / 60.0);
        state.counters["max_shown_lag_ms"] = e.worstLagMs;
        state.counters["mean_shown_lag_ms"] = e.lagCount ? e.lagSumMs / e.lagCount : 0.0;
        veDemoRelease(*d.demo, e);
    }
}
BENCHMARK(BM_ClockAgainstMusic)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
