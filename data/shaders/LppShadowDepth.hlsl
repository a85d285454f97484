//[VORN_BEGIN]
//title LppShadowDepth
//subject Shadow map of a spot or distant light: the light's clip depth (z / w, 0 near to 1 far) of the nearest surface
//function vertexMain : vs_main
//function pixelMain : ps_main
//float4x4 WorldViewProjection : WorldViewProjection;
//[VORN_END]

float4x4 WorldViewProjection;

#include "LppClipVS.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    float d = i.clip.z / i.clip.w;
    return float4(d, d, d, 1.0);
}
