//[VORN_BEGIN]
//title DownSampleBlur
//subject Post chain: halves an image (colour and alpha) with a 4 x 4 tent, four bilinear taps (USE_BOX: the 2 x 2 mean, one tap); the steps down the glow pyramid
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: the image to halve, sampled bilinearly. TexelSize is its texel
// (1 / width, 1 / height, width, height), set by the renderer per draw.
float4 TexelSize;
sampler2D Source : register(s0);

#include "ScreenQuadVS.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
#ifdef USE_BOX
    // The target's texel centre is the corner of four source texels.
    return tex2D(Source, i.uv);
#else
    // Each tap sits on a corner shared by four source texels: 16 texels in all.
    float2 d = TexelSize.xy;
    float4 c = tex2D(Source, i.uv + float2(-d.x, -d.y));
    c += tex2D(Source, i.uv + float2(d.x, -d.y));
    c += tex2D(Source, i.uv + float2(-d.x, d.y));
    c += tex2D(Source, i.uv + float2(d.x, d.y));
    return c * 0.25;
#endif
}
