//[VORN_BEGIN]
//title ReflectionPass
//subject Screen-space reflection of reflective surfaces: marches the reflected view ray through the depth target and blends the colour found there over the surface
//function vertexMain : vs_main
//function pixelMain : ps_main
//float4x4 WorldViewProjection : WorldViewProjection;
//float4x4 WorldView : WorldView;
//float4x4 Projection : Projection;
//float3 Reflectivity : Surface_Reflectivity; pixel
//[VORN_END]

// Layers: the frame's image so far (a copy), the depth target, the normal
// target, then the reflectivity map and the normal map when present.
float4x4 WorldViewProjection;
float4x4 WorldView;
float4x4 Projection;
float3 Reflectivity;

sampler2D SceneMap : register(s0);
sampler2D DepthMap : register(s1);
sampler2D NormalTarget : register(s2);
#ifdef USE_TEX_REFLECTIVITY
sampler2D ReflectivityMap : register(s3);
#endif

struct VSOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float4 clip : TEXCOORD1;
    float3 viewPos : TEXCOORD2;
};

VSOut vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VSOut o;
    o.pos = mul(pos, WorldViewProjection);
    o.uv = uv;
    o.clip = o.pos;
    o.viewPos = mul(pos, WorldView).xyz;
    return o;
}

float2 toScreen(float3 p)
{
    float2 ndc = float2(p.x * Projection[0][0], p.y * Projection[1][1]) / p.z;
    return ndc * 0.5 + 0.5;
}

float4 ps_main(VSOut i) : COLOR0
{
    float2 ndc = i.clip.xy / i.clip.w;
    float2 uv = ndc * 0.5 + 0.5;
    float3 n = normalize(tex2D(NormalTarget, uv).xyz);
    float3 r = reflect(normalize(i.viewPos), n);
    float amount = Reflectivity.x;
#ifdef USE_TEX_REFLECTIVITY
    amount *= tex2D(ReflectivityMap, i.uv).r;
#endif
    float3 p = i.viewPos;
    float stepLength = max(0.05, abs(i.viewPos.z) * 0.03);
    float3 found = float3(0.0, 0.0, 0.0);
    float hit = 0.0;
    for (int k = 0; k < 24; k++) {
        p += r * stepLength;
        if (p.z <= 0.0)
            break;
        float2 s = toScreen(p);
        if (s.x < 0.0 || s.y < 0.0 || s.x > 1.0 || s.y > 1.0)
            break;
        float d = tex2D(DepthMap, s).r;
        if (hit == 0.0 && d > 0.0 && p.z > d && p.z - d < stepLength * 2.0) {
            found = tex2D(SceneMap, s).rgb;
            hit = 1.0;
        }
    }
    // Written over the surface without blending: the copy holds what is behind.
    float4 scene = tex2D(SceneMap, uv);
    return float4(lerp(scene.rgb, found, saturate(amount) * hit), scene.a);
}
