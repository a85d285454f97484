//[VORN_BEGIN]
//title DofCocArtist
//subject Post chain, depth of field: the circle of confusion from an artist's ranges (sharp at the focused distance, fully blurred at the nearest and furthest distances) into alpha, the colour kept
//function vertexMain : vs_main
//function pixelMain : ps_main
//float DofFocalRangeMin : DofFocalRangeMin; pixel
//float DofFocalRangeMax : DofFocalRangeMax; pixel
//float DofFocalRangeFocused : DofFocalRangeFocused; pixel
//[VORN_END]

float DofFocalRangeMin;
float DofFocalRangeMax;
float DofFocalRangeFocused;
sampler2D Colour : register(s0);
sampler2D DepthMap : register(s1);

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

float4 ps_main(VSOut i) : COLOR0
{
    float depth = tex2D(DepthMap, i.uv).r;
    if (depth <= 0.0)
        depth = 1.0e6;
    float f = DofFocalRangeFocused;
    float coc;
    if (depth < f)
        coc = saturate((f - depth) / max(f - DofFocalRangeMin, 0.001));
    else
        coc = saturate((depth - f) / max(DofFocalRangeMax - f, 0.001));
    // Fully blurred is 16 pixels across.
    return float4(tex2D(Colour, i.uv).rgb, coc * 0.4);
}
