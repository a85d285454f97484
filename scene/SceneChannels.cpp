#include "scene/SceneChannels.h"

#include "app/Reporter.h"

#include <climits>
#include <cmath>

namespace {

int frameCount(const SVeScene& scene)
{
    int64_t frames = int64_t(scene.settings.lastFrame) - scene.settings.firstFrame + 1;
    if (frames < 1)
        return 1;
    return frames > INT_MAX ? INT_MAX : int(frames);
}

} // namespace

SVeFramePos sceneFramePosition(const SVeScene& scene, double timeMs)
{
    const int last = frameCount(scene) - 1;
    double f = double(scene.settings.framesPerSecond) * timeMs / 1000.0;
    if (!(f > 0.0))
        f = 0.0;  // NaN lands here too
    if (f > last)
        f = last;
    SVeFramePos at;
    at.f0 = int(std::floor(f));
    double c = std::ceil(f);
    at.f1 = c > last ? last : int(c);
    at.w = at.f1 == at.f0 ? 0.0f : float((f - at.f0) / double(at.f1 - at.f0));
    return at;
}

int sceneCurrentFrame(const SVeScene& scene, double timeMs)
{
    double elapsed = std::trunc(double(scene.settings.framesPerSecond) * timeMs / 1000.0);
    double frame = double(scene.settings.firstFrame) + (std::isnan(elapsed) ? 0.0 : elapsed);
    if (frame > INT_MAX)
        return INT_MAX;
    if (frame < INT_MIN)
        return INT_MIN;
    return int(frame);
}

float channelSample(const SVeScene& scene, VeChannelRef channel, int frame)
{
    if (channel < 0 || frame < 0)
        return 0.0f;
    const SVeChannel& c = scene.channels[size_t(channel)];
    const SVeSegment* lo = scene.segments.data() + c.segmentFirst;
    size_t n = c.segmentCount;
    // Last segment starting at or before the frame.
    while (n > 1) {
        size_t half = n / 2;
        if (lo[half].firstFrame <= uint32_t(frame)) {
            lo += half;
            n -= half;
        } else {
            n = half;
        }
    }
    if (n == 0 || uint32_t(frame) < lo->firstFrame || uint32_t(frame) - lo->firstFrame >= lo->count)
        return 0.0f;
    const unsigned char* d = scene.image->bytes.data();
    switch (lo->kind) {
    case VeSegmentKind::Run:
        return readBeFloat(d + lo->dataOffset);
    case VeSegmentKind::Data:
        return readBeFloat(d + lo->dataOffset + 4 * (uint32_t(frame) - lo->firstFrame));
    default:
        writeLine("dumpvorn_ext_vals_get_value: Unknown Chunk !\n");
        return 0.0f;
    }
}

float channelValue(const SVeScene& scene, VeChannelRef channel, const SVeFramePos& at)
{
    float s0 = channelSample(scene, channel, at.f0);
    if (at.f1 == at.f0)
        return s0;
    float s1 = channelSample(scene, channel, at.f1);
    return s1 * at.w + s0 * (1.0f - at.w);
}
