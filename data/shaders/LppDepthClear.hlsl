//[VORN_BEGIN]
//title LppDepthClear
//subject Light pre-pass: starts the normal and depth targets of a frame. A depth of 0 marks a pixel that no surface covers; every later pass reads it so.
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

#include "ScreenQuadVS.hlsl"

struct PSOut {
    float4 normal : COLOR0;
    float4 depth : COLOR1;
};

PSOut ps_main()
{
    PSOut o;
    o.normal = float4(0.0, 0.0, 0.0, 0.0);
    o.depth = float4(0.0, 0.0, 0.0, 0.0);
    return o;
}
