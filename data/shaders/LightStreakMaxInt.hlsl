//[VORN_BEGIN]
//title LightStreakMaxInt
//subject Post chain, light streaks: keeps the bright spots that start streaks (glow mask above the glow minimum, colour near the colour key) at a quarter of the screen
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
    // Halving again: the brightest of four bilinear taps, so that a small
    // bright point survives the reduction.
    float2 d = TexelSize.xy * 0.5;
    float4 a = tex2D(Source, i.uv + float2(-d.x, -d.y));
    float4 b = tex2D(Source, i.uv + float2(d.x, -d.y));
    float4 c = tex2D(Source, i.uv + float2(-d.x, d.y));
    float4 e = tex2D(Source, i.uv + float2(d.x, d.y));
    float4 m = max(max(a, b), max(c, e));
    float glow = smoothstep(limitalpha.x, limitalpha.y, m.a);
    float3 colour = max(m.rgb, 0.0);
    float match = 1.0 - saturate(length(saturate(colour) - colorkey) * 0.57735);
    float keyed = smoothstep(limitcolor.x, limitcolor.y, match);
    return float4(colour * glow * keyed, 1.0);
}
