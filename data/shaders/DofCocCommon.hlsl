// Shared by the two circle-of-confusion shaders, which differ only in
// circleOfConfusion(depth), defined before this file is included.
// Drawn at half the screen's size: layer 0, the colour, is read between
// four of its texels (their mean); layer 1, the depth target, is read
// without filtering (0 where nothing was drawn: the backdrop, far away).
// Alpha out: the blur radius, 1 = 40 pixels of the full-size image.
// USE_AO and USE_GLOW fold in the occlusion and the glow (layers 3 and 2).
sampler2D Colour : register(s0);
sampler2D DepthMap : register(s1);

#include "PostFold.hlsl"

#include "ScreenQuadVS.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    float depth = tex2D(DepthMap, i.uv).r;
    if (depth <= 0.0)
        depth = 1.0e6;
    return float4(foldIn(tex2D(Colour, i.uv).rgb, i.uv), saturate(circleOfConfusion(depth)));
}
