#pragma once

#include <irrlicht.h>

struct SVeEngineContext;
struct LightPrePassRenderer;

// Stereoscopic output: every frame is drawn once per eye from a camera
// shifted sideways, and the two images are combined on the back buffer.
// Mode 1 packs them side by side with a 3D Vision header row; modes 2 to 6
// are anaglyphs (true, gray, colour, half colour, optimized).

// Starts stereo output in `mode` (0 when it started). Needs the light
// pre-pass renderer, which draws each eye into a texture.
int startStereo(SVeEngineContext& ctx, bool lightPrePassOn, int mode);
// Ends stereo output; frames are mono again.
void stopStereo();
// One stereo frame between begin and end of the scene: both eyes, their
// combination on the back buffer, then the GUI and the 2D queue once.
void renderStereoFrame(SVeEngineContext& ctx, bool lightPrePassOn, LightPrePassRenderer* renderer);

// The device-reset hooks: mode 1 frees its surfaces before and makes them
// again after.
void veIrrlichtRenderStereoOnReset();
void veIrrlichtRenderStereoOnAfterReset();

// The active stereo mode, 0 for mono.
int veStereoMode();
// The side-by-side surface of mode 1: (2 x width) x (height + 1), the last
// row holding the header; null in other modes.
irr::video::ITexture* veStereoSurface();

// Where an eye camera stands and looks: the camera-space point (offset, 0,
// 0) taken through the inverse of `view`, looking at the centre position
// `position` plus `convergence` along the direction to `target`.
struct SVeEyeCamera {
    irr::core::vector3df position;
    irr::core::vector3df target;
};
SVeEyeCamera veStereoEyeCamera(const irr::core::matrix4& view, const irr::core::vector3df& position,
    const irr::core::vector3df& target, float offset, float convergence);
