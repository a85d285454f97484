#pragma once

// Which materials the engine's mesh nodes draw. Irrlicht 1.8 keeps its
// render lists and its current pass to itself, so a renderer that walks the
// scene graph on its own names the pass here. `SceneGraph` (the default)
// follows Irrlicht's own pass, as in the plain scene-graph draw.
enum class VeRenderPass { SceneGraph, Solid, Transparent, TransparentEffect };

void veSetRenderPass(VeRenderPass pass);
VeRenderPass veRenderPass();
