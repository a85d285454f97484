#include "render/PostChain.h"

#include "base/Reporter.h"
#include "engine/Engine.h"
#include "render/CScreenQuad.h"
#include "render/CameraEffects.h"
#include "render/GlDevice.h"
#include "render/LightPrePassRenderer.h"
#include "render/LppFrame.h"
#include "render/RenderState.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

using namespace irr;

namespace {

const char* const kFiles[VE_PS_COUNT] = {"DownSampleBlur.hlsl", "GlowAlphaMul.hlsl", "GaussianBlur.hlsl",
    "ComposeUpSample.hlsl", "LightStreakMaxInt.hlsl", "LightStreakDraw.hlsl", "ssao.hlsl", "ssaoCombine.hlsl",
    "DofCocArtist.hlsl", "DofCocPhysical.hlsl", "Dof.hlsl", "Gamma.hlsl", "SMAA-1-LumaEdgeDetection.fx",
    "SMAA-2-BlendingWeightCalculation.fx", "SMAA-3-NeighborhoodBlending.fx", "MLAA-ColorEdgeDetection.fx",
    "MLAA-BlendWeightCalculation.fx", "MLAA-NeighborhoodBlending.fx"};
static_assert(sizeof(LightPrePassRenderer::post) / sizeof(LightPrePassRenderer::post[0]) == VE_PS_COUNT,
    "one row per shader");
static_assert(sizeof(LightPrePassRenderer::post[0]) / sizeof(SVePassShader) == VE_PV_COUNT, "one entry per variant");

struct Shader {
    Shader(VePostShader f, unsigned v = 0) : file(f), variant(v) {}
    VePostShader file;
    unsigned variant;
};

// The switches of a variant (without the "USE_" prefix). The gamma shader
// draws the curve unless told "LINEAR"; the others only when told "GAMMA".
std::vector<std::string> switches(const Shader& s)
{
    std::vector<std::string> names;
    if (s.variant & VE_PV_AO)
        names.push_back("AO");
    if (s.variant & VE_PV_GLOW)
        names.push_back("GLOW");
    if (s.file == VE_PS_GAMMA ? !(s.variant & VE_PV_CURVE) : (s.variant & VE_PV_CURVE) != 0)
        names.push_back(s.file == VE_PS_GAMMA ? "LINEAR" : "GAMMA");
    if (s.variant & VE_PV_COMPOSE)
        names.push_back("COMPOSE");
    if (s.variant & VE_PV_BOX)
        names.push_back("BOX");
    return names;
}

SVePassShader& entry(LightPrePassRenderer& r, const Shader& s) { return r.post[s.file][s.variant & (VE_PV_COUNT - 1)]; }

// Compiles the shaders of a step on its first use; false while any of them
// is missing (reported once, when it failed).
bool ready(LightPrePassRenderer& r, std::initializer_list<Shader> shaders)
{
    bool ok = true;
    for (const Shader& s : shaders)
        ok = veLppShader(entry(r, s), kFiles[s.file], switches(s), true).ok() && ok;
    return ok;
}

video::ITexture* other(LightPrePassRenderer& r, video::ITexture* t) { return t == r.backRtt[0] ? r.backRtt[1] : r.backRtt[0]; }

void setFloat(const char* name, float v) { veLppSetValue(name, &v, 1); }
void setFloat2(const char* name, float x, float y)
{
    const float v[2] = {x, y};
    veLppSetValue(name, v, 2);
}
void setFloat3(const char* name, const float* v) { veLppSetValue(name, v, 3); }

struct Draw {
    VePostShader shader;
    video::ITexture* target; // null: the back buffer
    bool clear = false;
    bool additive = false;
    // 0 no depth test; 1 marks the drawn pixels in the depth buffer; 2
    // draws only the marked pixels.
    int mask = 0;
    // Layers read without filtering (bit per layer): a read at the texel's
    // own place needs none, and a filtered read costs a software renderer
    // four.
    unsigned nearest = 0;
    unsigned variant = 0; // VePostVariant bits
};

// One full-screen draw of a chain shader with the given layers (the
// others emptied), no depth test.
void draw(LightPrePassRenderer& r, const Draw& d, std::initializer_list<video::ITexture*> layers)
{
    video::IVideoDriver* driver = veDriver();
    driver->setRenderTarget(d.target, d.clear, d.clear && d.mask == 1, video::SColor(0));
    video::SMaterial& m = r.postQuad->getMaterial();
    u32 layer = 0;
    for (video::ITexture* t : layers) {
        m.TextureLayer[layer].BilinearFilter = !(d.nearest & (1u << layer));
        m.TextureLayer[layer++].Texture = t;
    }
    for (; layer < video::MATERIAL_MAX_TEXTURES; ++layer)
        m.TextureLayer[layer].Texture = nullptr;
    const video::ITexture* first = *layers.begin();
    const core::dimension2du size = first ? first->getSize() : core::dimension2du(1, 1);
    const float texel[4] = {1.0f / float(size.Width), 1.0f / float(size.Height), float(size.Width),
        float(size.Height)};
    veLppSetValue("TexelSize", texel, 4);
    const u8 depth = m.ZBuffer;
    m.ZBuffer = d.mask == 1 ? u8(video::ECFN_ALWAYS) : d.mask == 2 ? u8(video::ECFN_EQUAL) : u8(video::ECFN_NEVER);
    m.ZWriteEnable = d.mask == 1;
    m.MaterialType = video::E_MATERIAL_TYPE(entry(r, {d.shader, d.variant}).materialType);
    m.MaterialTypeParam = d.additive ? video::pack_textureBlendFunc(video::EBF_ONE, video::EBF_ONE) : 0.0f;
    m.BlendOperation = d.additive ? video::EBO_ADD : video::EBO_NONE;
    // Added light leaves the target's alpha (the glow mask) alone.
    m.ColorMask = d.additive ? video::ECP_RGB : video::ECP_ALL;
    r.postQuad->render(driver);
    m.ColorMask = video::ECP_ALL;
    m.ZBuffer = depth;
    m.ZWriteEnable = false;
    m.MaterialTypeParam = 0;
    m.BlendOperation = video::EBO_NONE;
    for (u32 l = 0; l < video::MATERIAL_MAX_TEXTURES; ++l)
        m.TextureLayer[l].BilinearFilter = true;
    ++veLppFrameStatsMutable().postPasses;
}

void blur(LightPrePassRenderer& r, video::ITexture* level[2], float radius, float intensity)
{
    setFloat("Radius", radius);
    setFloat("Intensity", intensity);
    setFloat2("Direction", 1, 0);
    draw(r, {VE_PS_GAUSSIAN, level[0]}, {level[1]});
    setFloat2("Direction", 0, 1);
    draw(r, {VE_PS_GAUSSIAN, level[1]}, {level[0]});
}

void compose(LightPrePassRenderer& r, video::ITexture* source, video::ITexture* target, float intensity)
{
    setFloat("Intensity", intensity);
    draw(r, {VE_PS_COMPOSE, target, false, true}, {source});
}

void markStep(unsigned step) { veLppFrameStatsMutable().postSteps |= step; }

video::ITexture* ownedTexture(LightPrePassRenderer& r, const char* name, video::IImage* image)
{
    if (!image)
        return nullptr;
    video::IVideoDriver* driver = veDriver();
    const bool mips = driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    video::ITexture* t = driver->addTexture(name, image);
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mips);
    image->drop();
    if (t)
        r.owned.push_back(t);
    return t;
}

