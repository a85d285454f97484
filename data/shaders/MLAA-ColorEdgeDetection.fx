//[VORN_BEGIN]
//title MLAA-ColorEdgeDetection
//subject Morphological anti-aliasing, first pass: marks colour edges, red for an edge with the left neighbour, green for one with the neighbour above; pixels with no edge on any side are discarded, so that only those next to an edge are marked for the later passes
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

float4 TexelSize;
sampler2D Colour : register(s0);

#include "ScreenQuadVS.hlsl"

float difference(float3 a, float2 uv)
{
    float3 d = abs(a - saturate(tex2D(Colour, uv).rgb));
    return max(d.r, max(d.g, d.b));
}

float4 ps_main(VSOut i) : COLOR0
{
    float3 c = saturate(tex2D(Colour, i.uv).rgb);
    float left = difference(c, i.uv - float2(TexelSize.x, 0.0));
    float top = difference(c, i.uv + float2(0.0, TexelSize.y));
    float right = difference(c, i.uv + float2(TexelSize.x, 0.0));
    float bottom = difference(c, i.uv - float2(0.0, TexelSize.y));
    float2 e = step(0.1, float2(left, top));
    // Kept (and marked) when any side has an edge: the blend pass mixes
    // across the right and bottom edges too.
    if (max(max(left, top), max(right, bottom)) < 0.1)
        discard;
    return float4(e, 0.0, 1.0);
}
