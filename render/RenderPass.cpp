/*
 * Keeps the current render pass and the lists of a collecting draw in the engine's render state,
 * so neither outlives an engine run.
 */
#include "render/RenderPass.h"

#include "render/RenderState.h"

#include <ISceneManager.h>

namespace {
SVeRenderState::Pass& state() { return veRenderState().pass; }
}

void veSetRenderPass(VeRenderPass pass)
{
    state().pass = pass;
}

VeRenderPass veRenderPass()
{
    return state().pass;
}

void veCollectNode(irr::scene::ISceneNode* node, int irrlichtPass)
{
    SVeRenderLists& lists = state().lists;
    switch (irrlichtPass) {
    case irr::scene::ESNRP_SOLID: lists.solid.push_back(node); break;
    case irr::scene::ESNRP_TRANSPARENT: lists.transparent.push_back(node); break;
    case irr::scene::ESNRP_TRANSPARENT_EFFECT: lists.effect.push_back(node); break;
    // Nodes called in any other pass are not collected.
    default: break;
    }
}

// Hands out the live lists; the caller must clear them between draws.
SVeRenderLists& veCollectedLists()
{
    return state().lists;
}
