// How a point or spot light fades: to nothing at its radius, given as
// 1 / radius^2, and across a spot's cone from cos(inner) to cos(outer).
float rangeFalloff(float3 toLight, float invRadiusSqr)
{
    return saturate(1.0 - dot(toLight, toLight) * invRadiusSqr);
}

float coneFalloff(float3 fromLight, float3 spotDirection, float2 spotAngles)
{
    float c = dot(fromLight, normalize(spotDirection));
    return saturate((c - spotAngles.y) / max(spotAngles.x - spotAngles.y, 0.0001));
}
