#pragma once

#include "engine/ViewSettings.h"

#include <cstdint>

namespace irr {
class IrrlichtDevice;
namespace video { class IVideoDriver; }
namespace scene {
class ISceneManager;
class ICameraSceneNode;
class ISceneNodeAnimator;
}
namespace gui {
class IGUIEnvironment;
class IGUIFont;
}
}

class IdTable;
struct SVeFrameCapture;
struct SVeRenderState;
struct SVeSceneState;

// State the frame cycle keeps between begin and end of a frame, and the
// renderer's own state: the renderer makes `render` on first use and names
// how to free it; the context frees it when it goes, after the renderer's
// shutdown and the device, so that every start begins from a clean renderer.
struct SVeRendererState {
    bool sceneBegun = false;
    SVeRenderState* render = nullptr;
    void (*freeRender)(SVeRenderState*) = nullptr;
};

// The one engine context: the device and what hangs off it. Everything else
// reaches the engine through the accessors in engine/Engine.h.
struct SVeEngineContext {
    int32_t ready = 0; // input is ignored while 0
    irr::IrrlichtDevice* device = nullptr;
    irr::video::IVideoDriver* driver = nullptr;
    irr::scene::ISceneManager* sceneManager = nullptr;
    irr::gui::IGUIEnvironment* gui = nullptr;
    irr::gui::IGUIFont* font = nullptr;
    irr::scene::ICameraSceneNode* camera = nullptr;
    irr::scene::ISceneNodeAnimator* cameraAnimator = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    bool antialias = false;
    int32_t stereo = 0;
    bool lightPrePass = false;
    bool renderTargetDebugView = false; // thumbnails of the render targets over the frame
    SVeRendererState rendererState;
    SVeCameraView cameraView;     // depth of field and stereo of the camera
    SVePostSettings postSettings; // what the shown scene asks of post-processing
    IdTable* images = nullptr;
    IdTable* objects = nullptr;
    IdTable* lights = nullptr;
    IdTable* fxEmitters = nullptr;
    IdTable* cameraEffects = nullptr;
    IdTable* effects = nullptr;

    // Set by a capture request, consumed by the next frame (tests' screenshots).
    SVeFrameCapture* pendingCapture = nullptr;

    // The live scenes, kept like the renderer's state: made by their owner on
    // first use, freed through `freeSceneState` when the context goes.
    SVeSceneState* sceneState = nullptr;
    void (*freeSceneState)(SVeSceneState*) = nullptr;
};
