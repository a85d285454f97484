// Live update goal: from the end of a write of the scene file to the first
// presented frame that shows the new scene, under 100 ms for a 100-object
// scene in which one surface colour changed.
//
// The viewer runs on the scene as the program does (watching the file,
// paused), stepping frame after frame. Each iteration rewrites the file with
// object 57's colour toggled and steps until the update has been applied and
// that frame presented. Reported: latency_ms, latency_over_goal (goal 1.0 or
// less), latency_over_frame (the latency in plain frames of the same viewer
// measured in the same run), and what the partial update kept and reloaded.
// Needs a display: run under xvfb-run -a.

#include "bench/support/BenchClock.h"
#include "engine/Engine.h"
#include "scene/SceneInstances.h"
#include "scene/SceneText.h"
#include "scene/SceneViewer.h"
#include "tests/support/EngineRig.h"
#include "tests/support/RigHooks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Milliseconds since `start`, a time read from benchWallSeconds().
double msSince(double start)
{
    return 1000.0 * (benchWallSeconds() - start);
}

std::string sceneText(float red57)
{
    std::string s = "FORM VORN\nSCEN { PRPS { PROP int \"frameEnd\" 300 PROP float \"framesPerSecond\" 30 } "
                    "CHAN { NAME \"renderCamera\" TYPE 2 VALS { VRUN 301 0 } } }\n"
                    "CAME { NAME \"Cam\" }\nCGRP { NAME \"Vorn.World:Cam\" "
                    "CHAN { NAME \"Position.Y\" TYPE 2 VALS { VRUN 301 12 } } "
                    "CHAN { NAME \"Position.Z\" TYPE 2 VALS { VRUN 301 -30 } } "
                    "CHAN { NAME \"Rotation.P\" TYPE 2 VALS { VRUN 301 0.4 } } }\n"
                    "LIGH { NAME \"Sun\" PRPS { PROP vec \"rawColor\" 1 1 1 PROP float \"intensity\" 1 } }\n";
    for (int i = 0; i < 100; ++i) {
        const std::string name = "O" + std::to_string(i);
        char colour[64];
        std::snprintf(colour, sizeof colour, "%g 0.5 0.5", i == 57 ? double(red57) : 0.8);
        s += "OBJE { NAME \"" + name + "\" FNAM \"cube.lwo\" PRPS { PROP int \"numPoints\" 24 PROP int \"numPolygons\" 12 } }\n";
        s += "SOBJ { NAME \"" + name + "\" FNAM \"cube.lwo\" SURF { NAME \"S\" PRPS { PROP vec \"BaseColor\" " +
             std::string(colour) + " PROP float \"Diffuse\" 1 } } }\n";
        s += "CGRP { NAME \"Vorn.World:" + name + "\" CHAN { NAME \"Position.X\" TYPE 2 VALS { VRUN 301 " +
             std::to_string((i % 10) * 3 - 13.5) + " } } CHAN { NAME \"Position.Z\" TYPE 2 VALS { VRUN 301 " +
             std::to_string((i / 10) * 3) + " } } }\n";
    }
    return s;
}

bool writeScene(const std::string& path, float red57)
{
    std::vector<unsigned char> bytes;
    std::string error;
    if (!buildSceneText(sceneText(red57), bytes, error))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

void BM_LiveUpdateToScreen(benchmark::State& state)
{
    const fs::path dir = rigDataFolder("bench_live_update");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(std::string(VE_SOURCE_DIR) + "/tests/mesh/data/cube.x", dir / "cube.layer1.x");
    fs::copy_file(std::string(VE_SOURCE_DIR) + "/tests/mesh/data/checker.png", dir / "checker.png");
    rigCopyUberShader(dir.string());
    const std::string path = (dir / "live.vorn").string();
    SVeRigSetup setup;
    setup.folder = dir.string();
    setup.width = 640;
    setup.height = 480;
    if (!writeScene(path, 0.8f) || rigStartEngine(rigSceneViewerHooks(), setup) != 0) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    {
        SVeViewerOptions options;
        options.flags = VE_VIEW_SYNCUPDATE | VE_VIEW_PAUSED | VE_VIEW_NOIDLEINACTIVE;
        CVeSceneViewer viewer(options);
        if (viewer.start(path) != 0) {
            state.SkipWithError("the viewer did not start");
            return;
        }
        // A plain frame of this viewer, for scale.
        for (int i = 0; i < 20; ++i)
            viewer.step();
        const double f0 = benchWallSeconds();
        for (int i = 0; i < 100; ++i)
            viewer.step();
        const double frameMs = msSince(f0) / 100;

        double total = 0, worst = 0;
        int kept = 0, reloaded = 0, n = 0;
        float red = 0.8f;
        for (auto _ : state) {
            red = red > 0.5f ? 0.2f : 0.8f;
            const int before = viewer.updates();
            writeScene(path, red);
            const double written = benchWallSeconds();
            while (viewer.updates() == before && msSince(written) < 5000)
                viewer.step(); // the step that applies the update also presents it
            const double latency = msSince(written);
            total += latency;
            worst = std::max(worst, latency);
            kept += lastSceneUpdateReport().objectsKept;
            reloaded += lastSceneUpdateReport().objectsReloaded;
            ++n;
            for (int i = 0; i < 5; ++i)
                viewer.step();
        }
        const double mean = total / std::max(n, 1);
        state.counters["latency_ms"] = mean;
        state.counters["worst_ms"] = worst;
        state.counters["latency_over_goal"] = mean / 100.0;
        state.counters["frame_ms"] = frameMs;
        state.counters["latency_over_frame"] = mean / frameMs;
        state.counters["objects_kept"] = double(kept) / std::max(n, 1);
        state.counters["objects_reloaded"] = double(reloaded) / std::max(n, 1);
        viewer.finish();
    }
    rigStopEngine();
    fs::remove_all(dir);
}
BENCHMARK(BM_LiveUpdateToScreen)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
