//[VORN_BEGIN]
//title SMAA-2-BlendingWeightCalculation
//subject Sub-pixel anti-aliasing, second pass: for each edge pixel, the length of its edge run both ways (two pixels a step through the search table) and the crossing edges at its ends give, from the area map, how much of each neighbour it takes
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: the edges of the first pass (r: edge with the left neighbour,
// g: edge with the neighbour above); layer 1: the area map; layer 2: the search table (unfiltered).
float4 TexelSize;
sampler2D Edges : register(s0);
sampler2D AreaMap : register(s1);
sampler2D SearchTex : register(s2);

#include "ScreenQuadVS.hlsl"

// The area map holds 3 x 3 patterns (crossing edge at each end of an edge
// run: none, on the plus side, on the minus side) of 17 x 17 distances
// (pixels before and after this one along the run); red is the area on the
// plus side, green on the minus side, both stored doubled.
float2 area(float crossStart, float crossEnd, float dStart, float dEnd)
{
    float n = 17.0;
    float2 texel = float2(crossStart * n + min(dStart, n - 1.0) + 0.5, crossEnd * n + min(dEnd, n - 1.0) + 0.5);
    return tex2D(AreaMap, texel / (3.0 * n)).rg * 0.5;
}

float crossing(float plusSide, float minusSide)
{
    if (plusSide > 0.5 && minusSide < 0.5)
        return 1.0;
    if (minusSide > 0.5 && plusSide < 0.5)
        return 2.0;
    return 0.0;
}

// Counts the edge pixels that continue the run from this one, two per
// step: a bilinear tap 0.25 texel past the nearer of two pixels reads
// 0.75 x near + 0.25 x far, which the search table turns into the pixels
// found (red, halved) and whether both were edges (green: go on).
float searchX(float2 uv, float dir)
{
    float n = 0.0;
    for (int k = 0; k < 8; k++) {
        float v = tex2D(Edges, uv + float2(dir * (1.25 + 2.0 * k) * TexelSize.x, 0.0)).g;
        float4 s = tex2D(SearchTex, float2((floor(v * 4.0 + 0.5) + 0.5) / 5.0, 0.5));
        n += s.r * 2.0;
        if (s.g < 0.5)
            break;
    }
    return n;
}

float searchY(float2 uv, float dir)
{
    float n = 0.0;
    for (int k = 0; k < 8; k++) {
        float v = tex2D(Edges, uv + float2(0.0, dir * (1.25 + 2.0 * k) * TexelSize.y)).r;
        float4 s = tex2D(SearchTex, float2((floor(v * 4.0 + 0.5) + 0.5) / 5.0, 0.5));
        n += s.r * 2.0;
        if (s.g < 0.5)
            break;
    }
    return n;
}

// Out: r this pixel takes from above, g the pixel above takes from this one,
// b this pixel takes from the left, a the left one takes from this one.
float4 ps_main(VSOut i) : COLOR0
{
    float2 t = TexelSize.xy;
    float2 e = tex2D(Edges, i.uv).rg;
    float4 w = float4(0.0, 0.0, 0.0, 0.0);
    if (e.g > 0.5) {
        // A run along the row; the plus side is the row above.
        float before = searchX(i.uv, -1.0);
        float after = searchX(i.uv, 1.0);
        float2 up = float2(0.0, t.y);
        float2 start = i.uv - float2(before * t.x, 0.0);
        float2 end = i.uv + float2((after + 1.0) * t.x, 0.0);
        float2 a = area(crossing(tex2D(Edges, start + up).r, tex2D(Edges, start).r),
            crossing(tex2D(Edges, end + up).r, tex2D(Edges, end).r), before, after);
        w.g = a.x;
        w.r = a.y;
    }
    if (e.r > 0.5) {
        // A run along the column, counted upward; the plus side is the
        // column on the left.
        float before = searchY(i.uv, -1.0);
        float after = searchY(i.uv, 1.0);
        float2 left = float2(t.x, 0.0);
        float2 start = i.uv - float2(0.0, (before + 1.0) * t.y);
        float2 end = i.uv + float2(0.0, after * t.y);
        float2 a = area(crossing(tex2D(Edges, start - left).g, tex2D(Edges, start).g),
            crossing(tex2D(Edges, end - left).g, tex2D(Edges, end).g), before, after);
        w.a = a.x;
        w.b = a.y;
    }
    return w;
}
