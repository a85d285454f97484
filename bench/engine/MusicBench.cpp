// Music playback goals:
//  - decoding cost, as CPU seconds per second of music, and as a ratio to
//    bare libmpg123 decoding the same file in the same run; the cost of
//    opening (the scan that gives exact seeks and length) as a ratio to it;
//  - the play position against the wall clock over three minutes of play
//    (goal: within one 60 Hz frame, 16.7 ms), next to the raw count of
//    samples the output consumed in the same run, which is what a position
//    without the clock's smoothing would follow.
// VE_MUSIC_DRIFT_SECONDS shortens the play for a quick look.

#include "bench/support/BenchClock.h"
#include "engine/Music.h"
#include "engine/MusicDecoder.h"
#include "platform/AudioDevice.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An MP3 of a sine made with sox and lame in a temporary folder; empty when
// the tools are missing.
std::string makeMusic(const char* name, double seconds)
{
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "ve_music_bench_XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            return {};
        folder = buffer.data();
        std::atexit([] { fs::remove_all(folder); });
    }
    std::string mp3 = folder + "/" + name;
    if (fs::exists(mp3))
        return mp3;
    std::string wav = mp3 + ".wav";
    char command[1024];
    std::snprintf(command, sizeof command,
                  "sox -n -r 44100 -c 2 -b 16 '%s' synth %.1f sine 220 sine 330 vol 0.4 >/dev/null 2>&1 && "
                  "lame --quiet -b 192 '%s' '%s' >/dev/null 2>&1",
                  wav.c_str(), seconds, wav.c_str(), mp3.c_str());
    if (std::system(command) != 0)
        return {};
    fs::remove(wav);
    return mp3;
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int64_t decodeWithPlayerDecoder(const std::vector<unsigned char>& bytes)
{
    MusicDecoder decoder;
    std::string problem;
    if (!decoder.open(bytes, &problem))
        return -1;
    std::vector<short> chunk(1024 * 2);
    int64_t frames = 0;
    for (int got; (got = decoder.read(chunk.data(), 1024)) > 0;)
        frames += got;
    return frames;
}

int64_t decodeWithBareLibrary(const std::string& path)
{
    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return -1;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    int64_t bytes = 0;
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        std::vector<unsigned char> buffer(1024 * 4);
        size_t done = 0;
        int result;
        while ((result = mpg123_read(handle, buffer.data(), buffer.size(), &done)) == MPG123_OK ||
               result == MPG123_NEW_FORMAT)
            bytes += int64_t(done);
        bytes += int64_t(done);
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return bytes / 4;
}

void BM_DecodeCost(benchmark::State& state)
{
    constexpr double kSeconds = 60.0;
    std::string path = makeMusic("decode.mp3", kSeconds);
    if (path.empty()) {
        state.SkipWithError("sox or lame is missing");
        return;
    }
    std::vector<unsigned char> bytes = readBytes(path);
    double ours = 0;
    double bare = 0;
    double open = 0;
    for (auto _ : state) {
        double opening = benchProcessCpuSeconds();
        {
            MusicDecoder decoder;
            std::string problem;
            benchmark::DoNotOptimize(decoder.open(bytes, &problem));
        }
        open += benchProcessCpuSeconds() - opening;
        double start = benchProcessCpuSeconds();
        benchmark::DoNotOptimize(decodeWithPlayerDecoder(bytes));
        double middle = benchProcessCpuSeconds();
        benchmark::DoNotOptimize(decodeWithBareLibrary(path));
        ours += middle - start;
        bare += benchProcessCpuSeconds() - middle;
    }
    double music = kSeconds * double(state.iterations());
    state.counters["cpu_s_per_music_s"] = ours / music;
    state.counters["bare_cpu_s_per_music_s"] = bare / music;
    state.counters["ratio_to_bare_mpg123"] = ours / bare;
    // Opening scans the whole stream for its frame index: part of loading.
    state.counters["open_cpu_s_per_music_s"] = open / music;
    state.counters["open_ratio_to_decode"] = open / ours;
}
BENCHMARK(BM_DecodeCost)->Unit(benchmark::kMillisecond);

void countFrames(void* user, short* samples, int frames)
{
    static_cast<std::atomic<int64_t>*>(user)->fetch_add(frames);
    std::fill(samples, samples + frames * kAudioChannels, short(0));
}

void BM_PositionDrift(benchmark::State& state)
{
    // Measured on the dummy driver unless a driver is chosen already.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    double seconds = 180.0;
    if (const char* env = std::getenv("VE_MUSIC_DRIFT_SECONDS"))
        seconds = std::max(5.0, std::atof(env));
    std::string path = makeMusic("drift.mp3", seconds + 5.0);
    if (path.empty()) {
        state.SkipWithError("sox or lame is missing");
        return;
    }
    setupMusicSystem();
    if (LoadMusic(path.c_str(), 0) != 0) {
        state.SkipWithError("the music does not load");
        termMusicSystem();
        return;
    }
    std::atomic<int64_t> consumed{0};
    std::string problem;
    std::unique_ptr<AudioDevice> counter = AudioDevice::open(countFrames, &consumed, &problem);

    for (auto _ : state) {
        // Both start together: the music and a voice that only counts what
        // the output takes.
        counter->setRunning(true);
        int64_t consumedAtStart = consumed.load();
        double start = benchWallSeconds();
        PlayMusic(0);
        double worst = 0;
        double worstRaw = 0;
        double firstError = 0;
        double firstRawError = 0;
        double lastError = 0;
        double lastRawError = 0;
        bool settled = false;
        // A frame loop at 60 Hz, as the demo player asks.
        while (benchWallSeconds() - start < seconds) {
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            double now = benchWallSeconds();
            double elapsed = (now - start) * 1000.0;
            double error = GetMusicPosition(0) - elapsed;
            double rawError = double(consumed.load() - consumedAtStart) * 1000.0 / kAudioRate - elapsed;
            // The start lag (the output takes its first buffer up to one
            // buffer late) is an offset, not a drift: measure from 1 s on.
            if (elapsed < 1000.0)
                continue;
            if (!settled) {
                settled = true;
                firstError = error;
                firstRawError = rawError;
            }
            worst = std::max(worst, std::fabs(error - firstError));
            worstRaw = std::max(worstRaw, std::fabs(rawError - firstRawError));
            lastError = error;
            lastRawError = rawError;
        }
        StopMusic(0);
        counter->setRunning(false);
        state.counters["start_offset_ms"] = firstError;
        state.counters["max_drift_ms"] = worst;
        state.counters["end_drift_ms"] = lastError - firstError;
        state.counters["raw_max_drift_ms"] = worstRaw;
        state.counters["raw_end_drift_ms"] = lastRawError - firstRawError;
        state.counters["drift_ratio_to_raw"] = worstRaw > 0 ? worst / worstRaw : 0;
        state.counters["drift_over_frame"] = worst / 16.667;
        state.counters["played_s"] = seconds;
    }
    counter.reset();
    DeleteMusic(0);
    termMusicSystem();
}
BENCHMARK(BM_PositionDrift)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
