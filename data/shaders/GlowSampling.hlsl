// Shared by the blur and the compose of the glow chain: the quad, the
// image in layer 0 read with bilinear filtering, and the Intensity both
// scale their result by. TexelSize of layer 0 (1 / width, 1 / height,
// width, height), set by the renderer per draw.
float4 TexelSize;
float Intensity;
sampler2D Source : register(s0);

#include "ScreenQuadVS.hlsl"

// The image `texels` texels away along `step` (a texel-sized vector).
float4 sampleAt(float2 uv, float2 step, float texels)
{
    return tex2D(Source, uv + step * texels);
}
