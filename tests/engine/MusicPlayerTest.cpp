#include "engine/MusicPlayer.h"

#include "MusicFiles.h"
#include "platform/AudioDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

struct Heard {
    int crossings = 0; // sign changes of the left channel
    int peak = 0;
    bool channelsEqual = true;
};

// One second of output after the first tenth.
Heard listen(MusicPlayer& player)
{
    std::vector<short> skip(4410 * kAudioChannels);
    player.pull(skip.data(), 4410);
    std::vector<short> out(kAudioRate * kAudioChannels);
    player.pull(out.data(), kAudioRate);
    Heard heard;
    for (int i = 0; i < kAudioRate; ++i) {
        short left = out[i * 2];
        heard.peak = std::max(heard.peak, std::abs(int(left)));
        heard.channelsEqual = heard.channelsEqual && left == out[i * 2 + 1];
        if (i > 0 && (left < 0) != (out[(i - 1) * 2] < 0))
            ++heard.crossings;
    }
    return heard;
}

// Whatever the music's rate and channels, the output gets its sound at the
// output's rate (a 440 Hz sine crosses zero 880 times a second) and the
// volume scales the samples.
TEST(MusicPlayer, OutputHasTheMusicsPitchAndVolume)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    MusicFiles files;
    if (!files.toolsAvailable())
        GTEST_SKIP() << "sox or lame is not installed";
    struct Case {
        int rate;
        int channels;
    };
    for (Case c : {Case{44100, 2}, Case{22050, 1}, Case{48000, 2}}) {
        std::string path = files.makeSine("tone" + std::to_string(c.rate) + ".mp3", 2.0, c.rate, c.channels);
        ASSERT_FALSE(path.empty());
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        MusicPlayer player;
        std::string problem;
        ASSERT_TRUE(player.build(bytes, &problem)) << problem;

        Heard full = listen(player);
        EXPECT_NEAR(full.crossings, 880, 4) << c.rate << " Hz";
        EXPECT_NEAR(full.peak, 16000, 1500) << c.rate << " Hz"; // a half-scale sine, after encoding
        if (c.channels == 1)
            EXPECT_TRUE(full.channelsEqual) << "a mono music is heard on both sides";

        player.setVolume(-602);
        ASSERT_TRUE(player.seek(0));
        Heard half = listen(player);
        EXPECT_NEAR(double(half.peak) / full.peak, 0.5, 0.01) << c.rate << " Hz";

        player.setVolume(-10000);
        ASSERT_TRUE(player.seek(0));
        EXPECT_EQ(listen(player).peak, 0) << c.rate << " Hz";
    }
}

} // namespace
