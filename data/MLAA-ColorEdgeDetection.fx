//[VORN_BEGIN]
//title MLAA-ColorEdgeDetection
//subject Morphological anti-aliasing, first pass: marks colour edges, red for an edge with the left neighbour, green for one with the neighbour above; pixels without an edge are discarded so that the stencil marks the edge pixels alone
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

float4 TexelSize;
sampler2D Colour : register(s0);

struct VSOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
};

VSOut vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VSOut o;
    o.pos = float4(pos.xy, 0.0, 1.0);
    o.uv = uv;
    return o;
}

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
    float2 e = step(0.1, float2(left, top));
    if (e.x + e.y == 0.0)
        discard;
    return float4(e, 0.0, 1.0);
}
