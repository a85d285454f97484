// The vertex stage of passes that need each pixel's clip-space position:
// a light volume or full-screen quad placed by WorldViewProjection (the
// identity for the quad), or a mesh in a shadow map. The includer declares
// WorldViewProjection.
struct VSOut {
    float4 pos : POSITION;
    float4 clip : TEXCOORD0;
};

VSOut vs_main(float4 pos : POSITION)
{
    VSOut o;
    o.pos = mul(pos, WorldViewProjection);
    o.clip = o.pos;
    return o;
}
