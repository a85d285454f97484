// Work an earlier step of the post chain leaves to the pass that reads the
// image next: with USE_AO the colour is darkened by the blurred occlusion
// in layer 3, then with USE_GLOW the blurred glow in layer 2 is added,
// times Intensity. Both are smaller than the image and read filtered.
#ifdef USE_GLOW
float Intensity;
sampler2D FoldGlow : register(s2);
#endif
#ifdef USE_AO
sampler2D FoldOcclusion : register(s3);
#endif

float3 foldIn(float3 rgb, float2 uv)
{
#ifdef USE_AO
    rgb *= saturate(tex2D(FoldOcclusion, uv).r);
#endif
#ifdef USE_GLOW
    rgb += max(tex2D(FoldGlow, uv).rgb, 0.0) * Intensity;
#endif
    return rgb;
}

// Linear colour to the display's gamma (2.2).
float3 displayCurve(float3 rgb)
{
    return pow(max(rgb, 0.0), 1.0 / 2.2);
}
