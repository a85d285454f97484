//[VORN_BEGIN]
//title Anaglyph
//subject Stereo output: one eye's image through its half of an anaglyph colour matrix
//comments Built with one mode switch and LEFT or RIGHT; the right eye adds onto the left
//function vertexMain : vs_main
//function pixelMain : ps_main
//VORN_PP:D:LEFT://config baseMaterial : solid
//VORN_PP:D:RIGHT://config baseMaterial : transparent_one_one
//[VORN_END]

// Each mode gives the left eye the red channel and the right eye green and
// blue, so the right pass can simply be added onto the left one. Rows are
// the output red, green and blue; columns the input red, green and blue.

sampler2D Source : register(s0);

#include "ScreenQuadVS.hlsl"

#define LUMA 0.299, 0.587, 0.114
#define NONE 0.0, 0.0, 0.0

#if defined(USE_ANAGLYPH_TRUE)
// Luminance to red for the left eye and to blue for the right.
static const float3x3 LeftMatrix = float3x3(LUMA, NONE, NONE);
static const float3x3 RightMatrix = float3x3(NONE, NONE, LUMA);
#elif defined(USE_ANAGLYPH_GRAY)
// Luminance to red, and to green and blue.
static const float3x3 LeftMatrix = float3x3(LUMA, NONE, NONE);
static const float3x3 RightMatrix = float3x3(NONE, LUMA, LUMA);
#elif defined(USE_ANAGLYPH_COLOR)
// Each eye keeps its own channels.
static const float3x3 LeftMatrix = float3x3(1.0, 0.0, 0.0, NONE, NONE);
static const float3x3 RightMatrix = float3x3(NONE, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
#elif defined(USE_ANAGLYPH_HALFCOLOR)
// Luminance to red (less retinal rivalry on red objects), colour to the right.
static const float3x3 LeftMatrix = float3x3(LUMA, NONE, NONE);
static const float3x3 RightMatrix = float3x3(NONE, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
#elif defined(USE_ANAGLYPH_OPTIMIZED)
// Red rebuilt from green and blue: reds no longer flicker between the eyes.
static const float3x3 LeftMatrix = float3x3(0.0, 0.7, 0.3, NONE, NONE);
static const float3x3 RightMatrix = float3x3(NONE, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
#else
#error "anaglyph.hlsl needs one of the ANAGLYPH_ mode switches"
#endif

float4 ps_main(VSOut i) : COLOR0
{
    float3 c = saturate(tex2D(Source, i.uv).rgb);
#if defined(USE_RIGHT)
    return float4(mul(RightMatrix, c), 1.0);
#else
    return float4(mul(LeftMatrix, c), 1.0);
#endif
}
