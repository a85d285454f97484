/*
 * Brings the renderer up and down with the engine and sends each frame to its drawing path. Set-up
 * goes in order through the shader services, the reset callbacks, the light pre-pass, stereo
 * output and the dummy target, and returns -1 when one of the creating steps fails. Both frame
 * hooks look for a window resize before they draw, and the reset callbacks pass it on to stereo
 * output. renderIntoTexture is a separate way in, which draws the scene into a texture.
 */
#include "render/RendererHooks.h"

#include "base/Reporter.h"
#include "engine/Engine.h"
#include "engine/EngineHooks.h"
#include "render/CameraEffects.h"
#include "mesh/EngineObjects.h"
#include "render/GlDevice.h"
#include "render/LightPrePassRenderer.h"
#include "render/LppFrame.h"
#include "render/RenderState.h"
#include "render/StereoOutput.h"
#include "shader/VeRenderer.h"

#include <irrlicht.h>

using namespace irr;

namespace {

void beforeReset()
{
    logMessage(LOG_INFO, "veIrrlicht: D3D Device is about to RESET\n");
    veIrrlichtRenderStereoOnReset();
}
void afterReset() { veIrrlichtRenderStereoOnAfterReset(); }

// A GL context is never lost; what stands for a device reset is a change of
// the window's size, told to whoever keeps size-bound resources. The
// targets keep the size they were made with.
void noticeResize(SVeEngineContext& ctx)
{
    SVeRenderState::Hooks& last = veRenderState().hooks;
    const core::dimension2du size = ctx.driver->getScreenSize();
    // A zero width means no frame has been drawn yet, so the first call only records the size.
    // Going from 800 x 600 to 1024 x 768 then runs both callbacks once, before the frame is drawn.
    if (last.lastWidth && (size.Width != last.lastWidth || size.Height != last.lastHeight)) {
        veGlNotifyResetBegin();
        veGlNotifyResetEnd();
    }
    last.lastWidth = size.Width;
    last.lastHeight = size.Height;
}

} // namespace

int veRenderSetupHook(SVeEngineContext& ctx)
{
    if (veRendererSetup(ctx.device) != 0)
        return -1;
    veGlSetResetCallbacks(beforeReset, afterReset);
    veLppSettings() = SVeLppSettings();
    if (ctx.lightPrePass && veCreateLightPrePass(ctx) != 0) {
        setReason(ReasonSlot::Renderer, "fails to create renderer");
        veRendererTerm();
        return -1;
    }
    // Has to follow the light pre-pass, because startStereo refuses to run without it: a stereo
    // mode with lightPrePass off makes the whole set-up return -1.
    if (ctx.stereo != 0 && startStereo(ctx, veLightPrePass() != nullptr, ctx.stereo) != 0) {
        setReason(ReasonSlot::Renderer, "fails to create renderer");
        veDestroyLightPrePass(ctx);
        veRendererTerm();
        return -1;
    }
    veSetObjectSurfacesReadyHook(veLightPrePass() ? prepareObjectShaders : nullptr);
    if (!ctx.driver->addRenderTargetTexture(core::dimension2du(256, 256), "DummyRenderTarget", video::ECF_A8R8G8B8)) {
        setReason(ReasonSlot::Renderer, "fails to create renderer");
        reportError("failed to create %s (%d x %d)", "DummyRenderTarget", 256, 256);
        stopStereo();
        veDestroyLightPrePass(ctx);
        veRendererTerm();
        return -1;
    }
    return 0;
}

void veRenderShutdownHook(SVeEngineContext& ctx)
{
    // Cleared first, so that surfaces made ready from here on no longer call into a renderer being
    // taken down. veRendererTerm, the counterpart of the first set-up step, comes last.
    veSetObjectSurfacesReadyHook(nullptr);
    veReleaseCameraEffects();
    veDestroyLightPrePass(ctx);
    stopStereo();
    veGlSetResetCallbacks(nullptr, nullptr);
    veRendererTerm();
}

bool veRenderLightPrePassReady(SVeEngineContext&) { return veLightPrePass() != nullptr; }

void veRenderLightPrePassFrame(SVeEngineContext& ctx)
{
    noticeResize(ctx);
    veDrawLightPrePassFrame(ctx, nullptr);
}

void veRenderStereoFrame(SVeEngineContext& ctx)
{
    noticeResize(ctx);
    LightPrePassRenderer* r = veLightPrePass();
    renderStereoFrame(ctx, ctx.lightPrePass && r, r);
}

void renderIntoTexture(video::ITexture* target, bool clear)
{
    SVeEngineContext& ctx = veContext();
    // With no device, a null target or a minimized window nothing is drawn, and the target keeps
    // its old content.
    if (!ctx.device || !target || ctx.device->isWindowMinimized())
        return;
    if (!beginRendering())
        return;
    ctx.driver->setRenderTarget(target, clear, clear, video::SColor(veBackdropColour()));
    if (veLightPrePass()) {
        veDrawLightPrePassFrame(ctx, target);
    } else {
        ctx.sceneManager->drawAll();
        ctx.gui->drawAll();
        if (veEngineHooks().drawQueue2D)
            veEngineHooks().drawQueue2D();
    }
    // Back to the back buffer without clearing it, so that later drawing in this frame does not
    // land in the texture.
    ctx.driver->setRenderTarget(nullptr, false, false);
}
