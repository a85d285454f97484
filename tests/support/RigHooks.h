#pragma once

// The hook sets that tests and benchmarks bring the engine up with, short
// of the program's own installer (which links every subsystem in). Each is
// used only by a program that links the subsystems it names.

#include "engine/EngineHooks.h"
#include "render/CVeDraw2D.h"
#include "render/RendererHooks.h"
#include "scene/CameraCommands.h"
#include "shader/VeRenderer.h"

// The renderer with its light pre-pass pipeline.
inline SVeEngineHooks rigLightPrePassHooks()
{
    SVeEngineHooks hooks;
    hooks.setupRenderer = veRenderSetupHook;
    hooks.shutdownRenderer = veRenderShutdownHook;
    hooks.lightPrePassReady = veRenderLightPrePassReady;
    hooks.drawLightPrePass = veRenderLightPrePassFrame;
    return hooks;
}

// The light pre-pass renderer with its stereo output and the 2D queue that
// stereo frames draw once over both eyes.
inline SVeEngineHooks rigStereoHooks()
{
    SVeEngineHooks hooks = rigLightPrePassHooks();
    hooks.drawStereo = veRenderStereoFrame;
    hooks.clearQueue2D = veClearQueue2D;
    hooks.drawQueue2D = veDrawQueue2D;
    hooks.dropQueue2D = veDropQueue2D;
    return hooks;
}

// The shader services alone: the plain scene-graph draw.
inline SVeEngineHooks rigPlainRendererHooks()
{
    SVeEngineHooks hooks;
    hooks.setupRenderer = veRendererSetupHook;
    hooks.shutdownRenderer = veRendererShutdownHook;
    return hooks;
}

// What the scene viewer needs besides: the ride camera and the 2D queue.
inline SVeEngineHooks rigSceneViewerHooks()
{
    SVeEngineHooks hooks = rigPlainRendererHooks();
    hooks.createCameraAnimator = veCreateCameraAnimator;
    hooks.clearQueue2D = veClearQueue2D;
    hooks.drawQueue2D = veDrawQueue2D;
    hooks.dropQueue2D = veDropQueue2D;
    return hooks;
}
