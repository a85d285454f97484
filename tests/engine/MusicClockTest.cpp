#include "engine/MusicClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kRate = 44100;
constexpr int kBuffer = 1024;
constexpr int64_t kMs = 10000; // ticks per millisecond

TEST(MusicClock, HeldPositionIsExactlyWhatWasSet)
{
    MusicClock clock;
    clock.configure(22050, 22050 * 60, false, 0);
    for (int ms : {0, 1, 5000, 1234, 59999}) {
        clock.set(ms * kMs);
        EXPECT_EQ(clock.ticks(1000.0) / kMs, ms);
    }
    clock.set(-5 * kMs);
    EXPECT_EQ(clock.ticks(0.0), 0);
    clock.set(90000 * kMs);
    EXPECT_EQ(clock.ticks(0.0), 60000 * kMs) << "the end of the music is as far as it goes";
}

TEST(MusicClock, WithoutSoundCardFollowsTimeFromFirstFill)
{
    MusicClock clock;
    clock.configure(kRate, kRate * 60, false, 0);
    clock.set(2000 * kMs);
    clock.run();
    EXPECT_EQ(clock.ticks(10.0), 2000 * kMs) << "nothing is heard before the device takes audio";
    clock.filled(88200, kBuffer, 10.0);
    // Fills that come early or late (the dummy driver sleeps whole
    // milliseconds) do not move the clock off real time.
    clock.filled(88200 + kBuffer, kBuffer, 10.021);
    EXPECT_EQ(clock.ticks(10.5), 2500 * kMs);
    clock.filled(88200 + 2 * kBuffer, kBuffer, 10.6);
    EXPECT_EQ(clock.ticks(11.0), 3000 * kMs);
    clock.hold(11.25);
    EXPECT_EQ(clock.ticks(30.0), 3250 * kMs) << "paused where it was";
    clock.run();
    clock.filled(0, kBuffer, 40.0);
    EXPECT_EQ(clock.ticks(40.75), 4000 * kMs) << "resumed from the pause";
}

// A sound card's fills, each a buffer apart on the card's clock, arriving
// late by the jitter of the audio thread's wake-ups.
TEST(MusicClock, WithSoundCardFollowsFillsSmoothlyAndNeverBack)
{
    const double jitter[] = {0.0, 0.004, 0.0, 0.011, 0.002, 0.0, 0.009, 0.001};
    MusicClock clock;
    clock.configure(kRate, kRate * 60, true, kBuffer);
    clock.run();
    const double period = double(kBuffer) / kRate;
    const double start = 5.0;
    int64_t last = 0;
    int fills = 0;
    for (double now = start; now < start + 3.0; now += 0.0005) {
        double nextFill = start + fills * period + jitter[fills % 8];
        if (now >= nextFill) {
            clock.filled(int64_t(fills) * kBuffer, kBuffer, nextFill);
            ++fills;
        }
        int64_t t = clock.ticks(now);
        ASSERT_GE(t, last) << "went back at " << now;
        last = t;
        // What is heard: the card started the first buffer one buffer after
        // it was handed over.
        double heard = std::max(0.0, now - start - period);
        ASSERT_NEAR(double(t) / MusicClock::kTicksPerSecond, heard, 0.016) << "at " << now;
    }
}

TEST(MusicClock, StopsAtTheEndOfTheMusic)
{
    for (bool device : {false, true}) {
        MusicClock clock;
        clock.configure(kRate, kRate, device, device ? kBuffer : 0);
        clock.run();
        for (int i = 0; i < 60; ++i)
            clock.filled(int64_t(i) * kBuffer, kBuffer, 1.0 + i * 0.023);
        EXPECT_EQ(clock.ticks(3.0), 1000 * kMs) << (device ? "sound card" : "no sound card");
    }
}

TEST(MusicClock, PositionSetWhilePlayingMovesOnFromThereAtNextFill)
{
    MusicClock clock;
    clock.configure(kRate, kRate * 60, false, 0);
    clock.run();
    clock.filled(0, kBuffer, 1.0);
    EXPECT_EQ(clock.ticks(3.0), 2000 * kMs);
    clock.set(500 * kMs);
    EXPECT_EQ(clock.ticks(3.5), 500 * kMs);
    clock.filled(22050, kBuffer, 4.0);
    EXPECT_EQ(clock.ticks(4.1), 600 * kMs);
}

} // namespace
