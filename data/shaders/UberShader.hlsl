//[VORN_BEGIN]
//title UberShader
//subject Default program of LightWave surfaces drawn forward (transparent ones): colour, diffuse, specular, transparency and reflection maps, lit by the forward light table
//function vertexMain : vs_main
//function pixelMain : ps_main
//VORN_PP:D:TRANSPARENT://config baseMaterial : transparent
//VORN_PP:D:TEX_COLOR://texture 0 : Color ;
//VORN_PP:D:TEX_DIFFUSE://texture 1 : Diffuse ;
//VORN_PP:D:TEX_SPECULAR://texture 2 : Specularity ;
//VORN_PP:D:TEX_TRANSPARENCY://texture 3 : Transparency ;
//VORN_PP:D:TEX_REFLECCUBE://texture 4 : ReflectionImage ; cube
//VORN_PP:D:TEX_REFLECIMG://VORN_PP:U:TEX_REFLECCUBE://texture 4 : ReflectionImage ;
//float4x4 WorldViewProjection : WorldViewProjection;
//float4x4 World : World;
//float4x4 ViewInverse : ViewInverse;
//float3 BaseColor : Surface_BaseColor; pixel
//float3 Luminosity : Surface_Luminosity; pixel
//float3 Diffuse : Surface_Diffuse; pixel
//float3 Specularity : Surface_Specularity; pixel
//float3 Reflectivity : Surface_Reflectivity; pixel
//float3 Transparency : Surface_Transparency; pixel
//float Roughness : Surface_Roughness; pixel
//float4 Ambient : LightAmbient0; pixel
//float3 LightsIni : LightsIni; pixel
//float3 LightsNum : LightsNum; pixel
//float3 LightParams : LightParams; pixel
//[VORN_END]

// Texture units follow the slot numbers of the block above.
float4x4 WorldViewProjection;
float4x4 World;
float4x4 ViewInverse;
float3 BaseColor;
float3 Luminosity;
float3 Diffuse;
float3 Specularity;
float3 Reflectivity;
float3 Transparency;
float Roughness;
float4 Ambient;

struct LightIndices { float LightDirsIni; float LightPointsIni; float LightSpotsIni; };
struct LightCounts { float LightDirsNum; float LightPointsNum; float LightSpotsNum; };
struct LightParam {
    float3 LightColor;
    float3 LightPosition;
    float3 LightDirection;
    float InvLightRadiusSqr;
    float2 SpotlightAngles;
};
LightIndices LightsIni;
LightCounts LightsNum;
LightParam LightParams[5];

#ifdef USE_TEX_COLOR
sampler2D ColorMap : register(s0);
#endif
#ifdef USE_TEX_DIFFUSE
sampler2D DiffuseMap : register(s1);
#endif
#ifdef USE_TEX_SPECULAR
sampler2D SpecularMap : register(s2);
#endif
#ifdef USE_TEX_TRANSPARENCY
sampler2D TransparencyMap : register(s3);
#endif
#ifdef USE_TEX_REFLECCUBE
samplerCUBE ReflectionCube : register(s4);
#elif defined(USE_TEX_REFLECIMG)
sampler2D ReflectionMap : register(s4);
#endif

#include "SurfaceMaps.hlsl"
#include "LightFalloff.hlsl"

struct VSOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float3 worldPos : TEXCOORD2;
};

VSOut vs_main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
{
    VSOut o;
    o.pos = mul(pos, WorldViewProjection);
    o.uv = uv;
    o.normal = mul(float4(normal, 0.0), World).xyz;
    o.worldPos = mul(pos, World).xyz;
    return o;
}

// Diffuse and specular weight of one light for a surface point.
void addLight(int i, float3 n, float3 p, float3 v, inout float3 diffuse, inout float3 specular)
{
    LightParam l = LightParams[i];
    float3 toLight;
    float attenuation = 1.0;
    if (float(i) < LightsIni.LightPointsIni) {
        toLight = -l.LightDirection;
    } else {
        float3 d = l.LightPosition - p;
        attenuation = rangeFalloff(d, l.InvLightRadiusSqr);
        toLight = normalize(d);
        if (float(i) >= LightsIni.LightSpotsIni) {
            attenuation *= coneFalloff(-toLight, l.LightDirection, l.SpotlightAngles);
        }
    }
    float lambert = saturate(dot(n, toLight));
    diffuse += l.LightColor * lambert * attenuation;
    float3 h = normalize(toLight + v);
    specular += l.LightColor * pow(saturate(dot(n, h)), Roughness) * attenuation * (lambert > 0.0 ? 1.0 : 0.0);
}

float4 ps_main(VSOut i) : COLOR0
{
    float3 n = normalize(i.normal);
    float3 eye = ViewInverse[3].xyz;
    float3 v = normalize(eye - i.worldPos);

    float3 colour = surfaceColour(i.uv);
    float diffuseAmount = surfaceDiffuse(i.uv);
    float specularAmount = surfaceSpecular(i.uv);

    float3 diffuse = float3(0.0, 0.0, 0.0);
    float3 specular = float3(0.0, 0.0, 0.0);
    float lights = LightsNum.LightDirsNum + LightsNum.LightPointsNum + LightsNum.LightSpotsNum;
    for (int k = 0; k < 5; k++) {
        if (float(k) < lights)
            addLight(k, n, i.worldPos, v, diffuse, specular);
    }
    float3 result = colour * (Ambient.rgb + diffuse * diffuseAmount + Luminosity.x) + specular * specularAmount;

#if defined(USE_TEX_REFLECCUBE) || defined(USE_TEX_REFLECIMG)
    float3 r = reflect(-v, n);
#ifdef USE_TEX_REFLECCUBE
    float3 reflection = texCUBE(ReflectionCube, r).rgb;
#else
    float3 reflection = tex2D(ReflectionMap, r.xy * 0.5 + 0.5).rgb;
#endif
    result = lerp(result, reflection, saturate(Reflectivity.x));
#endif

    float alpha = 1.0 - Transparency.x;
#ifdef USE_TEX_TRANSPARENCY
    alpha = 1.0 - saturate(Transparency.x * tex2D(TransparencyMap, i.uv).r);
#endif
    return float4(result, alpha);
}
