//[VORN_BEGIN]
//title LppLightClear
//subject Light pre-pass: empties the light target before the lights add up in it (rgb diffuse light, a specular intensity)
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

#include "ScreenQuadVS.hlsl"

float4 ps_main() : COLOR0
{
    return float4(0.0, 0.0, 0.0, 0.0);
}