constexpr int kSmaaAreaSize = 17;
constexpr int kMlaaAreaSize = 11;

// The anti-aliasing tables, made when first needed; reported once.
bool antialiasTables(LightPrePassRenderer& r, bool smaa)
{
    bool& reported = veRenderState().postChain.antialiasTablesReported;
    video::IVideoDriver* driver = veDriver();
    if (smaa && !r.smaaAreaMap)
        r.smaaAreaMap = ownedTexture(r, "AreaTexDX9", veMakeAreaMapImage(driver, kSmaaAreaSize));
    if (smaa && !r.smaaSearch)
        r.smaaSearch = ownedTexture(r, "SearchTex", veMakeSearchImage(driver));
    if (!smaa && !r.mlaaAreaMap)
        r.mlaaAreaMap = ownedTexture(r, "AreaMap33", veMakeAreaMapImage(driver, kMlaaAreaSize));
    const bool ok = smaa ? r.smaaAreaMap && r.smaaSearch : r.mlaaAreaMap != nullptr;
    if (!ok && !reported) {
        reported = true;
        reportError(smaa ? "failed to create smaaAreaMapTexture" : "failed to create mlaaAreaMapTexture");
    }
    return ok;
}

// A framebuffer copy of a whole texture into another of its size.
void copy(video::ITexture* from, video::ITexture* to)
{
    video::IVideoDriver* driver = veDriver();
    driver->setRenderTarget(from, false, false);
    const unsigned source = veGlDrawFramebuffer();
    driver->setRenderTarget(to, false, false);
    const unsigned destination = to ? veGlDrawFramebuffer() : 0;
    const core::dimension2du a = from->getSize();
    const core::dimension2du b = to ? to->getSize() : driver->getScreenSize();
    const int sourceRect[4] = {0, 0, int(a.Width), int(a.Height)};
    const int destinationRect[4] = {0, 0, int(b.Width), int(b.Height)};
    veGlBlit(source, sourceRect, destination, destinationRect, a != b);
}

