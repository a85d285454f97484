//[VORN_BEGIN]
//title LightStreakMaxInt
//subject Post chain, light streaks: keeps the bright spots that start streaks (glow mask above the glow minimum, colour near the colour key) at an eighth of the screen, from the halved image
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// limitalpha: the glow-mask window around the glow minimum; limitcolor: the
// window around the colour-key match; colorkey: the colour that streaks
// (a match of 0 lets every colour streak). TexelSize of layer 0.
float4 TexelSize;
float2 limitalpha;
float2 limitcolor;
float3 colorkey;
sampler2D Source : register(s0);

#include "ScreenQuadVS.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    // A quarter of the source's size: the brightest of the 4 x 4 source
    // texels (read without filtering), so that a small bright point
    // survives the reduction whole.
    float2 d = TexelSize.xy;
    float4 m = float4(0.0, 0.0, 0.0, 0.0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            m = max(m, tex2D(Source, i.uv + (float2(x, y) - 1.5) * d));
    float glow = smoothstep(limitalpha.x, limitalpha.y, m.a);
    float3 colour = max(m.rgb, 0.0);
    float match = 1.0 - saturate(length(saturate(colour) - colorkey) * 0.57735);
    float keyed = smoothstep(limitcolor.x, limitcolor.y, match);
    return float4(colour * glow * keyed, 1.0);
}
