//[VORN_BEGIN]
//title ssaoCombine
//subject Post chain: darkens the colour by the blurred ambient occlusion
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: the colour; layer 1: the occlusion (half size, blurred).
sampler2D Colour : register(s0);
sampler2D Occlusion : register(s1);

#include "ScreenQuadVS.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    float4 c = tex2D(Colour, i.uv);
    float ao = saturate(tex2D(Occlusion, i.uv).r);
    return float4(c.rgb * ao, c.a);
}
