#include "engine/MusicPlayer.h"

#include "engine/MusicVolume.h"
#include "platform/AudioDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// Music frames decoded at a time when converting: one MPEG frame.
constexpr int kDecodeChunk = 1152;

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

MusicPlayer::MusicPlayer() = default;

MusicPlayer::~MusicPlayer()
{
    // The device goes first so that its thread no longer reads the decoder.
    device_.reset();
}

bool MusicPlayer::build(std::vector<unsigned char> bytes, std::string* problem)
{
    if (!decoder_.open(std::move(bytes), problem))
        return false;
    if (decoder_.rate() != kAudioRate || decoder_.channels() != kAudioChannels) {
        converter_ = AudioConverter::create(decoder_.rate(), decoder_.channels(), problem);
        if (!converter_)
            return false;
        decoded_.resize(static_cast<size_t>(kDecodeChunk) * decoder_.channels());
    }
    device_ = AudioDevice::open(fill, this, problem);
    if (!device_)
        return false;
    // With a sound card, the buffer before the one being filled is still
    // playing when the device asks for the next.
    bool hardware = device_->hasHardwareClock();
    int latency = hardware ? static_cast<int>(outputToMusicFrames(device_->bufferFrames())) : 0;
    clock_.configure(decoder_.rate(), decoder_.lengthFrames(), hardware, latency);
    clock_.set(0);
    timelineFrame_ = 0;
    ready_ = true;
    return true;
}

int64_t MusicPlayer::outputToMusicFrames(int64_t frames) const
{
    return frames * decoder_.rate() / kAudioRate;
}

void MusicPlayer::pull(short* samples, int frames)
{
    if (!ready_) {
        std::fill(samples, samples + static_cast<size_t>(frames) * kAudioChannels, short(0));
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    fillLocked(samples, frames);
    float gain = gain_.load(std::memory_order_relaxed);
    if (gain < 1.0f) {
        size_t count = static_cast<size_t>(frames) * kAudioChannels;
        for (size_t i = 0; i < count; ++i)
            samples[i] = static_cast<short>(std::lrint(samples[i] * gain));
    }
}

void MusicPlayer::fillLocked(short* samples, int frames)
{
    double now = monotonicSeconds();
    if (!converter_) {
        int got = decoder_.read(samples, frames);
        std::fill(samples + static_cast<size_t>(got) * kAudioChannels,
                  samples + static_cast<size_t>(frames) * kAudioChannels, short(0));
        clock_.filled(timelineFrame_, frames, now);
        timelineFrame_ += frames;
        return;
    }
    // Past the end the timeline goes on in silence, so that the clock
    // reaches the end.
    while (converter_->available() < frames) {
        int got = decoder_.read(decoded_.data(), kDecodeChunk);
        std::fill(decoded_.begin() + static_cast<size_t>(got) * decoder_.channels(), decoded_.end(), short(0));
        if (!converter_->put(decoded_.data(), kDecodeChunk))
            break;
        timelineFrame_ += kDecodeChunk;
    }
    // What the converter still holds was decoded but is not heard before
    // this buffer.
    int64_t first = timelineFrame_ - outputToMusicFrames(converter_->available());
    int got = converter_->get(samples, frames);
    std::fill(samples + static_cast<size_t>(got) * kAudioChannels,
              samples + static_cast<size_t>(frames) * kAudioChannels, short(0));
    clock_.filled(first, static_cast<int>(outputToMusicFrames(frames)), now);
}

void MusicPlayer::run()
{
    if (!ready_)
        return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        clock_.run();
    }
    device_->setRunning(true);
}

void MusicPlayer::pause()
{
    if (!ready_)
        return;
    // Once the device is stopped no fill runs or starts; the decoder then
    // goes back to the frame the clock shows, as the device may have taken
    // a little more than was heard.
    device_->setRunning(false);
    std::lock_guard<std::mutex> hold(lock_);
    clock_.hold(monotonicSeconds());
    seekLocked(clock_.ticks(monotonicSeconds()));
}

void MusicPlayer::stop()
{
    if (!ready_)
        return;
    device_->setRunning(false);
    std::lock_guard<std::mutex> hold(lock_);
    clock_.hold(monotonicSeconds());
    seekLocked(0);
}

bool MusicPlayer::seekLocked(int64_t ticks)
{
    int64_t frame = clock_.ticksToFrames(std::min(ticks, clock_.lengthTicks()));
    if (!decoder_.seek(frame))
        return false;
    if (converter_)
        converter_->clear();
    clock_.set(ticks);
    timelineFrame_ = frame;
    return true;
}

bool MusicPlayer::seek(int64_t ticks)
{
    if (!ready_ || ticks < 0)
        return false;
    std::lock_guard<std::mutex> hold(lock_);
    return seekLocked(ticks);
}

int64_t MusicPlayer::position()
{
    if (!ready_)
        return -1;
    std::lock_guard<std::mutex> hold(lock_);
    return clock_.ticks(monotonicSeconds());
}

int64_t MusicPlayer::lengthTicks() const
{
    return ready_ ? clock_.lengthTicks() : 0;
}

void MusicPlayer::setVolume(int hundredthsDb)
{
    volume_ = std::clamp(hundredthsDb, -10000, 0);
    gain_.store(hundredthsDbToGain(volume_), std::memory_order_relaxed);
}
