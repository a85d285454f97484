#pragma once

#include "engine/MusicClock.h"
#include "engine/MusicDecoder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioConverter;
class AudioDevice;

// Plays one music from its bytes in memory: the decoder feeds an output
// stream on the sound device, whose thread pulls samples while the main
// thread runs, pauses, stops, seeks and asks for the position. Positions are
// in 100-ns ticks of the music's timeline.
class MusicPlayer {
public:
    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // False when no decoder could be made.
    bool created() const { return decoder_.valid(); }
    // Takes the file's bytes, reads the stream and opens the output. False,
    // with the problem in words, when the bytes hold no MPEG audio or no
    // output opens.
    bool build(std::vector<unsigned char> bytes, std::string* problem);
    bool ready() const { return ready_; }

    void run();
    void pause();
    // Back to the start, not running.
    void stop();
    // Absolute position; false when not ready or the ticks are negative.
    bool seek(int64_t ticks);
    // -1 when not ready.
    int64_t position();
    int64_t lengthTicks() const;

    // Attenuation in hundredths of a decibel, 0 to -10000.
    void setVolume(int hundredthsDb);
    int volume() const { return volume_; }

    // The next frames for the output (kAudioRate, stereo), volume applied.
    // The output's thread calls it while the music runs; tests call it on a
    // music that does not run.
    void pull(short* samples, int frames);

private:
    static void fill(void* self, short* samples, int frames) { static_cast<MusicPlayer*>(self)->pull(samples, frames); }
    void fillLocked(short* samples, int frames);
    bool seekLocked(int64_t ticks);
    int64_t outputToMusicFrames(int64_t frames) const;

    MusicDecoder decoder_;
    std::unique_ptr<AudioDevice> device_;
    // Only for a music whose rate or channels differ from the output's.
    std::unique_ptr<AudioConverter> converter_;
    std::vector<short> decoded_;
    bool ready_ = false;
    int volume_ = 0;
    std::atomic<float> gain_{1.0f};

    // Shared with the audio thread.
    std::mutex lock_;
    MusicClock clock_;
    int64_t timelineFrame_ = 0; // frame of the next sample handed out; counts on past the end
};