// The three anti-aliasing passes: edges, weights, blending. The edge pass
// marks the pixels next to an edge; the later passes draw those alone. The
// render targets here carry no stencil, so the mark is made in the depth
// buffer they share (the scene's depth is no longer needed at this point):
// cleared far, written at the quad's depth where an edge is, tested equal.
// `result` receives a copy of the image before the blend mixes the marked
// pixels in place; it may be the edges target.
void antialias(LightPrePassRenderer& r, bool smaa, video::ITexture* image, video::ITexture* edges,
    video::ITexture* weights, video::ITexture* result)
{
    draw(r, {smaa ? VE_PS_SMAA_EDGES : VE_PS_MLAA_EDGES, edges, true, false, 1, 1u}, {image});
    if (smaa)
        draw(r, {VE_PS_SMAA_WEIGHTS, weights, true, false, 2, 4u}, {edges, r.smaaAreaMap, r.smaaSearch});
    else
        draw(r, {VE_PS_MLAA_WEIGHTS, weights, true, false, 2, 1u}, {edges, r.mlaaAreaMap});
    copy(image, result);
    draw(r, {smaa ? VE_PS_SMAA_BLEND : VE_PS_MLAA_BLEND, result, false, false, 2, 3u}, {image, weights});
}

// The occlusion and the glow left for a later pass, done the ordinary way
// onto the image instead.
void applyInPlace(LightPrePassRenderer& r, video::ITexture* current, const SVePostFinish& finish)
{
    if (finish.occlusion && ready(r, {VE_PS_SSAO_COMBINE})) {
        video::ITexture* o = other(r, current);
        draw(r, {VE_PS_SSAO_COMBINE, o, false, false, 0, 1u}, {current, finish.occlusion});
        copy(o, current);
    }
    if (finish.glow && ready(r, {VE_PS_COMPOSE}))
        compose(r, finish.glow, current, finish.glowIntensity);
}

double lineArea(double h0, double h1, double width) { return (h0 + h1) * 0.5 * width; }

} // namespace

void vePostGlowSource(LightPrePassRenderer& r, video::ITexture* current)
{
    // A plain 2 x 2 mean (one filtered read): the glow halves this again
    // over 4 x 4 texels, and the full-size reads are the costly ones.
    if (!ready(r, {{VE_PS_DOWNSAMPLE, VE_PV_BOX}}))
        return;
    draw(r, {VE_PS_DOWNSAMPLE, r.halfScreen[2], false, false, 0, 0u, VE_PV_BOX}, {current});
    veDriver()->setRenderTarget(current, false, false);
    markStep(VE_STEP_GLOW_SOURCE);
}

