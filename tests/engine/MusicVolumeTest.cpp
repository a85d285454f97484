#include "engine/MusicVolume.h"

#include <gtest/gtest.h>

namespace {

struct VolumeCase {
    int volume;
    int hundredthsDb;
};

TEST(MusicVolume, ScriptScaleToHundredthsOfDecibel)
{
    const VolumeCase cases[] = {
        {100, 0}, {50, -602}, {0, -10000}, {150, 0}, {1, -4005},
        {10, -1998}, {25, -1204}, {75, -250}, {99, -8}, {-20, -10000},
    };
    for (const VolumeCase& c : cases)
        EXPECT_EQ(musicVolumeToHundredthsDb(c.volume), c.hundredthsDb) << "volume " << c.volume;
}

TEST(MusicVolume, ReadBackThroughBothApproximations)
{
    const VolumeCase cases[] = {{0, 0}, {10, 9}, {25, 25}, {50, 50}, {75, 73}, {100, 100}};
    for (const VolumeCase& c : cases)
        EXPECT_EQ(hundredthsDbToMusicVolume(musicVolumeToHundredthsDb(c.volume)), c.hundredthsDb)
            << "volume " << c.volume;
}

TEST(MusicVolume, AttenuationBecomesLinearGain)
{
    EXPECT_FLOAT_EQ(hundredthsDbToGain(0), 1.0f);
    EXPECT_NEAR(hundredthsDbToGain(-602), 0.5f, 0.001f);
    EXPECT_NEAR(hundredthsDbToGain(-2000), 0.1f, 1e-6f);
    EXPECT_EQ(hundredthsDbToGain(-10000), 0.0f);
}

} // namespace
