//[VORN_BEGIN]
//title GlowAlphaMul
//subject Post chain: the glow source, the colour weighted by the glow mask the surfaces wrote into alpha, halved on the way (four bilinear taps, 16 texels)
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: the halved image with the glow mask in alpha. TexelSize of it.
float4 TexelSize;
sampler2D Source : register(s0);

#include "ScreenQuadVS.hlsl"

float4 masked(float2 uv)
{
    float4 c = tex2D(Source, uv);
    float mask = saturate(c.a);
    return float4(max(c.rgb, 0.0) * mask, mask);
}

float4 ps_main(VSOut i) : COLOR0
{
    // Each tap sits on a corner shared by four source texels; the mask
    // weights each group of four, so a glowing edge does not pick up the
    // colour of its dark neighbours.
    float2 d = TexelSize.xy;
    float4 c = masked(i.uv + float2(-d.x, -d.y));
    c += masked(i.uv + float2(d.x, -d.y));
    c += masked(i.uv + float2(-d.x, d.y));
    c += masked(i.uv + float2(d.x, d.y));
    return c * 0.25;
}
