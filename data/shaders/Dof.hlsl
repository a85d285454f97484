//[VORN_BEGIN]
//title Dof
//subject Post chain, depth of field: one direction of the blur at half size, each pixel spread by its circle of confusion (alpha), two passes 60 degrees apart; with USE_COMPOSE the full-size mix of the sharp image and the blurred one
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Blur: layer 0, the half-size colour with the circle of confusion in
// alpha (1 = 40 pixels of the full-size image), read without filtering;
// angle: the blur direction in radians; radiusScale: a factor on every
// circle. Compose: layer 0, the sharp full-size image (read without
// filtering); layer 1, the blurred half-size one; USE_AO and USE_GLOW
// fold the occlusion and the glow (layers 3 and 2) into the sharp image,
// USE_GAMMA puts the result through the display curve. TexelSize of layer 0.
float4 TexelSize;
float radiusScale;
sampler2D Source : register(s0);
#ifdef USE_COMPOSE
sampler2D Blurred : register(s1);
#include "PostFold.hlsl"
#else
float angle;
#endif

#include "ScreenQuadVS.hlsl"

#ifdef USE_COMPOSE

float4 ps_main(VSOut i) : COLOR0
{
    float4 sharp = tex2D(Source, i.uv);
    float4 blurred = tex2D(Blurred, i.uv);
    // The circle in full-size pixels: below one pixel the image stays
    // sharp, from two and a half it is the blurred one.
    float k = saturate((blurred.a * 40.0 * radiusScale - 0.5) * 0.5);
    float3 rgb = lerp(foldIn(sharp.rgb, i.uv), blurred.rgb, k);
#ifdef USE_GAMMA
    rgb = displayCurve(rgb);
#endif
    return float4(rgb, sharp.a);
}

#else

float4 ps_main(VSOut i) : COLOR0
{
    float4 centre = tex2D(Source, i.uv);
    // The radius in texels of this half-size image.
    float radius = centre.a * 20.0 * radiusScale;
    if (radius < 0.25)
        return centre;
    float2 dir = float2(cos(angle), sin(angle)) * TexelSize.xy;
    // Eight taps spread evenly over [-radius, radius], the whole pattern
    // shifted by a per-pixel amount under one spacing: where fixed taps
    // would paint faint copies of a bright shape along the direction, the
    // shift turns them into fine noise that the second pass and the
    // up-sampling smooth away.
    float shift = frac(52.9829189 * frac(dot(i.pos.xy, float2(0.06711056, 0.00583715)) + angle * 0.3183));
    float spacing = radius * 0.25;
    float3 sum = centre.rgb;
    float weight = 1.0;
    for (int k = 0; k < 8; k++) {
        float t = (float(k) + shift) * spacing - radius;
        float4 s = tex2D(Source, i.uv + dir * t);
        // A sharper neighbour (a circle smaller than its distance) does not
        // bleed into a blurred pixel.
        float w = saturate(s.a * 20.0 * radiusScale - abs(t) + 1.0);
        sum += s.rgb * w;
        weight += w;
    }
    return float4(sum / weight, centre.a);
}

#endif
