//[VORN_BEGIN]
//title Particle
//subject Camera-facing particle quads spread out from their centres, coloured by texture, colour or gradient
//function vertexMain : vs_main
//function pixelMain : ps_main
//VORN_PP:D:BLEND_ALPHA://config baseMaterial : transparent
//VORN_PP:D:BLEND_ADD://config baseMaterial : transparent_one_one
//VORN_PP:D:BLEND_SUB://config baseMaterial : transparent_sub_color
//float4x4 View : View;
//float4x4 Projection : Projection;
//float TimeNow : ParticleTimeNow;
//float Size : ParticleSize;
//VORN_PP:U:TEX_COLOR://VORN_PP:U:COLOR_GRADIENT://float4 Color : ParticleColor;
//VORN_PP:D:ROTATION://float Rotation : ParticleRotation;
//VORN_PP:U:TEX_COLOR://VORN_PP:D:COLOR_GRADIENT://float ColorKeyCount : ParticleGradColorNum;
//VORN_PP:U:TEX_COLOR://VORN_PP:D:COLOR_GRADIENT://float ColorKeyParams : ParticleGradColorKeyParams;
//VORN_PP:U:TEX_COLOR://VORN_PP:D:COLOR_GRADIENT://float4 ColorKeyValues : ParticleGradColorKeyValues;
//VORN_PP:D:SIZE_GRADIENT://float SizeKeyCount : ParticleGradSizeNum;
//VORN_PP:D:SIZE_GRADIENT://float SizeKeyParams : ParticleGradSizeKeyParams;
//VORN_PP:D:SIZE_GRADIENT://float SizeKeyValues : ParticleGradSizeKeyValues;
//[VORN_END]

// One particle is one quad. Each corner carries the particle's centre, its
// birth and death times (seconds on the engine clock) and its corner
// (0..1 on both axes); the vertex program moves the corner out from the
// centre in view space, so the quad always faces the camera.
//
// Gradients take the particle's age in seconds as their parameter: key k
// holds from its parameter on, blending into key k + 1 up to that key's
// parameter. Rotation spins the quad by the given degrees per second from a
// start angle that differs from particle to particle.

float4x4 View;
float4x4 Projection;
float TimeNow;
float Size;
#if !defined(USE_TEX_COLOR) && !defined(USE_COLOR_GRADIENT)
float4 Color;
#endif
#ifdef USE_ROTATION
float Rotation;
#endif
#if !defined(USE_TEX_COLOR) && defined(USE_COLOR_GRADIENT)
float ColorKeyCount;
float ColorKeyParams[8];
float4 ColorKeyValues[9];
#endif
#ifdef USE_SIZE_GRADIENT
float SizeKeyCount;
float SizeKeyParams[8];
float SizeKeyValues[9];
#endif

sampler2D ParticleMap : register(s0);

struct VSIn {
#ifdef USE_INSTANCED
    // Drawn instanced: the corner comes per vertex, the particle per instance.
    float2 corner : POSITION0;
    float3 centre : POSITION1;
    float3 life : NORMAL1;
#else
    float3 centre : POSITION0;
    float3 life : NORMAL0;
    float2 corner : TEXCOORD0;
#endif
};

struct VSOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

#if !defined(USE_TEX_COLOR) && defined(USE_COLOR_GRADIENT)
float4 colorAt(float x)
{
    float4 c = ColorKeyValues[0];
    for (int k = 1; k < 8; ++k) {
        if (float(k) < ColorKeyCount && x > ColorKeyParams[k - 1]) {
            float span = max(ColorKeyParams[k] - ColorKeyParams[k - 1], 0.00001);
            c = lerp(ColorKeyValues[k - 1], ColorKeyValues[k], saturate((x - ColorKeyParams[k - 1]) / span));
        }
    }
    return c;
}
#endif

#ifdef USE_SIZE_GRADIENT
float sizeAt(float x)
{
    float s = SizeKeyValues[0];
    for (int k = 1; k < 8; ++k) {
        if (float(k) < SizeKeyCount && x > SizeKeyParams[k - 1]) {
            float span = max(SizeKeyParams[k] - SizeKeyParams[k - 1], 0.00001);
            s = lerp(SizeKeyValues[k - 1], SizeKeyValues[k], saturate((x - SizeKeyParams[k - 1]) / span));
        }
    }
    return s;
}
#endif

VSOut vs_main(VSIn i)
{
    VSOut o;
    float age = max(TimeNow - i.life.x, 0.0);
    float span = max(i.life.y - i.life.x, 0.0001);

    float size = Size;
#ifdef USE_SIZE_GRADIENT
    size *= sizeAt(age);
#endif
    // Corners run like texture coordinates: v grows downwards on screen.
    float2 offset = float2(i.corner.x - 0.5, 0.5 - i.corner.y) * size;
#ifdef USE_ROTATION
    float angle = radians(Rotation) * age + frac(i.life.x * 7.31) * 6.2831853;
    float s = sin(angle);
    float c = cos(angle);
    offset = float2(offset.x * c - offset.y * s, offset.x * s + offset.y * c);
#endif
    float4 viewPos = mul(float4(i.centre, 1.0), View);
    viewPos.xy += offset;
    o.pos = mul(viewPos, Projection);
    o.uv = i.corner;

#if defined(USE_TEX_COLOR)
    float4 color = float4(1.0, 1.0, 1.0, 1.0);
#elif defined(USE_COLOR_GRADIENT)
    float4 color = colorAt(age);
#else
    float4 color = Color;
#endif
#if defined(USE_TEX_COLOR) || !defined(USE_COLOR_GRADIENT)
    // Without a gradient a particle fades over the last fifth of its life
    // rather than vanishing at once.
    color.a *= saturate((1.0 - age / span) * 5.0);
#endif
    o.color = color;
    return o;
}

float4 ps_main(VSOut i) : COLOR0
{
    float4 t = tex2D(ParticleMap, i.uv);
    float3 rgb = t.rgb * i.color.rgb;
    float a = t.a * i.color.a;
#ifdef USE_BLEND_ALPHA
    return float4(rgb, a);
#else
    // Adding and subtracting ignore alpha: the opacity scales the colour.
    return float4(rgb * a, a);
#endif
}
