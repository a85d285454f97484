//[VORN_BEGIN]
//title GlowAlphaMul
//subject Post chain: the glow source, the colour weighted by the glow mask the surfaces wrote into alpha
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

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
    float4 c = tex2D(Source, i.uv);
    float mask = saturate(c.a);
    return float4(max(c.rgb, 0.0) * mask, mask);
}
