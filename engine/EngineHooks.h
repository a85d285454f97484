#pragma once

#include "engine/EngineContext.h"

// Where later subsystems plug into the set-up and the frame. Every hook may be
// left empty: an empty set-up hook succeeds, an empty draw hook draws nothing.
// The program installs its hooks once, before the first Setup.
struct SVeEngineHooks {
    // Renderer (render device, pipeline, stereo). On failure the set-up writes
    // its reason into the renderer reason slot and returns -1.
    int (*setupRenderer)(SVeEngineContext& ctx) = nullptr;
    void (*shutdownRenderer)(SVeEngineContext& ctx) = nullptr;

    // FX emitter system; -1 fails the set-up with "fails to init fx emitter".
    int (*setupFxEmitters)(SVeEngineContext& ctx) = nullptr;

    // The ride camera: returns a new animator (the caller attaches it to the
    // camera and drops its own reference), or nullptr for none.
    irr::scene::ISceneNodeAnimator* (*createCameraAnimator)(
        irr::scene::ICameraSceneNode* camera, float rotateSpeed, float moveSpeed,
        int mode) = nullptr;

    // The 2D command queues: emptied at set-up, drawn in order at the end of a
    // plain frame, dropped when a frame is skipped.
    void (*clearQueue2D)() = nullptr;
    void (*drawQueue2D)() = nullptr;
    void (*dropQueue2D)() = nullptr;

    // Light pre-pass pipeline and stereo output. `lightPrePassReady` tells
    // whether the pipeline exists; the draw hooks render the whole frame
    // between begin and end of the scene.
    bool (*lightPrePassReady)(SVeEngineContext& ctx) = nullptr;
    void (*drawLightPrePass)(SVeEngineContext& ctx) = nullptr;
    void (*drawStereo)(SVeEngineContext& ctx) = nullptr;
};

void veSetEngineHooks(const SVeEngineHooks& hooks);
const SVeEngineHooks& veEngineHooks();

// Subsystems whose records hang off the context's tables (objects, lights)
// release them when the engine stops: listeners run first in `Term`, while
// the device, the GL context and the tables still exist. Adding one twice
// keeps one.
void veAddEngineTermListener(void (*listener)());
