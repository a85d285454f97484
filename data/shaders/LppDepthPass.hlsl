//[VORN_BEGIN]
//title LppDepthPass
//subject Light pre-pass, first pass: view-space normal (w: glossiness) into the normal target, linear view depth into the depth target
//function vertexMain : vs_main
//function pixelMain : ps_main
//float4x4 WorldViewProjection : WorldViewProjection;
//float4x4 WorldView : WorldView;
//float3 Glossiness : Surface_Glossiness; pixel
//[VORN_END]

// Layers, each only when present: the normal map, the glossiness map, then
// the best-fit normal table (unused here: the normal target holds 16-bit
// floats, which keep unit vectors well enough).
float4x4 WorldViewProjection;
float4x4 WorldView;
float3 Glossiness;

#ifdef USE_TEX_NORMAL
sampler2D NormalMap : register(s0);
#ifdef USE_TEX_GLOSSINESS
sampler2D GlossinessMap : register(s1);
#endif
#elif defined(USE_TEX_GLOSSINESS)
sampler2D GlossinessMap : register(s0);
#endif

#include "NormalMap.hlsl"

struct VSOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float viewZ : TEXCOORD2;
#ifdef USE_TEX_NORMAL
    float3 tangent : TEXCOORD3;
    float3 binormal : TEXCOORD4;
#endif
};

#ifdef USE_TEX_NORMAL
VSOut vs_main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0, float3 tangent : TANGENT,
              float3 binormal : BINORMAL)
#else
VSOut vs_main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
#endif
{
    VSOut o;
    o.pos = mul(pos, WorldViewProjection);
    o.uv = uv;
    o.normal = mul(float4(normal, 0.0), WorldView).xyz;
    o.viewZ = mul(pos, WorldView).z;
#ifdef USE_TEX_NORMAL
    o.tangent = mul(float4(tangent, 0.0), WorldView).xyz;
    o.binormal = mul(float4(binormal, 0.0), WorldView).xyz;
#endif
    return o;
}

struct PSOut {
    float4 normal : COLOR0;
    float4 depth : COLOR1;
};

PSOut ps_main(VSOut i)
{
    float3 n = normalize(i.normal);
#ifdef USE_TEX_NORMAL
    n = mappedNormal(tex2D(NormalMap, i.uv).xyz, i.tangent, i.binormal, n);
#endif
    float gloss = Glossiness.x;
#ifdef USE_TEX_GLOSSINESS
    gloss *= tex2D(GlossinessMap, i.uv).r;
#endif
    PSOut o;
    o.normal = float4(n, gloss);
    o.depth = float4(i.viewZ, 0.0, 0.0, 1.0);
    return o;
}
