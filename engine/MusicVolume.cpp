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

// 2^x from a parabola on the fraction, with the whole part added to the exponent.
float fastPow2(float x)
{
    int whole = static_cast<int>(x);
    float fraction = x - static_cast<float>(whole);
    float g = fraction * (fraction * 0.25f + 0.75f) + 1.0f;
    int exponent = static_cast<int>((floatBits(g) >> 23) & 0xFF) + whole;
    if (exponent <= 0)
        return 0.0f;
    if (exponent >= 255)
        return INFINITY;
    return bitsFloat((floatBits(g) & 0x807FFFFFu) | (static_cast<uint32_t>(exponent) << 23));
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
    float x = static_cast<float>(hundredthsDb) / 100.0f / 20.0f * 3.321928f;
    return static_cast<int>(100.0f * fastPow2(x));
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
