#pragma once

#include <vector>

namespace irr::scene {
class ISceneNode;
}

// Which materials the engine's mesh nodes draw. Irrlicht 1.8 keeps its
// render lists and its current pass to itself, so a renderer that walks the
// scene graph on its own names the pass here. `SceneGraph` (the default)
// follows Irrlicht's own pass, as in the plain scene-graph draw.
// `Collect`: the scene manager's draw only registers; the engine's nodes
// hand themselves in (veCollectNode) instead of drawing, in the order and
// the pass the scene manager calls them, and the renderer draws them later.
enum class VeRenderPass { SceneGraph, Solid, Transparent, TransparentEffect, Collect };

void veSetRenderPass(VeRenderPass pass);
VeRenderPass veRenderPass();

// The render lists of one collecting draw (solid, transparent and
// transparent-effect nodes, each in the scene manager's order).
// `plain`: solid nodes that are not the engine's (Irrlicht's own mesh,
// billboard and other nodes), drawn with their own materials.
struct SVeRenderLists {
    std::vector<irr::scene::ISceneNode*> solid, transparent, effect, plain;
    void clear()
    {
        solid.clear();
        transparent.clear();
        effect.clear();
        plain.clear();
    }
};
// `irrlichtPass` is the scene manager's E_SCENE_NODE_RENDER_PASS at the call.
void veCollectNode(irr::scene::ISceneNode* node, int irrlichtPass);
SVeRenderLists& veCollectedLists();
