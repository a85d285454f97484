#pragma once

#include <memory>
#include <string>

// Sound output. The process has one output stream on the sound device, in one
// fixed format (kAudioRate, stereo, 16-bit), opened while at least one voice
// exists; each voice adds its samples into it. Some drivers (the dummy one
// among them) open a single output only, so voices never get a device each.
//
// The first use picks the driver for the whole process: the system's
// default, or the dummy driver (which consumes samples at about the real rate
// and plays nothing) when no real device can be opened.

constexpr int kAudioRate = 44100;
constexpr int kAudioChannels = 2;

struct SAudioDriverInfo {
    std::string name;      // the driver in use, e.g. "pulseaudio", "alsa", "dummy"
    bool fellBack = false; // the real device failed and the dummy driver took over
    std::string problem;   // why the real device failed, when it did
};

// Starts the audio system if needed and tells which driver serves the
// process; false (with the reason in info->problem) when not even the dummy
// driver starts.
bool platformAudioDriver(SAudioDriverInfo* info);

class AudioDevice {
public:
    // Writes frames * kAudioChannels samples in the output format; runs on
    // the audio thread, only while the voice is running.
    using Fill = void (*)(void* user, short* samples, int frames);

    // A voice on the output, stopped. None, with the reason, when no output opens.
    static std::unique_ptr<AudioDevice> open(Fill fill, void* user, std::string* problem);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Once this returns, the fill is not running and (when stopped) will not
    // be called again until the voice runs.
    void setRunning(bool running);

    // Frames the output takes per fill.
    int bufferFrames() const;
    // True when a sound card paces the fills; false for the dummy driver,
    // whose pacing is a sleep of whole milliseconds per fill.
    bool hasHardwareClock() const;

    struct Voice;

private:
    AudioDevice() = default;
    Voice* voice_ = nullptr;
};

// Converts 16-bit interleaved audio of some rate and channel count to the
// output format, keeping what it has not handed out yet.
class AudioConverter {
public:
    static std::unique_ptr<AudioConverter> create(int rate, int channels, std::string* problem);
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    bool put(const short* samples, int frames);
    // Output frames written (at most frames).
    int get(short* samples, int frames);
    // Output frames ready to get.
    int available() const;
    void clear();

private:
    AudioConverter() = default;
    void* stream_ = nullptr;
    int channels_ = 0;
};
