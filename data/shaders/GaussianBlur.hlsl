//[VORN_BEGIN]
//title GaussianBlur
//subject Post chain: one direction of a separable Gaussian blur, nine taps spread over the radius, scaled by an intensity
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Set per draw: Direction (1, 0) or (0, 1); Radius, the reach of the blur
// in texels of the image (at most 4 here); Intensity, a factor on the result.
float2 Direction;
float Radius;

#include "GlowSampling.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    // Taps at 0, +-s, .., +-4s with s = radius / 4 texels, at most one
    // texel apart (wider reaches come from the smaller levels of the glow
    // pyramid, not from gaps between taps); the weights are a Gaussian with
    // sigma = 2 taps, normalised.
    float s = clamp(Radius * 0.25, 0.25, 1.0);
    // Taps 1 and 2, and 3 and 4, each read in one bilinear fetch placed
    // between them by their weights: five fetches for nine taps.
    float2 step = Direction * TexelSize.xy * s;
    float4 sum = sampleAt(i.uv, step, 0.0) * 0.2042;
    sum += (sampleAt(i.uv, step, 1.407) + sampleAt(i.uv, step, -1.407)) * 0.3040;
    sum += (sampleAt(i.uv, step, 3.294) + sampleAt(i.uv, step, -3.294)) * 0.0939;
    return sum * Intensity;
}
