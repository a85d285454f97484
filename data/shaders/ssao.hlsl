//[VORN_BEGIN]
//title ssao
//subject Post chain: screen-space ambient occlusion from the linear depth target, drawn at half the screen's size; white is open, dark is occluded
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: the depth target (view depth; 0 where nothing was drawn);
// layer 1: random vectors in the unit ball (repeated over the screen).
// SSAO_REACH: the sampling radius in view units; MAX_DEPTH_DECLINE: an
// occluder further in front than this does not count; DEPTH_ALIASING_EPISILON:
// depth differences below this are the surface itself;
// SSAO_OUTPUT_MULTIPLIER: the strength. TexelSize of layer 0.
float4 TexelSize;
float SSAO_REACH;
float MAX_DEPTH_DECLINE;
float DEPTH_ALIASING_EPISILON;
float SSAO_OUTPUT_MULTIPLIER;
sampler2D DepthMap : register(s0);
sampler2D RandVec : register(s1);

#include "ScreenQuadVS.hlsl"

float4 ps_main(VSOut i) : COLOR0
{
    float depth = tex2D(DepthMap, i.uv).r;
    if (depth <= 0.0)
        return float4(1.0, 1.0, 1.0, 1.0);
    // A random rotation and scale of the sampling pattern per pixel.
    float3 r = tex2D(RandVec, i.uv * TexelSize.zw / 512.0).rgb * 2.0 - 1.0;
    float2 rot = normalize(r.xy + float2(0.001, 0.0));
    float2 rot2 = float2(-rot.y, rot.x);
    // The reach, seen at this depth, in texture coordinates (a 60 degree
    // view: the screen height covers about 1.15 x depth).
    float reach = SSAO_REACH / (depth * 1.15) * (0.75 + 0.25 * r.z);
    float2 aspect = float2(TexelSize.w * TexelSize.x, 1.0) * reach;
    // Pairs of samples on opposite sides: where the pair's mean depth lies in
    // front of the pixel, the pixel sits in a crease. A plane (even seen
    // at a slant) gives no crease, an outer edge a negative one.
    float occlusion = 0.0;
    float2 pattern[4] = { float2(0.25, 0.0), float2(0.0, 0.5), float2(0.53, 0.53), float2(-0.71, 0.71) };
    for (int k = 0; k < 4; k++) {
        float2 offset = (rot * pattern[k].x + rot2 * pattern[k].y) * aspect;
        float d1 = tex2D(DepthMap, i.uv + offset).r;
        float d2 = tex2D(DepthMap, i.uv - offset).r;
        float crease = depth - (d1 + d2) * 0.5;
        if (d1 > 0.0 && d2 > 0.0 && crease > DEPTH_ALIASING_EPISILON && crease < MAX_DEPTH_DECLINE)
            occlusion += 1.0 - crease / MAX_DEPTH_DECLINE * 0.5;
    }
    float ao = saturate(1.0 - occlusion / 4.0 * SSAO_OUTPUT_MULTIPLIER);
    return float4(ao, ao, ao, 1.0);
}