video::ITexture* vePostAmbientOcclusion(LightPrePassRenderer& r, video::ITexture* current, SVePostFinish* finish)
{
    if (!ready(r, {VE_PS_SSAO, VE_PS_GAUSSIAN, VE_PS_SSAO_COMBINE}))
        return current;
    const SVeLppSettings& s = veLppSettings();
    setFloat("SSAO_REACH", s.ssao[0]);
    setFloat("MAX_DEPTH_DECLINE", s.ssao[1]);
    setFloat("DEPTH_ALIASING_EPISILON", s.ssao[2]);
    setFloat("SSAO_OUTPUT_MULTIPLIER", s.ssao[3]);
    // The occlusion is found at half size straight away: it is blurred at
    // half size next, and a quarter of the pixels cost a quarter.
    video::SMaterial& m = r.postQuad->getMaterial();
    m.TextureLayer[1].TextureWrapU = m.TextureLayer[1].TextureWrapV = video::ETC_REPEAT;
    draw(r, {VE_PS_SSAO, r.halfScreen[0], false, false, 0, 2u}, {r.depthRtt, r.randVec});
    m.TextureLayer[1].TextureWrapU = m.TextureLayer[1].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
    // One blur each way: the noise of four random pairs is gone after it.
    // Each pass lifts the occlusion by its intensity; both passes together
    // lift it as much as two rounds at 1.068 would. The vertical pass
    // halves again into the single-channel quarter target (the occlusion
    // is smooth by then; the pass costs a quarter, and the half targets
    // stay free for the depth of field), unless camera effects are shown,
    // which may keep their own data there.
    video::ITexture* occlusion = cameraEffectsShown() ? r.halfScreen[0] : r.quarterScreenR32F;
    setFloat("Radius", 6.0f);
    setFloat("Intensity", 1.068f * 1.068f);
    setFloat2("Direction", 1, 0);
    draw(r, {VE_PS_GAUSSIAN, r.halfScreen[1]}, {r.halfScreen[0]});
    setFloat2("Direction", 0, 1);
    draw(r, {VE_PS_GAUSSIAN, occlusion}, {r.halfScreen[1]});
    markStep(VE_STEP_SSAO);
    if (finish) {
        finish->occlusion = occlusion;
        return current;
    }
    // The result goes to the other back buffer, so the current image stays
    // readable for the combine.
    video::ITexture* out = other(r, current);
    draw(r, {VE_PS_SSAO_COMBINE, out, false, false, 0, 1u}, {current, occlusion});
    return out;
}

