#pragma once

namespace irr::video {
class ITexture;
}
struct SVeEngineContext;

// The renderer's part of the engine start and frame: the shader services,
// the light pre-pass renderer when its switch is on, stereo output when a
// stereo mode is set, and the "DummyRenderTarget" texture. Installed by the
// program as engine hooks.
int veRenderSetupHook(SVeEngineContext& ctx);
void veRenderShutdownHook(SVeEngineContext& ctx);
bool veRenderLightPrePassReady(SVeEngineContext& ctx);
void veRenderLightPrePassFrame(SVeEngineContext& ctx);
// The frame with stereo output on (both eyes, combined).
void veRenderStereoFrame(SVeEngineContext& ctx);

// Renders the current scene into a render-target texture inside the current
// frame (beginning it when needed); the next Sync presents. The 2D queue
// lands in the target.
void renderIntoTexture(irr::video::ITexture* target, bool clear);
