//[VORN_BEGIN]
//title LppLightPass
//subject Light pre-pass: one light added into the light target (rgb diffuse, a specular), from the depth and normal targets. DISTANT, POINT or SPOTLIGHT picks the kind; SHADOW with one of SH0 to SH32 reads a shadow map with a filter of that many texels.
//function vertexMain : vs_main
//function pixelMain : ps_main
//config baseMaterial : transparent_one_one
//float4x4 Projection : Projection;
//[VORN_END]

// Set by the light loop for each light; positions and directions are in
// view space. WorldViewProjection is the identity for a full-screen quad.
float4x4 WorldViewProjection;
float4x4 Projection;
float3 LightColor;
float3 LightPosition;
float3 LightDirection;
float2 SpotlightAngles;     // cos(inner), cos(outer)
float InvLightRadiusSqr;
#ifdef USE_SHADOW
float4x4 ShadowWorldViewProj; // view space to the shadow map's clip space
float ShadowMaxD;
float3 ShadowColor;
float2 ShadowMapSize;
float ShadowEpsilon;
#endif

sampler2D DepthMap : register(s0);
sampler2D NormalMap : register(s1);
#ifdef USE_SHADOW
sampler2D ShadowMap : register(s2);
sampler2D RandRot : register(s3);
#endif

#include "LppClipVS.hlsl"
#include "LightFalloff.hlsl"

#ifdef USE_SHADOW
// Filter radius in shadow-map texels.
#if defined(USE_SH32)
#define SHADOW_RADIUS 32.0
#elif defined(USE_SH16)
#define SHADOW_RADIUS 16.0
#elif defined(USE_SH8)
#define SHADOW_RADIUS 8.0
#elif defined(USE_SH4)
#define SHADOW_RADIUS 4.0
#elif defined(USE_SH2)
#define SHADOW_RADIUS 2.0
#elif defined(USE_SH1)
#define SHADOW_RADIUS 1.0
#endif

float shadowTap(float2 uv, float depth)
{
    return depth - ShadowEpsilon <= tex2D(ShadowMap, uv).r ? 1.0 : 0.0;
}

// 1 lit, 0 in shadow. SH0 takes one sample; the others a ring of eight
// samples turned by a random rotation per pixel, so that wide filters blur
// instead of banding.
float shadowFactor(float3 viewPos, float2 screenUv)
{
    float4 s = mul(float4(viewPos, 1.0), ShadowWorldViewProj);
    float3 p = s.xyz / s.w;
    float2 uv = p.xy * 0.5 + 0.5;
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0 || p.z > 1.0)
        return 1.0;
#ifdef SHADOW_RADIUS
    float2 rot = (tex2D(RandRot, screenUv * ShadowMapSize / 64.0).xy - 0.5) * 2.0;
    float2 texel = SHADOW_RADIUS / ShadowMapSize;
    float lit = shadowTap(uv, p.z);
    for (int k = 0; k < 8; k++) {
        float a = float(k) * 0.785398;
        float2 d = float2(cos(a), sin(a)) * (0.5 + 0.5 * fmod(float(k), 2.0));
        d = float2(d.x * rot.x - d.y * rot.y, d.x * rot.y + d.y * rot.x);
        lit += shadowTap(uv + d * texel, p.z);
    }
    return lit / 9.0;
#else
    return shadowTap(uv, p.z);
#endif
}
#endif

float4 ps_main(VSOut i) : COLOR0
{
    float2 ndc = i.clip.xy / i.clip.w;
    // Render-target rows run bottom-up here, as clip-space y does.
    float2 uv = ndc * 0.5 + 0.5;
    float depth = tex2D(DepthMap, uv).r;
    if (depth <= 0.0)
        return float4(0.0, 0.0, 0.0, 0.0);
    float3 p = float3(ndc.x / Projection[0][0], ndc.y / Projection[1][1], 1.0) * depth;

    float attenuation = 1.0;
#ifdef USE_DISTANT
    float3 l = -normalize(LightDirection);
#else
    float3 d = LightPosition - p;
    attenuation = rangeFalloff(d, InvLightRadiusSqr);
    // Most of a light volume's pixels lie outside the light's reach.
    if (attenuation <= 0.0)
        return float4(0.0, 0.0, 0.0, 0.0);
    float3 l = normalize(d);
#ifdef USE_SPOTLIGHT
    attenuation *= coneFalloff(-l, LightDirection, SpotlightAngles);
#endif
#endif
    float4 nt = tex2D(NormalMap, uv);
    float3 n = normalize(nt.xyz);
    float lambert = saturate(dot(n, l));
    float3 v = normalize(-p);
    float3 h = normalize(l + v);
    float specular = lambert > 0.0 ? pow(saturate(dot(n, h)), exp2(10.0 * nt.w + 2.0)) : 0.0;
    float3 colour = LightColor * attenuation;
#ifdef USE_SHADOW
    float lit = shadowFactor(p, uv);
    // Shadowed parts take the shadow colour instead of darkness.
    float3 diffuse = lerp(ShadowColor * attenuation, colour * lambert, lit);
    specular *= lit;
#else
    float3 diffuse = colour * lambert;
#endif
    return float4(diffuse, specular * dot(colour, float3(0.3, 0.59, 0.11)) * lambert);
}