void vePostGlow(LightPrePassRenderer& r, video::ITexture* current, SVePostFinish* finish)
{
    if (!ready(r, {VE_PS_GLOW_ALPHA, VE_PS_DOWNSAMPLE, VE_PS_GAUSSIAN, VE_PS_COMPOSE}))
        return;
    const SVeLppSettings& s = veLppSettings();
    // The glow starts at a quarter of the screen: the colour weighted by
    // the glow mask, halved on the way. The half level's own blur is left
    // out (the quarter level, at 1.5 times its strength, stands for both):
    // at half size it cost more than all the smaller levels together.
    draw(r, {VE_PS_GLOW_ALPHA, r.quarterScreen[1]}, {r.halfScreen[2]});
    const float f = s.glowRadius * 2.0f * 0.0625f;
    const float w0 = std::clamp(f * 0.5f - 1.0f, 0.0f, 1.0f);
    const float w1 = std::clamp(f * 0.5f - 1.5f, 0.0f, 1.0f);
    const float w2 = std::clamp(f * 0.5f - 2.0f, 0.0f, 1.0f);
    if (w0 != 0)
        draw(r, {VE_PS_DOWNSAMPLE, r.eighthScreen[1]}, {r.quarterScreen[1]});
    if (w1 != 0)
        draw(r, {VE_PS_DOWNSAMPLE, r.sixteenthScreen[1]}, {r.eighthScreen[1]});
    if (w2 != 0)
        draw(r, {VE_PS_DOWNSAMPLE, r.thirtySecondScreen[1]}, {r.sixteenthScreen[1]});
    if (w2 != 0)
        blur(r, r.thirtySecondScreen, 16.0f * f, w2);
    if (w1 != 0)
        blur(r, r.sixteenthScreen, 8.0f * f, w1);
    if (w0 != 0)
        blur(r, r.eighthScreen, 4.0f * f, w0);
    blur(r, r.quarterScreen, 2.0f * f, 1.5f);
    if (w2 != 0)
        compose(r, r.thirtySecondScreen[1], r.sixteenthScreen[1], 1.0f);
    if (w1 != 0)
        compose(r, r.sixteenthScreen[1], r.eighthScreen[1], 1.0f);
    if (w0 != 0)
        compose(r, r.eighthScreen[1], r.quarterScreen[1], 1.0f);
    video::ITexture* glow = r.quarterScreen[1];
    markStep(VE_STEP_GLOW);

    if (s.streakOn && ready(r, {VE_PS_STREAK_MAX, VE_PS_STREAK_DRAW})) {
        // The streaks are drawn at an eighth of the screen, in the eighth
        // targets the glow is done with, and added onto the glow at a
        // quarter: the glow keeps its place, and the six passes cost a
        // quarter of what they would at a quarter. Reaches and fall-offs
        // stay as they are on the screen: a tap step of 4^(pass-1) quarter
        // texels is half as many eighth texels.
        video::ITexture** streak = r.eighthScreen;
        const float texelScale = 0.5f;
        const float* v = s.streak;
        setFloat2("limitalpha", std::clamp(v[0] - 0.02f, 0.0f, 1.0f), std::clamp(v[0] + 0.02f, 0.0f, 1.0f));
        setFloat2("limitcolor", std::clamp(v[4] - 0.01f, 0.0f, 1.0f), std::clamp(v[4] + 0.01f, 0.0f, 1.0f));
        setFloat3("colorkey", v + 1);
        draw(r, {VE_PS_STREAK_MAX, streak[1], false, false, 0, 1u}, {r.halfScreen[2]});
        const float a = v[9] * 3.14159265f / 180.0f;
        setFloat3("colorize", v + 5);
        setFloat("attenuation", 1.0f - v[8] * 0.1f);
        for (float sign : {1.0f, -1.0f}) {
            setFloat2("direction", std::cos(a) * sign, std::sin(a) * sign);
            for (int pass = 1; pass <= 3; ++pass) {
                // Into [0], [1], [0] the first way; [1], [0], [1] the other.
                const bool intoFirst = (pass % 2 == 1) == (sign > 0);
                setFloat("passn", float(pass));
                // What the pass's taps weigh, worked out here once rather
                // than in every pixel: tap k (1..3) at k x 4^(pass-1)
                // quarter texels weighs attenuation^distance, tinted toward the
                // colourise colour on the first passes; the sum is
                // normalised by all four weights.
                const float spacing = std::pow(4.0f, float(pass - 1));
                const float att = std::clamp(1.0f - v[8] * 0.1f, 0.0f, 1.0f);
                float weights[4] = {std::pow(att, spacing), std::pow(att, spacing * 2), std::pow(att, spacing * 3), 0};
                weights[3] = 1.0f / (1.0f + weights[0] + weights[1] + weights[2]);
                veLppSetValue("streakWeights", weights, 4);
                float tint[3];
                for (int c = 0; c < 3; ++c)
                    tint[c] = 1.0f + (v[5 + c] - 1.0f) / float(pass);
                setFloat3("streakTint", tint);
                setFloat("streakSpacing", spacing * texelScale);
                draw(r, {VE_PS_STREAK_DRAW, streak[intoFirst ? 0 : 1]}, {streak[intoFirst ? 1 : 0]});
            }
        }
        compose(r, streak[1], r.quarterScreen[1], v[10] / texelScale);
        markStep(VE_STEP_STREAK);
    }
    r.glowRtt = glow;
    if (finish) {
        finish->glow = glow;
        finish->glowIntensity = s.glowIntensity;
        return;
    }
    compose(r, glow, current, s.glowIntensity);
}

