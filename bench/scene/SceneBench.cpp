// Scene file speed: opening a large scene against copying its bytes, and one
// frame of scene queries against the 60 Hz frame budget and against a plain
// interpolation of the same number of values from an array.

#include "bench/support/BenchClock.h"
#include "scene/SceneQueries.h"
#include "scene/SceneReader.h"
#include "scene/SceneWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Channels in the runs and sample blocks an exporter writes: moving stretches
// as VDAT, held stretches as VRUN.
void channel(CVeSceneWriter& w, const std::string& name, int frames, float seed, bool held)
{
    // CHAN and VALS stay open until the two closes at the end, whichever branch runs, so the
    // writer returns to the caller's group with the same nesting it had.
    w.open(veChunkId("CHAN"));
    w.string(veChunkId("NAME"), name);
    w.type(2);
    w.open(veChunkId("VALS"));
    if (held) {
        // A held channel is a single run, so its cost in the file does not grow with the frame
        // count the way sample blocks do.
        w.vrun(frames, seed);
    } else {
        std::vector<float> block;
        // Steps through cycles of up to 90 samples and then up to 30 held frames, both cut to what
        // remains. With 10,000 frames, 83 cycles cover 9,960; the last block takes the remaining
        // 40 and no run follows, so the lengths add up to exactly frames.
        for (int f = 0; f < frames;) {
            const int moving = std::min(90, frames - f);
            block.resize(size_t(moving));
            // The phase uses the absolute frame f + k, so the curve moves on during a hold: frames
            // 90 to 119 repeat the value of frame 89, and frame 120 jumps to sin(seed + 1.20).
            for (int k = 0; k < moving; ++k)
                block[size_t(k)] = std::sin(seed + 0.01f * float(f + k));
            w.vdat(block);
            f += moving;
            if (f < frames) {
                const int still = std::min(30, frames - f);
                w.vrun(still, block.back());
                f += still;
            }
        }
    }
    w.close();
    w.close();
}

