#pragma once

namespace irr::video {
class ITexture;
class IImage;
class IVideoDriver;
}
struct LightPrePassRenderer;

// The built-in steps of the post-processing chain, drawn with the post quad
// into the renderer's targets (the anti-aliasing passes mark and test
// pixels in the depth buffer the screen-sized targets share). Each step compiles its shaders on first use;
// a shader that does not compile is reported once and its step is skipped
// from then on (the image passes through unchanged).

// The steps, as bits of the frame statistics.
enum VePostStep : unsigned {
    VE_STEP_GLOW_SOURCE = 1u << 0,
    VE_STEP_SSAO = 1u << 1,
    VE_STEP_GLOW = 1u << 2,
    VE_STEP_STREAK = 1u << 3,
    VE_STEP_DOF = 1u << 4,
    VE_STEP_MLAA = 1u << 5,
    VE_STEP_GAMMA = 1u << 6,
    VE_STEP_SMAA = 1u << 7,
};

// The chain's shaders, in the renderer's post table.
enum VePostShader {
    VE_PS_DOWNSAMPLE, VE_PS_GLOW_ALPHA, VE_PS_GAUSSIAN, VE_PS_COMPOSE, VE_PS_STREAK_MAX, VE_PS_STREAK_DRAW,
    VE_PS_SSAO, VE_PS_SSAO_COMBINE, VE_PS_COC_ARTIST, VE_PS_COC_PHYSICAL, VE_PS_DOF, VE_PS_GAMMA,
    VE_PS_SMAA_EDGES, VE_PS_SMAA_WEIGHTS, VE_PS_SMAA_BLEND, VE_PS_MLAA_EDGES, VE_PS_MLAA_WEIGHTS, VE_PS_MLAA_BLEND,
    VE_PS_COUNT
};

// Switches a chain shader is compiled with (bits of the table's second
// index): work folded in from earlier steps (the occlusion, the glow), the
// display curve (its absence, "LINEAR", for the gamma shader), the
// depth of field's full-size composite, and a halving by a plain 2 x 2 mean.
enum VePostVariant : unsigned {
    VE_PV_AO = 1u,
    VE_PV_GLOW = 2u,
    VE_PV_CURVE = 4u,
    VE_PV_COMPOSE = 8u,
    VE_PV_BOX = 16u,
    VE_PV_COUNT = 32u
};

// Work left for the pass that writes the finished image: the occlusion to
// darken the colour with, the glow to add (times its intensity), the
// display curve. Each full-screen pass saved this way is a large part of a
// frame on a software renderer.
struct SVePostFinish {
    irr::video::ITexture* occlusion = nullptr;
    irr::video::ITexture* glow = nullptr;
    float glowIntensity = 0;
    bool gamma = false;
    bool any() const { return occlusion || glow || gamma; }
};

// Glow source: the current image halved into halfScreen[2].
void vePostGlowSource(LightPrePassRenderer& r, irr::video::ITexture* current);
// Ambient occlusion over the current image; returns the new current image.
// With `finish` the darkening is left to the finishing pass (the current
// image stays).
irr::video::ITexture* vePostAmbientOcclusion(LightPrePassRenderer& r, irr::video::ITexture* current,
    SVePostFinish* finish = nullptr);
// Glow pyramid, bloom and streaks composed onto the current image, or with
// `finish` left to the finishing pass.
void vePostGlow(LightPrePassRenderer& r, irr::video::ITexture* current, SVePostFinish* finish = nullptr);
// Depth of field; returns the new current image. The occlusion, the glow
// and the curve in `finish` are done on the way (and taken out of it).
// With `toOutput` the result goes to `output` (null: the back buffer)
// instead, and null is returned (`current` when the step could not run).
irr::video::ITexture* vePostDepthOfField(LightPrePassRenderer& r, irr::video::ITexture* current,
    SVePostFinish* finish = nullptr, irr::video::ITexture* output = nullptr, bool toOutput = false);
// MLAA into the other back buffer; returns the new current image.
irr::video::ITexture* vePostMlaa(LightPrePassRenderer& r, irr::video::ITexture* current);
// Gamma into the other back buffer; returns the new current image.
irr::video::ITexture* vePostGamma(LightPrePassRenderer& r, irr::video::ITexture* current);
// The finishing pass: the current image with the work in `finish` done,
// into `target` (null: the back buffer). False when its shader is missing;
// then the occlusion and the glow have been applied to `current` the
// ordinary way (the curve is left out) and nothing was drawn to `target`.
bool vePostFinish(LightPrePassRenderer& r, irr::video::ITexture* current, const SVePostFinish& finish,
    irr::video::ITexture* target);
// SMAA from the current image into `output` (null: the back buffer), or
// into backRtt[2] with `toTexture`. Returns the texture written for
// `toTexture`, `current` when the step could not run (nothing drawn), and
// null when it drew into `output`.
irr::video::ITexture* vePostSmaa(LightPrePassRenderer& r, irr::video::ITexture* current,
    irr::video::ITexture* output, bool toTexture);

// The anti-aliasing tables, made by our own code. The area map holds, for
// an edge run with `size` distances each way and a crossing edge at each
// end (none, plus side, minus side), the area each pixel takes from across
// the edge (red: plus side, green: minus side, both doubled); 3 x size
// texels square. The search table (5 x 1) turns a bilinear read of two
// edge pixels into the pixels found (red, halved) and go-on (green).
irr::video::IImage* veMakeAreaMapImage(irr::video::IVideoDriver* driver, int size);
irr::video::IImage* veMakeSearchImage(irr::video::IVideoDriver* driver);
// The areas of one pixel (index `before` in a run of before + after + 1
// pixels) with crossings 0 none, 1 plus side, 2 minus side at its ends.
void veEdgeArea(int crossStart, int crossEnd, int before, int after, float& plus, float& minus);
