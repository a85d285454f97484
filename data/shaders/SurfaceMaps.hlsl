// A surface's colour and its diffuse and specular amounts, each times its
// map when the variant has one (USE_TEX_COLOR, USE_TEX_DIFFUSE,
// USE_TEX_SPECULAR). The includer declares BaseColor, Diffuse, Specularity
// and the samplers ColorMap, DiffuseMap and SpecularMap of its variant.
float3 surfaceColour(float2 uv)
{
    float3 colour = BaseColor;
#ifdef USE_TEX_COLOR
    colour *= tex2D(ColorMap, uv).rgb;
#endif
    return colour;
}

float surfaceDiffuse(float2 uv)
{
    float amount = Diffuse.x;
#ifdef USE_TEX_DIFFUSE
    amount *= tex2D(DiffuseMap, uv).r;
#endif
    return amount;
}

float surfaceSpecular(float2 uv)
{
    float amount = Specularity.x;
#ifdef USE_TEX_SPECULAR
    amount *= tex2D(SpecularMap, uv).r;
#endif
    return amount;
}
