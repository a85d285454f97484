/*
 * Makes the renderer's state on first request and leaves it with the engine context, together with
 * the function that frees it.
 */
#include "render/RenderState.h"

#include "engine/Engine.h"
#include "engine/EngineContext.h"

namespace {

void freeState(SVeRenderState* state) { delete state; }

} // namespace

SVeRenderState& veRenderState()
{
    SVeRendererState& rs = veContext().rendererState;
    if (!rs.render) {
        rs.render = new SVeRenderState;
        rs.freeRender = freeState;
    }
    return *rs.render;
}
