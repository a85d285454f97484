/*
 * Wraps the raw OpenGL calls for blending, stencil, scissor, framebuffer copies and instanced
 * draws. The separate alpha switch, the blend colour and the reset hooks are remembered in the
 * shared render state; the other values are read from GL or passed straight to it. The blend
 * functions take the colour factors that are current in GL, so they have to run after a material
 * has set its own.
 */
#include "render/GlDevice.h"

#include "render/RenderState.h"

// Must stand before the GL headers, which declare the newer entry points only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace {
SVeRenderState::GlDevice& state() { return veRenderState().gl; }
} // namespace

void veGlSetSeparateAlpha(bool on)
{
    state().separateAlpha = on;
    if (on) {
        veGlReapplySeparateAlpha();
        return;
    }
    // Back to one function for colour and alpha, the colour one.
    GLint src = GL_ONE, dst = GL_ZERO;
    // The colour factors are read back because the material chose them; glBlendFunc then gives
    // alpha the same pair.
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glBlendFunc(GLenum(src), GLenum(dst));
    glBlendEquation(GL_FUNC_ADD);
}

bool veGlSeparateAlphaOn() { return state().separateAlpha; }

void veGlReapplySeparateAlpha()
{
    if (!state().separateAlpha)
        return;
    GLint src = GL_ONE, dst = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    // GL_CONSTANT_ALPHA is the alpha last given to veGlSetBlendFactor, so that value scales the
    // source alpha as it is written.
    glBlendFuncSeparate(GLenum(src), GLenum(dst), GL_CONSTANT_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
}

void veGlSetBlendFactor(uint32_t argb)
{
    state().blendFactor = argb;
    // GL wants red, green, blue, alpha: 0x80FF0000 gives red 1, green and blue 0, and alpha 128 /
    // 255, about 0.5.
    glBlendColor(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f,
        float(argb >> 24) / 255.0f);
}

uint32_t veGlBlendFactor() { return state().blendFactor; }

void veGlSetStencil(bool on, bool passReplace, bool funcEqual, int reference)
{
    if (!on) {
        glDisable(GL_STENCIL_TEST);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilFunc(GL_ALWAYS, reference, 0xFF);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, passReplace ? GL_REPLACE : GL_KEEP);
    glStencilFunc(funcEqual ? GL_EQUAL : GL_ALWAYS, reference, 0xFF);
}

void veGlSetScissor(bool on, int x0, int y0, int x1, int y1)
{
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // GL takes an origin and a size and rejects negative sizes, so a reversed rectangle becomes an
    // empty one that clips everything. From x 10 to 110 the width is 100.
    glScissor(x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0);
    glEnable(GL_SCISSOR_TEST);
}

unsigned veGlDrawFramebuffer()
{
    GLint name = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &name);
    return unsigned(name);
}

void veGlBlit(unsigned source, const int s[4], unsigned destination, const int d[4], bool linear)
{
    // Irrlicht does not see these binds, so both bindings are saved here and put back at the end.
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
    // A scissor left on by a 2D draw would clip the copy.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(s[0], s[1], s[2], s[3], d[0], d[1], d[2], d[3], GL_COLOR_BUFFER_BIT,
        linear ? GL_LINEAR : GL_NEAREST);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
}

void veGlAttribDivisor(unsigned attribute, unsigned divisor) { glVertexAttribDivisor(attribute, divisor); }

void veGlDrawInstancedTriangles(int indexCount, const uint16_t* indices, int instances)
{
    // While an element buffer is bound, GL reads `indices` as a byte offset into it, not as a
    // pointer.
    glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices, instances);
}

void veGlSetResetCallbacks(VeResetCallback before, VeResetCallback after)
{
    SVeRenderState::GlDevice& gl = state();
    gl.before = before;
    gl.after = after;
}

void veGlNotifyResetBegin()
{
    if (VeResetCallback before = state().before)
        before();
}

void veGlNotifyResetEnd()
{
    if (VeResetCallback after = state().after)
        after();
}

void veGlFinish() { glFinish(); }
