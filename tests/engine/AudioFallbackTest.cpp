#include "platform/AudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

void countFrames(void* user, short* samples, int frames)
{
    static_cast<std::atomic<int>*>(user)->fetch_add(frames);
    for (int i = 0; i < frames * 2; ++i)
        samples[i] = 0;
}

// With no driver chosen, a machine without a sound card still gets an output
// that consumes audio (the dummy driver), so the music clock runs.
TEST(AudioFallback, NoDriverChosenStillGivesARunningOutput)
{
    unsetenv("SDL_AUDIODRIVER");
    SAudioDriverInfo info;
    ASSERT_TRUE(platformAudioDriver(&info)) << info.problem;
    EXPECT_FALSE(info.name.empty());
    if (info.fellBack) {
        EXPECT_EQ(info.name, "dummy");
        EXPECT_FALSE(info.problem.empty());
    }

    // Two voices at once, also on drivers that open a single output.
    std::atomic<int> frames[2] = {0, 0};
    std::unique_ptr<AudioDevice> voices[2];
    for (int i = 0; i < 2; ++i) {
        std::string problem;
        voices[i] = AudioDevice::open(countFrames, &frames[i], &problem);
        ASSERT_TRUE(voices[i]) << problem;
    }
    EXPECT_EQ(voices[0]->hasHardwareClock(), info.name != "dummy");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(frames[0].load() + frames[1].load(), 0) << "a voice opens stopped";
    voices[0]->setRunning(true);
    voices[1]->setRunning(true);
    for (int i = 0; i < 200 && (frames[0].load() == 0 || frames[1].load() == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(frames[0].load(), 0);
    EXPECT_GT(frames[1].load(), 0);
    voices[1]->setRunning(false);
    int stopped = frames[1].load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(frames[1].load(), stopped) << "a stopped voice is not asked for more";
    EXPECT_GT(frames[0].load(), frames[1].load());
}

} // namespace
