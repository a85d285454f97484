// Packing and reading a demo archive against the standard zip tools on the
// same files, in the same run:
//  - BM_PackVersusZip6: the pack writer against `zip -6` on a fixed 50 MiB
//    set of generated files. Goals: pack_speed_per_zip >= 1 (at least as fast)
//    and pack_ratio_per_zip <= 1.02 (the same compression, within 2%).
//  - BM_ReadMountedVersusUnzip: mounting the archive in memory through the
//    file layer and reading every entry, against `unzip -p` of the same
//    archive. Goal: read_speed_per_unzip >= 1.
// Both sides are child processes or thread pools, so times are wall times;
// the two sides alternate inside every iteration so that the machine's load
// falls on both alike.

#include "bench/support/BenchClock.h"
#include "fs/FileLayer.h"
#include "pack/PackArchive.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Processor time of this process (all its threads) or of its finished
// children: what each side costs, whatever else the machine is running.
double cpuSeconds(int who)
{
    rusage u {};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

constexpr std::uint64_t SET_BYTES = std::uint64_t(50) << 20;

// Demo-like data: runs of text (scene and shader sources, .x meshes) mixed
// with runs of noise (already compressed pictures and music), in files of
// many sizes. The mix packs to about 0.6 with zip -6.
std::string makeFile(std::mt19937& rng, std::size_t size)
{
    static const char* const words[] = {"vertex", "normal", "float4", "texcoord", "Material",
                                        "MeshNormals", "return", "sampler2D", "position",
                                        "frame", "0.000000", "1.000000", "-0.500000", ";"};
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        const std::size_t run = 2048 + rng() % 8192;
        if (rng() % 100 < 43) {
            for (std::size_t i = 0; i < run; ++i)
                s += static_cast<char>(rng());
        } else {
            const std::size_t end = s.size() + run;
            while (s.size() < end) {
                s += words[rng() % 14];
                s += ' ';
                s += std::to_string(rng() % 1000);
                s += (rng() % 6 == 0) ? '\n' : ' ';
            }
        }
    }
    s.resize(size);
    return s;
}

struct FileSet {
    std::string root;     // folder holding set/
    CVePackArchive list;  // entries named as zip names them (set/...)
};

const FileSet& fileSet()
{
    static FileSet set = [] {
        FileSet s;
        s.root = (fs::temp_directory_path() / "vorn_bench_pack").string();
        fs::remove_all(s.root);
        std::mt19937 rng(1234);
        std::uint64_t total = 0;
        for (int i = 0; total < SET_BYTES; ++i) {
            std::size_t size = 4096 + rng() % (3u << 20);
            size = static_cast<std::size_t>(std::min<std::uint64_t>(size, SET_BYTES - total));
            const std::string name = "set/folder" + std::to_string(i % 6) + "/file" +
                                     std::to_string(i) + ".bin";
            const fs::path path = fs::path(s.root) / name;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << makeFile(rng, size);
            s.list.add(name, path.string(), size);
            total += size;
        }
        return s;
    }();
    return set;
}

std::uint64_t fileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

void BM_PackVersusZip6(benchmark::State& state)
{
    const FileSet& set = fileSet();
    const std::string zipOut = set.root + "/zip6.zip";
    const std::string packOut = set.root + "/pack.zip";
    double zipSeconds = 0, packSeconds = 0, zipCpu = 0, packCpu = 0;
    for (auto _ : state) {
        fs::remove(zipOut);
        const double c0 = cpuSeconds(RUSAGE_CHILDREN);
        const double t0 = benchWallSeconds();
        if (!shell("cd '" + set.root + "' && zip -6 -q -r zip6.zip set"))
            state.SkipWithError("zip -6 failed (is zip installed?)");
        const double t1 = benchWallSeconds();
        const double c1 = cpuSeconds(RUSAGE_SELF);
        if (vePackWrite(set.list, packOut, nullptr, nullptr) != 0)
            state.SkipWithError("the pack writer failed");
        const double t2 = benchWallSeconds();
        packCpu += cpuSeconds(RUSAGE_SELF) - c1;
        zipCpu += cpuSeconds(RUSAGE_CHILDREN) - c0;
        zipSeconds += t1 - t0;
        packSeconds += t2 - t1;
    }
    const double n = double(state.iterations());
    const double mib = double(set.list.totalBytes()) / 1048576.0;
    const double zipRatio = double(fileSize(zipOut)) / double(set.list.totalBytes());
    const double packRatio = double(fileSize(packOut)) / double(set.list.totalBytes());
    state.counters["set_MiB"] = mib;
    state.counters["zip6_MiBps"] = mib * n / zipSeconds;
    state.counters["pack_MiBps"] = mib * n / packSeconds;
    state.counters["zip6_ratio"] = zipRatio;
    state.counters["pack_ratio"] = packRatio;
    state.counters["pack_speed_per_zip"] = zipSeconds / packSeconds; // goal: >= 1
    // Processor time per byte, all threads counted: the cost apart from how
    // many cores were free.
    state.counters["pack_cpu_per_zip"] = packCpu / zipCpu;
    state.counters["pack_ratio_per_zip"] = packRatio / zipRatio;     // goal: <= 1.02
}
BENCHMARK(BM_PackVersusZip6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadMountedVersusUnzip(benchmark::State& state)
{
    const FileSet& set = fileSet();
    const std::string archive = set.root + "/read.zip";
    if (!fs::exists(archive) && vePackWrite(set.list, archive, nullptr, nullptr) != 0) {
        state.SkipWithError("the pack writer failed");
        return;
    }
    std::vector<unsigned char> bytes(fileSize(archive));
    std::FILE* f = std::fopen(archive.c_str(), "rb");
    const bool read = f && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f)
        std::fclose(f);
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = read ? irr::createDeviceEx(params) : nullptr;
    if (!device) {
        state.SkipWithError("no archive or no engine device");
        return;
    }
    reapplyMount(device->getFileSystem());
    double unzipSeconds = 0, mountSeconds = 0;
    std::uint64_t readBytes = 0;
    for (auto _ : state) {
        const double t0 = benchWallSeconds();
        if (!shell("unzip -p '" + archive + "' > /dev/null"))
            state.SkipWithError("unzip -p failed (is unzip installed?)");
        const double t1 = benchWallSeconds();
        // The archive bytes as a packed program holds them: mounted from
        // memory, then every entry read through the file layer.
        if (mountZipMemory(bytes.data(), bytes.size()) != 0)
            state.SkipWithError("the archive does not mount");
        readBytes = 0;
        for (const SVePackEntry& e : set.list.entries()) {
            auto data = readWholeFile(e.name.c_str());
            if (!data) {
                state.SkipWithError("an entry does not read");
                break;
            }
            readBytes += data->size();
        }
        const double t2 = benchWallSeconds();
        unzipSeconds += t1 - t0;
        mountSeconds += t2 - t1;
    }
    reapplyMount(nullptr);
    device->drop();
    const double n = double(state.iterations());
    const double mib = double(readBytes) / 1048576.0;
    state.counters["unzip_MiBps"] = mib * n / unzipSeconds;
    state.counters["mount_read_MiBps"] = mib * n / mountSeconds;
    state.counters["read_speed_per_unzip"] = unzipSeconds / mountSeconds; // goal: >= 1
}
BENCHMARK(BM_ReadMountedVersusUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
