//[VORN_BEGIN]
//title Gamma
//subject Post chain: linear colour to the display's gamma (2.2); as the frame's finishing pass it also darkens by the ambient occlusion and adds the glow first
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: the image, read at its own texels. Switches: USE_GLOW adds
// layer 1 (the blurred glow, smaller) times Intensity; USE_AO darkens by
// layer 2 (the blurred occlusion, half size) before that; USE_LINEAR
// leaves the curve out.
sampler2D Source : register(s0);
#ifdef USE_GLOW
float Intensity;
sampler2D Glow : register(s1);
#endif
#ifdef USE_AO
sampler2D Occlusion : register(s2);
#endif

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
    float3 rgb = c.rgb;
#ifdef USE_AO
    rgb *= saturate(tex2D(Occlusion, i.uv).r);
#endif
#ifdef USE_GLOW
    rgb += max(tex2D(Glow, i.uv).rgb, 0.0) * Intensity;
#endif
#ifndef USE_LINEAR
    rgb = pow(max(rgb, 0.0), 1.0 / 2.2);
#endif
    return float4(rgb, c.a);
}
