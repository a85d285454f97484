// Mesh speed, each against Irrlicht in the same run:
//  - loading a large skinned text .x with the engine's reader against
//    Irrlicht's own .x loader (goal: at least twice as fast), in one process
//    taking turns, and each in a process of its own;
//  - one frame of a 20,000-vertex mesh with 40 joints: morph blend of 4
//    morphs plus processor skinning against Irrlicht's animateMesh + skinMesh
//    of the same mesh without morphs (goal: at least twice as fast).

#include "base/Reporter.h"
#include "bench/support/BenchClock.h"
#include "mesh/CVeMorphMesh.h"
#include "mesh/CVeXMeshLoader.h"
#include "services/ThreadPoolMgr.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace irr;

namespace {

constexpr int kJoints = 40;

void quiet(const char*, void*) {}

// A grid of rows x columns vertices bent by a chain of 40 bones, four
// influences a vertex, with normals by their own indices, coordinates and
// a 30-frame animation, as a text .x file.
std::string skinnedGrid(int rows, int columns)
{
    std::string x = "xof 0303txt 0032\n";
    char line[256];
    auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        x += line;
    };
    x += "Frame Root {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n";
    for (int b = 0; b < kJoints; ++b)
        add("Frame Bone%d {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,%f,0,1;; }\n", b, b ? 1.0 : 0.0);
    for (int b = 0; b < kJoints; ++b)
        x += "}\n";
    const int nv = rows * columns;
    const float height = float(kJoints);
    add("Mesh grid {\n %d;\n", nv);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            add("%f;%f;%f;%s\n", float(c) / float(columns) - 0.5f, height * float(r) / float(rows), 0.0f,
                r == rows - 1 && c == columns - 1 ? ";" : ",");
    const int faces = (rows - 1) * (columns - 1) * 2;
    std::string faceList;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            std::snprintf(line, sizeof line, "3;%d,%d,%d;,\n3;%d,%d,%d;,\n", a, d, e, a, e, b);
            faceList += line;
        }
    faceList[faceList.size() - 2] = ';';
    add(" %d;\n", faces);
    x += faceList;
    add(" MeshNormals {\n %d;\n", nv);
    for (int v = 0; v < nv; ++v)
        add("0;0;-1;%s\n", v == nv - 1 ? ";" : ",");
    add(" %d;\n", faces);
    x += faceList;
    x += " }\n";
    add(" MeshTextureCoords {\n %d;\n", nv);
    for (int v = 0; v < nv; ++v)
        add("%f;%f;%s\n", float(v % columns) / float(columns), float(v / columns) / float(rows), v == nv - 1 ? ";" : ",");
    x += " }\n MeshMaterialList { 1; 1; 0;; Material { 0.8;0.8;0.8;1;; 10; 1;1;1;; 0;0;0;; } }\n";
    // Four bones a vertex: the row's bone and the three above it.
    const float share[4] = {0.4f, 0.3f, 0.2f, 0.1f};
    for (int b = 0; b < kJoints; ++b) {
        std::vector<int> vertices;
        std::vector<float> weights;
        for (int r = 0; r < rows; ++r) {
            const int own = r * kJoints / rows;
            for (int k = 0; k < 4; ++k)
                if ((own + k) % kJoints == b)
                    for (int c = 0; c < columns; ++c) {
                        vertices.push_back(r * columns + c);
                        weights.push_back(share[k]);
                    }
        }
        add(" SkinWeights {\n \"Bone%d\";\n %d;\n", b, int(vertices.size()));
        for (size_t i = 0; i < vertices.size(); ++i)
            add("%d%s", vertices[i], i + 1 == vertices.size() ? ";\n" : ",\n");
        for (size_t i = 0; i < weights.size(); ++i)
            add("%f%s", weights[i], i + 1 == weights.size() ? ";\n" : ",\n");
        add(" 1,0,0,0,0,1,0,0,0,0,1,0,0,%f,0,1;;\n }\n", -double(b));
    }
    x += "}\n}\n";
    x += "AnimationSet bend {\n";
    for (int b = 0; b < kJoints; ++b) {
        add(" Animation { { Bone%d }\n  AnimationKey { 0; 2;\n", b);
        for (int t : {0, 30}) {
            const float angle = t ? 0.02f : 0.0f;
            add("  %d;4;%f,0,0,%f;;%s\n", t, std::cos(angle / 2), std::sin(angle / 2), t ? ";" : ",");
        }
        x += "  }\n }\n";
    }
    x += "}\n";
    return x;
}

