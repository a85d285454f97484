//[VORN_BEGIN]
//title SMAA-3-NeighborhoodBlending
//subject Sub-pixel anti-aliasing, last pass: each pixel mixes in its four neighbours by the weights of the second pass
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: the image; layer 1: the weights of the second pass (r: this
// pixel takes from above, g: the pixel above takes from this one, b: this
// pixel takes from the left, a: the left one takes from this one).
float4 TexelSize;
sampler2D Colour : register(s0);
sampler2D Weights : register(s1);

#include "ScreenQuadVS.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    float2 t = TexelSize.xy;
    float4 here = tex2D(Weights, i.uv);
    float fromTop = here.r;
    float fromLeft = here.b;
    float fromBottom = tex2D(Weights, i.uv - float2(0.0, t.y)).g;
    float fromRight = tex2D(Weights, i.uv + float2(t.x, 0.0)).a;
    float total = fromTop + fromBottom + fromLeft + fromRight;
    float4 c = tex2D(Colour, i.uv);
    if (total < 0.001)
        return c;
    float3 mixed = tex2D(Colour, i.uv + float2(0.0, t.y)).rgb * fromTop;
    mixed += tex2D(Colour, i.uv - float2(0.0, t.y)).rgb * fromBottom;
    mixed += tex2D(Colour, i.uv - float2(t.x, 0.0)).rgb * fromLeft;
    mixed += tex2D(Colour, i.uv + float2(t.x, 0.0)).rgb * fromRight;
    float taken = min(total, 1.0);
    return float4(c.rgb * (1.0 - taken) + mixed * (taken / total), c.a);
}