// Builds the scene in memory by nesting chunks, so each open needs its close before the next
// sibling starts. An object gets 19 channels: 9 of motion, 2 of morphs and 4 for each of its 2
// surfaces. BM_FrameOf500Objects repeats that sum for its baseline, so a channel added or removed
// here must be counted there too.
std::vector<unsigned char> makeScene(int objects, int frames)
{
    static const char* const motion[9] = {"Position.X", "Position.Y", "Position.Z", "Rotation.H", "Rotation.P",
                                          "Rotation.B", "Scale.X",    "Scale.Y",    "Scale.Z"};
    CVeSceneWriter w;
    w.open(veChunkId("SCEN"));
    w.string(veChunkId("NAME"), "bench.lws");
    w.open(veChunkId("PRPS"));
    w.propInt("frameStart", 0);
    // The last frame is inclusive: 2,000 samples run from frame 0 to 1999.
    w.propInt("frameEnd", frames - 1);
    w.propFloat("framesPerSecond", 30.0f);
    w.close();
    w.close();
    w.open(veChunkId("PROC"));
    w.open(veChunkId("IMFL"));
    w.string(veChunkId("NAME"), "VornRenderSettings");
    w.open(veChunkId("PRPS"));
    w.propInt("CH_STREAK_ENABLE", 1);
    w.propInt("CH_BLOOM_ENABLE", 1);
    w.close();
    w.close();
    w.close();
    // The cameras get a name and nothing else; no channel group further down drives them.
    for (int k = 0; k < 4; ++k) {
        w.open(veChunkId("CAME"));
        w.string(veChunkId("NAME"), "Camera" + std::to_string(k));
        w.close();
    }
    for (int i = 0; i < objects; ++i) {
        const std::string name = "Item" + std::to_string(i);
        w.open(veChunkId("OBJE"));
        w.string(veChunkId("NAME"), name);
        w.string(veChunkId("FNAM"), name + ".lwo");
        w.open(veChunkId("PRPS"));
        w.propInt("numPoints", 100);
        w.propInt("numPolygons", 50);
        w.close();
        w.open(veChunkId("MMIX"));
        w.open(veChunkId("PRPS"));
        // Names four morph channels by path, Expr.m0 to Expr.m3. The channel groups below supply
        // m0 and m1; m2 and m3 have no channel.
        for (int m = 0; m < 4; ++m)
            w.propString("m" + std::to_string(m), "Expr.m" + std::to_string(m));
        w.close();
        w.close();
        w.close();
        // Carries the same name and file name as the OBJE chunk just closed, and its surface names
        // S0 and S1 recur in the Surfaces group.
        w.open(veChunkId("SOBJ"));
        w.string(veChunkId("NAME"), name);
        w.string(veChunkId("FNAM"), name + ".lwo");
        for (int s = 0; s < 2; ++s) {
            w.open(veChunkId("SURF"));
            w.string(veChunkId("NAME"), "S" + std::to_string(s));
            w.open(veChunkId("PRPS"));
            w.propVec("BaseColor", 0.5f, 0.5f, 0.5f);
            w.propFloat("Diffuse", 1.0f);
            w.propFloat("Transparency", 0.0f);
            w.close();
            w.open(veChunkId("SSHA"));
            w.open(veChunkId("PRPS"));
            w.propString("filename", "surface.hlsl");
            w.close();
            w.open(veChunkId("SHAD"));
            w.open(veChunkId("PRPS"));
            w.propFloat("Wet", 0.5f);
            w.propVec("Tint", 1, 1, 1);
            w.close();
            w.close();
            w.close();
            w.close();
        }
        w.close();
    }
    for (int i = 0; i < objects; ++i) {
        const std::string name = "Item" + std::to_string(i);
        w.open(veChunkId("CGRP"));
        w.string(veChunkId("NAME"), "Vorn.World:" + name);
        // Position and rotation (k below 6) move and the three scale channels are held. The seed i
        // * 9 + k differs for each object and channel, so no two moving curves here start at the
        // same phase.
        for (int k = 0; k < 9; ++k)
            channel(w, motion[k], frames, float(i * 9 + k), k >= 6);
        w.close();
        w.open(veChunkId("CGRP"));
        w.string(veChunkId("NAME"), name);
        // The nesting item, Expr, m0 spells out the path that the object's morph property gives as
        // Expr.m0; renaming one side breaks the match.
        w.open(veChunkId("CGRP"));
        w.string(veChunkId("NAME"), "Expr");
        channel(w, "m0", frames, float(i), false);
        channel(w, "m1", frames, 0.0f, true);
        w.close();
        w.close();
    }
    // Surface channels hang under Surfaces, then the item, then the surface, two moving and two
    // held for each surface.
    w.open(veChunkId("CGRP"));
    w.string(veChunkId("NAME"), "Surfaces");
    for (int i = 0; i < objects; ++i) {
        w.open(veChunkId("CGRP"));
        w.string(veChunkId("NAME"), "Item" + std::to_string(i));
        for (int s = 0; s < 2; ++s) {
            w.open(veChunkId("CGRP"));
            w.string(veChunkId("NAME"), "S" + std::to_string(s));
            channel(w, "Color.R", frames, 1.0f, false);
            channel(w, "Color.G", frames, 2.0f, true);
            channel(w, "Color.B", frames, 3.0f, true);
            channel(w, "Diffuse", frames, 4.0f, false);
            w.close();
        }
        w.close();
    }
    w.close();
    std::vector<unsigned char> bytes;
    // A writer that cannot finish ends the process, so no timing is ever taken on a partial scene.
    if (!w.finish(bytes))
        std::abort();
    return bytes;
}

const std::vector<unsigned char>& largeScene()
{
    // Built on the first call and kept until exit, since the library may enter a benchmark
    // function several times while it settles the iteration count.
    static const std::vector<unsigned char> bytes = makeScene(300, 10000);
    return bytes;
}

// What one frame of a shown scene asks: every animated value at one time.
double frameQueries(const SVeScene& s, double t)
{
    // Kept between calls, so this function must not run on two threads at once.
    static SVeSurfaceValues surfaces[8];
    SVeMorphWeight weights[60];
    SVeShaderParamValue params[VE_SHADER_PARAMS_MAX];
    // Folding the answers into one returned sum gives the calls a visible use; the number itself
    // means nothing.
    double sum = 0;
    const int camera = settingsCurrentCamera(s, t);
    sum += camera + cameraFieldOfView(s, camera, t).horizontal + cameraDepthOfField(s, camera, t).focalDistance;
    sum += cameraStereo(s, camera, t).eyeSeparation + cameraTransform(s, camera, VE_TRANSFORM_POSITION, t).v[0];
    sum += processingGlowIntensity(s, t) + processingGlowRadius(s, t) + processingStreakValues(s, t).compose;
    sum += processingBloomValues(s, t).compose + processingDofValues(s, t).radiusScale;
    sum += processingSsaoValues(s, t).outputMultiplier + processingShadowEpsilon(s, t);
    sum += processingReflectionValues(s, t).fuzziness + lightAmbient(s, t).v[0];
    for (int k = 0; k < processingPostFilterCount(s); ++k)
        if (processingPostFilterActive(s, k, t))
            sum += processingPostFilter(s, k, t, nullptr, params);
    for (int i = 0; i < lightCount(s); ++i) {
        sum += lightTransform(s, i, VE_TRANSFORM_POSITION, t).v[0] + lightTransform(s, i, 25, t).v[1];
        sum += lightColor(s, i, t).v[0] + lightIntensity(s, i, t) + lightConeAngles(s, i, t).cone + lightRange(s, i, t);
    }
    for (int i = 0; i < objectCount(s); ++i) {
        sum += objectTransform(s, i, VE_TRANSFORM_POSITION, t).v[0];
        sum += objectTransform(s, i, VE_TRANSFORM_ROTATION_ENGINE, t).v[1];
        sum += objectTransform(s, i, VE_TRANSFORM_SCALE, t).v[2];
        sum += objectMorphWeights(s, i, t, weights, 60);
        // The 8 passed here and the 60 above are the array sizes; change each together with its
        // array. The bench scenes have two surfaces an object.
        const int n = objectSurfaces(s, i, t, surfaces, 8);
        for (int k = 0; k < n; ++k)
            sum += surfaces[k].slots[0].value[0] + surfaces[k].paramCount;
    }
    return sum;
}