// An .xmorph file of four morphs, each moving every fifth vertex from its
// own start.
std::string fourMorphs(uint32_t vertices)
{
    std::string form = "XMOR";
    auto be32 = [](std::string& out, uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto chunk = [&](std::string& out, const char* id, const std::string& payload) {
        out += std::string(id, 4);
        be32(out, uint32_t(payload.size()));
        out += payload;
    };
    be32(form, 4);
    be32(form, vertices);
    for (uint32_t m = 0; m < 4; ++m) {
        std::vector<uint32_t> indices;
        for (uint32_t v = m; v < vertices; v += 5)
            indices.push_back(v);
        std::string map;
        be32(map, uint32_t(indices.size()));
        for (uint32_t i : indices)
            be32(map, i);
        const float offset = 0.01f * float(m + 1);
        uint32_t bits;
        std::memcpy(&bits, &offset, 4);
        for (size_t i = 0; i < indices.size() * 6; ++i)
            be32(map, i % 3 == 0 ? bits : 0);
        std::string vmor;
        chunk(vmor, "NAME", std::string("Group.M") + char('0' + m) + std::string(2, '\0'));
        chunk(vmor, "MMAP", map);
        chunk(form, "VMOR", vmor);
    }
    std::string file;
    chunk(file, "FORM", form);
    return file;
}

struct Device {
    Device()
    {
        setReporterSink(quiet, nullptr);
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_NULL;
        p.LoggingLevel = ELL_NONE;
        device = createDeviceEx(p);
        smgr = device->getSceneManager();
        ours = veXMeshLoader(smgr);
        // as in the engine, whose job pool reads large files in
        if (pool.start(2))
            ours->setJobPool(&pool);
        for (u32 i = 0; i < smgr->getMeshLoaderCount(); ++i) {
            scene::IMeshLoader* l = smgr->getMeshLoader(i);
            if (l->isALoadableFileExtension("a.x") && l != ours)
                irrlicht = l;
        }
    }
    ~Device()
    {
        device->drop();
        pool.stop();
    }
    scene::IAnimatedMesh* load(scene::IMeshLoader* loader, const std::string& text)
    {
        io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(const_cast<char*>(text.data()), s32(text.size()), "bench.x");
        scene::IAnimatedMesh* mesh = loader->createMesh(file);
        file->drop();
        return mesh;
    }
    IrrlichtDevice* device;
    scene::ISceneManager* smgr;
    CVeXMeshLoader* ours;
    scene::IMeshLoader* irrlicht = nullptr;
    CThreadPoolMgr pool;
};

void BM_LoadLargeSkinnedText(benchmark::State& state)
{
    Device d;
    const std::string text = skinnedGrid(200, 200);
    if (const char* dump = std::getenv("VORN_BENCH_DUMP"))
        std::ofstream(dump, std::ios::binary) << text;
    double oursSeconds = 0, irrlichtSeconds = 0;
    // The reader reads long lists with a helper thread, whose time this
    // thread's clock leaves out: wall time (on a quiet machine) is the figure
    // a user waits for, and the one to compare.
    double oursWall = 0, irrlichtWall = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Turn about: the loader that goes second finds the blocks the first
        // one freed already mapped, which makes a large difference here.
        scene::IAnimatedMesh* a = nullptr;
        scene::IAnimatedMesh* b = nullptr;
        for (int turn = 0; turn < 2; ++turn) {
            const bool ours = (turn == 0) == oursFirst;
            const double t0 = benchThreadCpuSeconds();
            const double w0 = benchWallSeconds();
            (ours ? a : b) = d.load(ours ? d.ours : d.irrlicht, text);
            (ours ? oursWall : irrlichtWall) += benchWallSeconds() - w0;
            (ours ? oursSeconds : irrlichtSeconds) += benchThreadCpuSeconds() - t0;
        }
        oursFirst = !oursFirst;
        if (!a || !b || a->getMeshBuffer(0)->getVertexCount() != b->getMeshBuffer(0)->getVertexCount())
            state.SkipWithError("the loaders disagree");
        if (a)
            a->drop();
        if (b)
            b->drop();
    }
    const double n = double(state.iterations());
    state.counters["file_MB"] = double(text.size()) / 1e6;
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["irrlicht_ms"] = irrlichtSeconds / n * 1e3;
    state.counters["irrlicht_per_ours"] = irrlichtSeconds / oursSeconds;
    state.counters["ours_wall_ms"] = oursWall / n * 1e3;
    state.counters["irrlicht_wall_ms"] = irrlichtWall / n * 1e3;
    state.counters["irrlicht_per_ours_wall"] = irrlichtWall / oursWall; // goal: 2 or more
}
BENCHMARK(BM_LoadLargeSkinnedText)->Unit(benchmark::kMillisecond);

