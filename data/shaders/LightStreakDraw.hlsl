//[VORN_BEGIN]
//title LightStreakDraw
//subject Post chain, light streaks: one pass of a streak along a direction; each pass reaches four times further than the one before
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// direction: the streak's direction (unit). The renderer also sets the
// pass's values derived from colorize (the tint of the streak's tail),
// attenuation (the fall-off per texel of reach) and passn (1, 2 or 3), so
// that no pixel works them out again: streakSpacing, the texels between
// taps (4^(passn-1)); streakWeights, the weights of taps 1..3
// (attenuation^distance) and one over the sum of all four; streakTint.
// TexelSize of layer 0.
float4 TexelSize;
float2 direction;
float streakSpacing;
float4 streakWeights;
float3 streakTint;
sampler2D Source : register(s0);

#include "ScreenQuadVS.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    // Gathers from behind the pixel. Normalised by the weights: the streak
    // spreads the light, the compose step decides how bright it is.
    float2 step = -direction * TexelSize.xy * streakSpacing;
    float3 tail = tex2D(Source, i.uv + step).rgb * streakWeights.x;
    tail += tex2D(Source, i.uv + step * 2.0).rgb * streakWeights.y;
    tail += tex2D(Source, i.uv + step * 3.0).rgb * streakWeights.z;
    float3 sum = tex2D(Source, i.uv).rgb + tail * streakTint;
    return float4(sum * streakWeights.w, 1.0);
}
