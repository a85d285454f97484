// A normal map's texel (tangent-space axes stored as 0..1) turned into the
// space of the interpolated normal, tangent and binormal.
float3 mappedNormal(float3 texel, float3 tangent, float3 binormal, float3 n)
{
    float3 t = texel * 2.0 - 1.0;
    return normalize(t.x * normalize(tangent) + t.y * normalize(binormal) + t.z * n);
}
