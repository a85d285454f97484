//[VORN_BEGIN]
//title LppFinalPass
//subject Light pre-pass colour pass: a surface's colours and maps lit by the accumulated light target; writes the colour (alpha: the surface's glow, the glow mask) and the view depth again. TEX_REFLECIMG makes the reflective variant.
//function vertexMain : vs_main
//function pixelMain : ps_main
//float4x4 WorldViewProjection : WorldViewProjection;
//float4x4 WorldView : WorldView;
//float4x4 ViewInverse : ViewInverse;
//float3 BaseColor : Surface_BaseColor; pixel
//float3 Luminosity : Surface_Luminosity; pixel
//float3 Diffuse : Surface_Diffuse; pixel
//float3 Specularity : Surface_Specularity; pixel
//float3 Reflectivity : Surface_Reflectivity; pixel
//float3 GlowValue : Surface_GlowValue; pixel
//float4 Ambient : LightAmbient0; pixel
//[VORN_END]

float4x4 WorldViewProjection;
float4x4 WorldView;
float4x4 ViewInverse;
float3 BaseColor;
float3 Luminosity;
float3 Diffuse;
float3 Specularity;
float3 Reflectivity;
float3 GlowValue;
float4 Ambient;

// The renderer fills the layers in this order: the light target, then each
// present map only: colour, luminosity, diffuse, specular, and for a
// reflective surface the reflection image, the reflectivity map and the
// normal map. The light target leads because a material has four layers
// here; the sampler numbers follow from the maps a variant has.
#ifdef USE_TEX_COLOR
#define HAS_COLOR 1
#else
#define HAS_COLOR 0
#endif
#ifdef USE_TEX_LUMINOSITY
#define HAS_LUMINOSITY 1
#else
#define HAS_LUMINOSITY 0
#endif
#ifdef USE_TEX_DIFFUSE
#define HAS_DIFFUSE 1
#else
#define HAS_DIFFUSE 0
#endif
#ifdef USE_TEX_SPECULAR
#define HAS_SPECULAR 1
#else
#define HAS_SPECULAR 0
#endif
#ifdef USE_TEX_REFLECIMG
#define HAS_REFLECIMG 1
#else
#define HAS_REFLECIMG 0
#endif
#if defined(USE_TEX_REFLECIMG) && defined(USE_TEX_REFLECTIVITY)
#define HAS_REFLECTIVITY 1
#else
#define HAS_REFLECTIVITY 0
#endif
#if defined(USE_TEX_REFLECIMG) && defined(USE_TEX_NORMAL)
#define HAS_NORMAL 1
#else
#define HAS_NORMAL 0
#endif
#ifdef USE_TEX_REFLECCUBE
#define REFLECTION_SAMPLER samplerCUBE
#else
#define REFLECTION_SAMPLER sampler2D
#endif

#define SLOT_COLORMAP (1)
#define SLOT_LUMINOSITYMAP (1 + HAS_COLOR)
#define SLOT_DIFFUSEMAP (1 + HAS_COLOR + HAS_LUMINOSITY)
#define SLOT_SPECULARMAP (1 + HAS_COLOR + HAS_LUMINOSITY + HAS_DIFFUSE)
#define SLOT_REFLECTIONMAP (1 + HAS_COLOR + HAS_LUMINOSITY + HAS_DIFFUSE + HAS_SPECULAR)
#define SLOT_REFLECTIVITYMAP (1 + HAS_COLOR + HAS_LUMINOSITY + HAS_DIFFUSE + HAS_SPECULAR + HAS_REFLECIMG)
#define SLOT_NORMALMAP (1 + HAS_COLOR + HAS_LUMINOSITY + HAS_DIFFUSE + HAS_SPECULAR + HAS_REFLECIMG + HAS_REFLECTIVITY)
#define SLOT_LIGHTMAP (0)

