//[VORN_BEGIN]
//title ComposeUpSample
//subject Post chain: adds a smaller image over a larger target (bilinear up-sampling), scaled by an intensity; drawn with additive blending
//function vertexMain : vs_main
//function pixelMain : ps_main
//config baseMaterial : transparent_one_one
//[VORN_END]

float Intensity;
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
    // The blended material keeps only fragments with alpha above 0; the
    // renderer writes colour only, so the target's alpha stays.
    return float4(max(tex2D(Source, i.uv).rgb, 0.0) * Intensity, 1.0);
}
