//[VORN_BEGIN]
//title LppShadowDepth
//subject Shadow map of a spot or distant light: the light's clip depth (z / w, 0 near to 1 far) of the nearest surface
//function vertexMain : vs_main
//function pixelMain : ps_main
//float4x4 WorldViewProjection : WorldViewProjection;
//[VORN_END]

float4x4 WorldViewProjection;

struct VSOut {
    float4 pos : POSITION;
    float4 clip : TEXCOORD0;
};

VSOut vs_main(float4 pos : POSITION)
{
    VSOut o;
    o.pos = mul(pos, WorldViewProjection);
    o.clip = o.pos;
    return o;
}

float4 ps_main(VSOut i) : COLOR0
{
    float d = i.clip.z / i.clip.w;
    return float4(d, d, d, 1.0);
}