#if HAS_COLOR
#define SAMPLER_TYPE sampler2D
#define SAMPLER_NAME ColorMap
#define SAMPLER_SLOT SLOT_COLORMAP
#include "SamplerSlot.hlsl"
#endif
#if HAS_LUMINOSITY
#define SAMPLER_TYPE sampler2D
#define SAMPLER_NAME LuminosityMap
#define SAMPLER_SLOT SLOT_LUMINOSITYMAP
#include "SamplerSlot.hlsl"
#endif
#if HAS_DIFFUSE
#define SAMPLER_TYPE sampler2D
#define SAMPLER_NAME DiffuseMap
#define SAMPLER_SLOT SLOT_DIFFUSEMAP
#include "SamplerSlot.hlsl"
#endif
#if HAS_SPECULAR
#define SAMPLER_TYPE sampler2D
#define SAMPLER_NAME SpecularMap
#define SAMPLER_SLOT SLOT_SPECULARMAP
#include "SamplerSlot.hlsl"
#endif
#if HAS_REFLECIMG
#define SAMPLER_TYPE REFLECTION_SAMPLER
#define SAMPLER_NAME ReflectionMap
#define SAMPLER_SLOT SLOT_REFLECTIONMAP
#include "SamplerSlot.hlsl"
#endif
#if HAS_REFLECTIVITY
#define SAMPLER_TYPE sampler2D
#define SAMPLER_NAME ReflectivityMap
#define SAMPLER_SLOT SLOT_REFLECTIVITYMAP
#include "SamplerSlot.hlsl"
#endif
#if HAS_NORMAL
#define SAMPLER_TYPE sampler2D
#define SAMPLER_NAME NormalMap
#define SAMPLER_SLOT SLOT_NORMALMAP
#include "SamplerSlot.hlsl"
#endif
#define SAMPLER_TYPE sampler2D
#define SAMPLER_NAME LightMap
#define SAMPLER_SLOT SLOT_LIGHTMAP
#include "SamplerSlot.hlsl"

#include "SurfaceMaps.hlsl"
#include "NormalMap.hlsl"

struct VSOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float4 clip : TEXCOORD1;
    float3 viewPos : TEXCOORD2;
    float3 normal : TEXCOORD3;
#if HAS_NORMAL
    float3 tangent : TEXCOORD4;
    float3 binormal : TEXCOORD5;
#endif
#ifdef USE_UV2INTEX2
    float2 uv2 : TEXCOORD6;
#endif
};

#if HAS_NORMAL && defined(USE_UV2INTEX2)
VSOut vs_main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0, float3 tangent : TANGENT,
              float3 binormal : BINORMAL)
#elif HAS_NORMAL
VSOut vs_main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0, float3 tangent : TANGENT,
              float3 binormal : BINORMAL)
#elif defined(USE_UV2INTEX2)
VSOut vs_main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0, float3 binormal : BINORMAL)
#else
VSOut vs_main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
#endif
{
    VSOut o;
    o.pos = mul(pos, WorldViewProjection);
    o.uv = uv;
    o.clip = o.pos;
    o.viewPos = mul(pos, WorldView).xyz;
    o.normal = mul(float4(normal, 0.0), WorldView).xyz;
#if HAS_NORMAL
    o.tangent = mul(float4(tangent, 0.0), WorldView).xyz;
    o.binormal = mul(float4(binormal, 0.0), WorldView).xyz;
#endif
#ifdef USE_UV2INTEX2
    // The second UV set travels in the binormals of a tangent mesh.
    o.uv2 = binormal.xy;
#endif
    return o;
}

struct PSOut {
    float4 colour : COLOR0;
    float4 depth : COLOR1;
};

PSOut ps_main(VSOut i)
{
    float2 ndc = i.clip.xy / i.clip.w;
    // Render-target rows run bottom-up here, as clip-space y does.
    float4 light = tex2D(LightMap, ndc * 0.5 + 0.5);

    float3 colour = surfaceColour(i.uv);
    float3 luminosity = Luminosity.xxx;
#if HAS_LUMINOSITY
#ifdef USE_UV2INTEX2
    luminosity *= tex2D(LuminosityMap, i.uv2).rgb;
#else
    luminosity *= tex2D(LuminosityMap, i.uv).rgb;
#endif
#endif
    float diffuse = surfaceDiffuse(i.uv);
    float specular = surfaceSpecular(i.uv);
    float3 result = colour * (Ambient.rgb + light.rgb * diffuse + luminosity) + light.aaa * specular;

#if HAS_REFLECIMG
    float3 n = normalize(i.normal);
#if HAS_NORMAL
    n = mappedNormal(tex2D(NormalMap, i.uv).xyz, i.tangent, i.binormal, n);
#endif
    float3 r = reflect(normalize(i.viewPos), n);
#ifdef USE_TEX_REFLECCUBE
    float3 reflection = texCUBE(ReflectionMap, mul(float4(r, 0.0), ViewInverse).xyz).rgb;
#else
    float3 reflection = tex2D(ReflectionMap, r.xy * 0.5 + 0.5).rgb;
#endif
    float amount = Reflectivity.x;
#if HAS_REFLECTIVITY
    amount *= tex2D(ReflectivityMap, i.uv).r;
#endif
    result = lerp(result, reflection, saturate(amount));
#endif

    PSOut o;
    o.colour = float4(result, saturate(GlowValue.x));
    o.depth = float4(i.viewPos.z, 0.0, 0.0, 1.0);
    return o;
}
