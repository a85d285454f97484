//[VORN_BEGIN]
//title Gamma
//subject Post chain: linear colour to the display's gamma (2.2)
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
    return float4(pow(max(c.rgb, 0.0), 1.0 / 2.2), c.a);
}
