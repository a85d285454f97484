//[VORN_BEGIN]
//title ComposeUpSample
//subject Post chain: adds a smaller image over a larger target (bilinear up-sampling), scaled by an intensity; drawn with additive blending
//function vertexMain : vs_main
//function pixelMain : ps_main
//config baseMaterial : transparent_one_one
//[VORN_END]

#include "GlowSampling.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    // The blended material keeps only fragments with alpha above 0; the
    // renderer writes colour only, so the target's alpha stays.
    return float4(max(sampleAt(i.uv, float2(0.0, 0.0), 0.0).rgb, 0.0) * Intensity, 1.0);
}