// The same loads, each loader in a process of its own (forked, five loads,
// the quickest by wall time counts): in one process the loader that runs second reuses
// the pages the first one freed, and that alone moves the ratio above.
double quickestLoadInChild(Device& d, scene::IMeshLoader* loader, const std::string& text)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // the parent's workers are not in this process: a pool of its own
        CThreadPoolMgr pool;
        d.ours->setJobPool(pool.start(2) ? &pool : nullptr);
        double best = 1e30;
        for (int i = 0; i < 5; ++i) {
            const double t0 = benchWallSeconds();
            scene::IAnimatedMesh* mesh = d.load(loader, text);
            best = std::min(best, benchWallSeconds() - t0);
            if (!mesh)
                best = -1;
            else
                mesh->drop();
        }
        const ssize_t written = write(fds[1], &best, sizeof best);
        _exit(written == sizeof best ? 0 : 1);
    }
    close(fds[1]);
    double best = -1;
    if (child < 0 || read(fds[0], &best, sizeof best) != sizeof best)
        best = -1;
    close(fds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return best;
}

void BM_LoadLargeSkinnedTextApart(benchmark::State& state)
{
    Device d;
    const std::string text = skinnedGrid(200, 200);
    double oursSeconds = 0, irrlichtSeconds = 0;
    for (auto _ : state) {
        const double ours = quickestLoadInChild(d, d.ours, text);
        const double irrlicht = quickestLoadInChild(d, d.irrlicht, text);
        if (ours <= 0 || irrlicht <= 0)
            state.SkipWithError("a load failed");
        oursSeconds += ours;
        irrlichtSeconds += irrlicht;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["irrlicht_ms"] = irrlichtSeconds / n * 1e3;
    state.counters["irrlicht_per_ours"] = irrlichtSeconds / oursSeconds;
}
BENCHMARK(BM_LoadLargeSkinnedTextApart)->Unit(benchmark::kMillisecond)->Iterations(3);

// arg 0: 20,000 vertices on this thread (CPU time); arg 1: 80,000 vertices in
// parts on a two-worker pool (wall time, as the workers' time is not this
// thread's).
void BM_MorphAndSkinFrame(benchmark::State& state)
{
    Device d;
    // 20,000 vertices; the pooled run uses 80,000, as smaller meshes stay on one thread
    const bool pooled = state.range(0) == 1;
    const std::string text = pooled ? skinnedGrid(200, 400) : skinnedGrid(100, 200);
    const std::filesystem::path morphPath = std::filesystem::temp_directory_path() / "vorn_bench.xmorph";
    std::ofstream(morphPath, std::ios::binary) << fourMorphs(pooled ? 80000 : 20000);
    auto* ourMesh = dynamic_cast<scene::ISkinnedMesh*>(d.load(d.ours, text));
    auto* irrlichtMesh = dynamic_cast<scene::ISkinnedMesh*>(d.load(d.ours, text));
    auto* morph = new CVeMorphMesh;
    if (!ourMesh || !irrlichtMesh ||
        !morph->setSkinnedMeshMorphMap(ourMesh, d.ours->originalIndices(ourMesh), morphPath.string().c_str())) {
        state.SkipWithError("set-up failed");
        return;
    }
    CThreadPoolMgr pool;
    if (pooled && pool.start(2))
        morph->setJobPool(&pool);
    auto now = pooled ? benchWallSeconds : benchThreadCpuSeconds;
    const int morphs[4] = {1, 2, 3, 4};
    const float weights[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    double oursSeconds = 0, irrlichtSeconds = 0;
    int frame = 0;
    for (auto _ : state) {
        const float f = float(frame++ % 30) + 0.5f;
        const double t0 = now();
        morph->setFrame(f);
        morph->setMorphWeights(4, morphs, weights);
        const double t1 = now();
        irrlichtMesh->animateMesh(f, 1.0f);
        irrlichtMesh->skinMesh();
        const double t2 = now();
        oursSeconds += t1 - t0;
        irrlichtSeconds += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["vertices"] = double(ourMesh->getMeshBuffer(0)->getVertexCount());
    state.counters["ours_us"] = oursSeconds / n * 1e6;
    state.counters["irrlicht_us"] = irrlichtSeconds / n * 1e6;
    state.counters["irrlicht_per_ours"] = irrlichtSeconds / oursSeconds; // goal: 2 or more
    morph->drop();
    ourMesh->drop();
    irrlichtMesh->drop();
    std::filesystem::remove(morphPath);
}
BENCHMARK(BM_MorphAndSkinFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
