#pragma once

#include <cstdint>

// The play position of one music in 100-ns ticks, as the main thread sees it.
//
// The audio thread tells the clock, at every fill, which timeline frame the
// buffer it is handing to the device starts with. Between fills the position
// is interpolated with the monotonic clock, so a caller that asks every frame
// sees a smooth position that never steps back while playing. With a sound
// card the fills follow the card's own clock and the position follows them
// (less the audio still queued ahead of what is heard). The dummy driver paces
// its fills by whole-millisecond sleeps and drifts by up to a percent, so
// without a sound card the position runs on the monotonic clock alone from the
// first fill on.
//
// While held (stopped, paused, or not yet started) the position is exactly
// what was last set or reached. Times are seconds of the monotonic clock; the
// caller passes them in so that tests can drive the clock.
class MusicClock {
public:
    static constexpr int64_t kTicksPerSecond = 10000000;

    // frames per second of the music; length in frames (the position never
    // passes it); followDevice: true with a hardware clock; latencyFrames:
    // frames queued in the device ahead of the one heard when a fill runs.
    void configure(int rate, int64_t lengthFrames, bool followDevice, int latencyFrames);

    // Sets the position. While running, it moves on from there once the
    // device takes the next buffer.
    void set(int64_t ticks);
    // Starts moving at the next fill.
    void run();
    // Freezes at the position of the moment.
    void hold(double now);

    // From the audio thread: a buffer of frames starting at timeline frame
    // firstFrame is being handed to the device at time now. Frames past the
    // music's end count on (they are silence) so the clock can reach the end.
    void filled(int64_t firstFrame, int frames, double now);

    int64_t ticks(double now);
    bool running() const { return running_; }

    int64_t framesToTicks(int64_t frames) const;
    int64_t ticksToFrames(int64_t ticks) const;
    int64_t lengthTicks() const { return framesToTicks(lengthFrames_); }

private:
    int64_t clampToLength(int64_t ticks) const;

    int rate_ = 44100;
    int64_t lengthFrames_ = 0;
    bool followDevice_ = false;
    int latencyFrames_ = 0;

    bool running_ = false;
    bool anchored_ = false; // a fill has happened since run() or set()
    int64_t setTicks_ = 0;  // the position held, or the one running starts from
    int64_t lastTicks_ = 0; // the last answer while running, for monotony
    double anchorTime_ = 0; // monotonic-clock mode: time of the first fill
    int64_t fillFrame_ = 0; // device mode: the last fill
    int fillFrames_ = 0;
    double fillTime_ = 0;
};