video::ITexture* vePostDepthOfField(LightPrePassRenderer& r, video::ITexture* current, SVePostFinish* finish,
    video::ITexture* output, bool toOutput)
{
    const SVeLppSettings& s = veLppSettings();
    const VePostShader coc = s.advancedDofOn ? VE_PS_COC_ARTIST : VE_PS_COC_PHYSICAL;
    SVePostFinish none;
    SVePostFinish& fold = finish ? *finish : none;
    const unsigned folded = (fold.occlusion ? VE_PV_AO : 0u) | (fold.glow ? VE_PV_GLOW : 0u);
    const unsigned composite = VE_PV_COMPOSE | folded | (fold.gamma ? VE_PV_CURVE : 0u);
    if (!ready(r, {{coc, folded}, VE_PS_DOF, {VE_PS_DOF, composite}}))
        return current;
    // The blur runs at half size (a quarter of the pixels, so twice the
    // taps for half the price), in two half targets that hold neither the
    // glow (kept for the camera effects) nor the occlusion; a full-size pass
    // then mixes the sharp image with the blurred one by the circle. Both
    // the half-size source and the mix take the occlusion and the glow
    // left to them, and the mix the curve.
    video::ITexture* free[3];
    int freeCount = 0;
    for (video::ITexture* h : r.halfScreen)
        if (h != fold.occlusion && h != fold.glow && h != r.glowRtt)
            free[freeCount++] = h;
    if (freeCount < 2) {
        // The occlusion holds one of the targets the blur needs.
        applyInPlace(r, current, fold);
        fold.occlusion = nullptr;
        fold.glow = nullptr;
        return vePostDepthOfField(r, current, &fold, output, toOutput);
    }
    video::ITexture* t = toOutput ? output : other(r, current);
    const float radiusScale = s.advancedDofOn ? s.dofRadiusScale : 1.0f;
    setFloat("Intensity", fold.glowIntensity);
    draw(r, {coc, free[0], false, false, 0, 2u, folded}, {current, r.depthRtt, fold.glow, fold.occlusion});
    setFloat("radiusScale", radiusScale);
    setFloat("angle", 0.0f);
    draw(r, {VE_PS_DOF, free[1], false, false, 0, 1u}, {free[0]});
    setFloat("angle", 1.0471976f);
    draw(r, {VE_PS_DOF, free[0], false, false, 0, 1u}, {free[1]});
    draw(r, {VE_PS_DOF, t, false, false, 0, 1u, composite}, {current, free[0], fold.glow, fold.occlusion});
    if (fold.gamma)
        markStep(VE_STEP_GAMMA);
    fold = SVePostFinish();
    markStep(VE_STEP_DOF);
    return toOutput ? nullptr : t;
}

video::ITexture* vePostMlaa(LightPrePassRenderer& r, video::ITexture* current)
{
    if (current != r.backRtt[0] && current != r.backRtt[1]) {
        logMessage(LOG_WARN, "doMLAA: unsupported dest render tex\n");
        return current;
    }
    if (!antialiasTables(r, false) || !ready(r, {VE_PS_MLAA_EDGES, VE_PS_MLAA_WEIGHTS, VE_PS_MLAA_BLEND}))
        return current;
    // The result goes to the other back buffer, so the edges go there
    // first and the weights to backRtt[2].
    video::ITexture* o = other(r, current);
    antialias(r, false, current, o, r.backRtt[2], o);
    markStep(VE_STEP_MLAA);
    return o;
}

video::ITexture* vePostGamma(LightPrePassRenderer& r, video::ITexture* current)
{
    if (!ready(r, {{VE_PS_GAMMA, VE_PV_CURVE}}))
        return current;
    video::ITexture* o = other(r, current);
    draw(r, {VE_PS_GAMMA, o, false, false, 0, 1u, VE_PV_CURVE}, {current});
    markStep(VE_STEP_GAMMA);
    return o;
}

