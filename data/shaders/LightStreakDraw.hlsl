//[VORN_BEGIN]
//title LightStreakDraw
//subject Post chain, light streaks: one pass of a streak along a direction; each pass reaches four times further than the one before
//function vertexMain : vs_main
//function pixelMain : ps_main
//[VORN_END]

// direction: the streak's direction (unit); colorize: the tint of the
// streak's tail; attenuation: the fall-off per texel of reach (0..1);
// passn: 1, 2 or 3. TexelSize of layer 0.
float4 TexelSize;
float2 direction;
float3 colorize;
float attenuation;
float passn;
sampler2D Source : register(s0);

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
    // Gathers from behind the pixel: samples k = 0..3 at k * 4^(pass-1)
    // texels, weighted attenuation^(distance).
    float spacing = pow(4.0, passn - 1.0);
    float2 step = -direction * TexelSize.xy * spacing;
    // Normalised by the weights: the streak spreads the light, the compose
    // step decides how bright it is.
    float3 sum = tex2D(Source, i.uv).rgb;
    float total = 1.0;
    float3 tint = lerp(float3(1.0, 1.0, 1.0), colorize, 1.0 / passn);
    for (int k = 1; k < 4; k++) {
        float w = pow(saturate(attenuation), spacing * k);
        sum += tex2D(Source, i.uv + step * k).rgb * w * tint;
        total += w;
    }
    return float4(sum / total, 1.0);
}
