#include "engine/MusicVolume.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float bitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// log10 from the float's exponent and a parabola through its mantissa.
float fastLog10(float x)
{
    uint32_t bits = floatBits(x);
    int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    float mantissa = bitsFloat((bits & 0x007FFFFFu) | (127u << 23));
    return (mantissa * (mantissa * -0.33333334f + 2.0f) - 1.6666666f + static_cast<float>(exponent)) * 0.30103f;
}

} // namespace

int musicVolumeToHundredthsDb(int volume)
{
    // A negative volume would reach the logarithm with its sign bit set and
    // come out as loud as its absolute value; it means silence.
    if (volume < 0)
        volume = 0;
    float x = static_cast<float>(volume) / 100.0f;
    float a = fastLog10(x) * 20.0f * 100.0f;
    if (a < -10000.0f)
        a = -10000.0f;
    if (a > 0.0f)
        a = 0.0f;
    return static_cast<int>(a);
}

int hundredthsDbToMusicVolume(int hundredthsDb)
{
    // Read back through the very conversion that set the attenuation, so a
    // volume comes back as it went in. The fast logarithm is strictly
    // increasing over 0..100 and its results there are all distinct, so the
    // loudest volume that is not louder than the attenuation is the one that
    // made it; attenuations no volume makes fall to the volume below.
    for (int volume = 100; volume > 0; --volume)
        if (musicVolumeToHundredthsDb(volume) <= hundredthsDb)
            return volume;
    return 0;
}

float hundredthsDbToGain(int hundredthsDb)
{
    if (hundredthsDb >= 0)
        return 1.0f;
    // The bottom of the scale is silence, as on the platform it stands for.
    if (hundredthsDb <= -10000)
        return 0.0f;
    return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}