bool vePostFinish(LightPrePassRenderer& r, video::ITexture* current, const SVePostFinish& finish,
    video::ITexture* target)
{
    const unsigned variant = (finish.occlusion ? VE_PV_AO : 0u) | (finish.glow ? VE_PV_GLOW : 0u) |
                             (finish.gamma ? VE_PV_CURVE : 0u);
    if (!variant || !ready(r, {{VE_PS_GAMMA, variant}})) {
        applyInPlace(r, current, finish);
        return false;
    }
    setFloat("Intensity", finish.glowIntensity);
    draw(r, {VE_PS_GAMMA, target, false, false, 0, 1u, variant}, {current, nullptr, finish.glow, finish.occlusion});
    if (finish.gamma)
        markStep(VE_STEP_GAMMA);
    return true;
}

video::ITexture* vePostSmaa(LightPrePassRenderer& r, video::ITexture* current, video::ITexture* output,
    bool toTexture)
{
    if (current != r.backRtt[0] && current != r.backRtt[1]) {
        logMessage(LOG_WARN, "doSMAA: unsupported dest render tex\n");
        return current;
    }
    if (!antialiasTables(r, true) || !ready(r, {VE_PS_SMAA_EDGES, VE_PS_SMAA_WEIGHTS, VE_PS_SMAA_BLEND}))
        return current;
    antialias(r, true, current, r.backRtt[2], other(r, current), r.backRtt[2]);
    markStep(VE_STEP_SMAA);
    if (toTexture)
        return r.backRtt[2];
    copy(r.backRtt[2], output);
    return nullptr;
}

void veEdgeArea(int crossStart, int crossEnd, int before, int after, float& plus, float& minus)
{
    // The silhouette runs from half a pixel off the edge at an end with a
    // crossing edge (toward that crossing's side) to the edge itself at
    // the run's middle; h(t) is its height over the edge, plus side up.
    static const double heights[3] = {0.0, 0.5, -0.5};
    const double h0 = heights[std::clamp(crossStart, 0, 2)], h1 = heights[std::clamp(crossEnd, 0, 2)];
    const double length = double(before + after + 1), middle = length * 0.5;
    auto h = [&](double t) { return t < middle ? h0 * (1.0 - t / middle) : h1 * (t - middle) / (length - middle); };
    const double a = double(before), b = a + 1.0;
    double p = 0.0, m = 0.0;
    auto add = [&](double x0, double x1, double height0, double height1) {
        const double area = lineArea(height0, height1, x1 - x0);
        if (area > 0)
            p += area;
        else
            m -= area;
    };
    if (b <= middle || a >= middle) {
        add(a, b, h(a), a >= middle ? h(b) : (b >= middle ? 0.0 : h(b)));
    } else {
        add(a, middle, h(a), 0.0);
        add(middle, b, 0.0, h(b));
    }
    plus = float(p);
    minus = float(m);
}

video::IImage* veMakeAreaMapImage(video::IVideoDriver* driver, int size)
{
    const u32 side = u32(3 * size);
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(side, side));
    if (!image)
        return nullptr;
    auto byte = [](float v) { return u32(std::lround(std::clamp(v * 2.0f, 0.0f, 1.0f) * 255.0f)); };
    for (int cs = 0; cs < 3; ++cs)
        for (int ce = 0; ce < 3; ++ce)
            for (int before = 0; before < size; ++before)
                for (int after = 0; after < size; ++after) {
                    float plus = 0, minus = 0;
                    veEdgeArea(cs, ce, before, after, plus, minus);
                    image->setPixel(u32(cs * size + before), u32(ce * size + after),
                        video::SColor(255, byte(plus), byte(minus), 0));
                }
    return image;
}

video::IImage* veMakeSearchImage(video::IVideoDriver* driver)
{
    // Index round(4 x (0.75 near + 0.25 far)): 0 neither, 1 the far one
    // only (the run ends before it), 3 the near one only, 4 both.
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(5, 1));
    if (!image)
        return nullptr;
    const u32 found[5] = {0, 0, 0, 128, 255};
    const u32 goOn[5] = {0, 0, 0, 0, 255};
    for (u32 x = 0; x < 5; ++x)
        image->setPixel(x, 0, video::SColor(255, found[x], goOn[x], 0));
    return image;
}
