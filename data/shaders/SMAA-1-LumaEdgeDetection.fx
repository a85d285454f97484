//[VORN_BEGIN]
//title SMAA-1-LumaEdgeDetection
//subject Sub-pixel anti-aliasing, first pass: marks luminance edges, red for an edge with the left neighbour, green for one with the neighbour above; pixels with no edge on any side are discarded, so that only those next to an edge are marked for the later passes
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: the image. TexelSize of layer 0. Rows run upward: the
// neighbour above is at +y.
float4 TexelSize;
sampler2D Colour : register(s0);

#include "ScreenQuadVS.hlsl"

float luma(float2 uv)
{
    return dot(saturate(tex2D(Colour, uv).rgb), float3(0.2126, 0.7152, 0.0722));
}

float4 ps_main(VSOut i) : COLOR0
{
    float l = luma(i.uv);
    float left = abs(l - luma(i.uv - float2(TexelSize.x, 0.0)));
    float top = abs(l - luma(i.uv + float2(0.0, TexelSize.y)));
    float right = abs(l - luma(i.uv + float2(TexelSize.x, 0.0)));
    float bottom = abs(l - luma(i.uv - float2(0.0, TexelSize.y)));
    float2 e = step(0.1, float2(left, top));
    // Kept (and marked) when any side has an edge: the blend pass mixes
    // across the right and bottom edges too.
    if (max(max(left, top), max(right, bottom)) < 0.1)
        discard;
    return float4(e, 0.0, 1.0);
}