void BM_OpenLargeSceneVersusCopy(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = largeScene();
    double copySeconds = 0, openSeconds = 0;
    for (auto _ : state) {
        // Processor time of this thread, so waiting for a busy machine is not counted.
        const double t0 = benchThreadCpuSeconds();
        {
            std::vector<unsigned char> copy(bytes);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        // Read after the inner scope closes, so freeing the copy counts as part of copying, just
        // as freeing the scene counts as part of opening.
        const double t1 = benchThreadCpuSeconds();
        {
            // The opener is handed its own copy of the bytes, made inside the timed span. A ratio
            // of 3 therefore means roughly one copy plus two copies' worth of opening.
            auto scene = openSceneFromMemory(std::vector<unsigned char>(bytes), "bench.vorn");
            if (!scene)
                state.SkipWithError("the bench scene does not open");
            benchmark::DoNotOptimize(scene.get());
        }
        const double t2 = benchThreadCpuSeconds();
        copySeconds += (t1 - t0);
        openSeconds += (t2 - t1);
    }
    const double n = double(state.iterations());
    state.counters["bytes_MB"] = double(bytes.size()) / 1e6;
    state.counters["copy_ms"] = copySeconds / n * 1e3;
    state.counters["open_ms"] = openSeconds / n * 1e3;
    state.counters["open_per_copy"] = openSeconds / copySeconds;  // goal: 3 or less
}
BENCHMARK(BM_OpenLargeSceneVersusCopy)->Unit(benchmark::kMillisecond);

void BM_FrameOf500Objects(benchmark::State& state)
{
    static const std::unique_ptr<SVeScene> scene = openSceneFromMemory(makeScene(500, 2000), "frame.vorn");
    if (!scene) {
        state.SkipWithError("the bench scene does not open");
        return;
    }
    // Baseline: the same number of channel values, interpolated from a plain array.
    const size_t values = 500 * (9 + 2 + 2 * 4);
    // 500 objects times 19 channels is 9,500 values, each with 2,000 consecutive samples: 19
    // million floats.
    std::vector<float> plain(values * 2000);
    for (size_t k = 0; k < plain.size(); ++k)
        plain[k] = float(k % 977);
    double querySeconds = 0, plainSeconds = 0;
    double t = 0;
    for (auto _ : state) {
        // Time is in milliseconds and advances one 60 Hz frame, which is half a scene frame at 30
        // a second. Wrapping past 60,000 keeps the frame at 1800 or below, so reading sample f0 +
        // 1 stays inside the 2,000.
        t += 16.6667;
        if (t > 60000)
            t = 0;
        const double t0 = benchThreadCpuSeconds();
        benchmark::DoNotOptimize(frameQueries(*scene, t));
        const double t1 = benchThreadCpuSeconds();
        // 0.03 scene frames pass in a millisecond. On the third iteration t is about 50, f about
        // 1.5, so f0 is 1 and w about 0.5: halfway between samples 1 and 2.
        const double f = t * 0.03;
        const size_t f0 = size_t(f);
        const float w = float(f - double(f0));
        float sum = 0;
        for (size_t v = 0; v < values; ++v)
            sum += plain[v * 2000 + f0] * (1 - w) + plain[v * 2000 + f0 + 1] * w;
        benchmark::DoNotOptimize(sum);
        const double t2 = benchThreadCpuSeconds();
        querySeconds += (t1 - t0);
        plainSeconds += (t2 - t1);
    }
    const double n = double(state.iterations());
    state.counters["frame_us"] = querySeconds / n * 1e6;
    state.counters["plain_us"] = plainSeconds / n * 1e6;
    state.counters["per_plain"] = querySeconds / plainSeconds;
    state.counters["of_60Hz_frame"] = querySeconds / n / (1.0 / 60.0);  // goal: under 0.05
}
BENCHMARK(BM_FrameOf500Objects)->Unit(benchmark::kMicrosecond);

} // namespace
