//[VORN_BEGIN]
//title DofCocPhysical
//subject Post chain, depth of field: the circle of confusion of a thin lens (focal distance, f-stop) into alpha, the colour kept
//function vertexMain : vs_main
//function pixelMain : ps_main
//float FocalDistance : FocalDistance; pixel
//float DofMaxCoc : DofMaxCoc; pixel
//[VORN_END]

// Layer 0: the colour; layer 1: the depth target (0 where nothing was
// drawn: the backdrop, far away). Alpha out: the blur radius, 1 = 40 pixels.
float FocalDistance;
float DofMaxCoc;
sampler2D Colour : register(s0);
sampler2D DepthMap : register(s1);

struct VSOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
};

VSOut vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VSOut o;
    o.pos = float4(pos.xy, 0.0, 1.0);
    o.uv = uv;
    return o;
}

float4 ps_main(VSOut i) : COLOR0
{
    float depth = tex2D(DepthMap, i.uv).r;
    if (depth <= 0.0)
        depth = 1.0e6;
    // A lens of aperture 1 / f-stop: the circle grows with |d - F| / d.
    float coc = DofMaxCoc * abs(depth - FocalDistance) / max(depth, 0.001);
    return float4(tex2D(Colour, i.uv).rgb, saturate(coc));
}
