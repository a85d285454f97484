//[VORN_BEGIN]
//title Gamma
//subject Post chain: linear colour to the display's gamma (2.2); as the frame's finishing pass it also darkens by the ambient occlusion and adds the glow first
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: the image, read at its own texels. USE_AO and USE_GLOW fold in
// the occlusion and the glow (layers 3 and 2); USE_LINEAR leaves the curve
// out.
sampler2D Source : register(s0);

#include "PostFold.hlsl"

#include "ScreenQuadVS.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    float4 c = tex2D(Source, i.uv);
    float3 rgb = foldIn(c.rgb, i.uv);
#ifndef USE_LINEAR
    rgb = displayCurve(rgb);
#endif
    return float4(rgb, c.a);
}
