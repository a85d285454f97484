//[VORN_BEGIN]
//title Dof
//subject Post chain, depth of field: one direction of the blur, each pixel spread by its circle of confusion (alpha); two passes 60 degrees apart
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// Layer 0: colour with the circle of confusion in alpha (1 = 40 pixels);
// layer 1: the depth target. angle: the blur direction in radians;
// radiusScale: a factor on every circle. TexelSize of layer 0.
float4 TexelSize;
float angle;
float radiusScale;
sampler2D Source : register(s0);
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

// One tap at `t` pixels along the direction; a sharper neighbour (a circle
// smaller than its distance) does not bleed into a blurred pixel.
void tap(float2 uv, float2 dir, float t, inout float3 sum, inout float weight)
{
    float4 s = tex2D(Source, uv + dir * t);
    float w = saturate(s.a * 40.0 * radiusScale - abs(t) + 1.0);
    sum += s.rgb * w;
    weight += w;
}

float4 ps_main(VSOut i) : COLOR0
{
    float4 centre = tex2D(Source, i.uv);
    float radius = centre.a * 40.0 * radiusScale;
    if (radius < 0.5)
        return centre;
    float2 dir = float2(cos(angle), sin(angle)) * TexelSize.xy;
    float3 sum = centre.rgb;
    float weight = 1.0;
    // Six taps over [-radius, radius].
    tap(i.uv, dir, radius * 0.3333, sum, weight);
    tap(i.uv, dir, -radius * 0.3333, sum, weight);
    tap(i.uv, dir, radius * 0.6667, sum, weight);
    tap(i.uv, dir, -radius * 0.6667, sum, weight);
    tap(i.uv, dir, radius, sum, weight);
    tap(i.uv, dir, -radius, sum, weight);
    return float4(sum / weight, centre.a);
}
