#include "render/RenderPass.h"

namespace {
VeRenderPass g_pass = VeRenderPass::SceneGraph;
}

void veSetRenderPass(VeRenderPass pass)
{
    g_pass = pass;
}

VeRenderPass veRenderPass()
{
    return g_pass;
}
