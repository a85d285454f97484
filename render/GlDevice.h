#pragma once

#include <cstdint>

// The device operations the renderer needs beyond Irrlicht's driver, as
// direct OpenGL calls. Everything that talks GL behind the driver's back is
// here, so the state it leaves behind is easy to audit: each operation
// either restores what it changed or documents what it leaves set.

// Separate alpha blending: while on, every blended draw writes the target's
// alpha as srcAlpha * factorAlpha + dstAlpha * (1 - srcAlpha) and leaves the
// colour channels to the material. Irrlicht resets the blend function on each
// material change, so blended material renderers re-apply it through
// veGlReapplySeparateAlpha after they set their own factors.
void veGlSetSeparateAlpha(bool on);
bool veGlSeparateAlphaOn();
void veGlReapplySeparateAlpha();
// The constant blend colour (0xAARRGGBB).
void veGlSetBlendFactor(uint32_t argb);
uint32_t veGlBlendFactor();

// Stencil: test on or off, the pass operation (replace or keep), the
// function (always or equal) and the reference value. Off leaves the
// operation at replace and the function at always.
void veGlSetStencil(bool on, bool passReplace, bool funcEqual, int reference);

// Scissor rectangle x0, y0, x1, y1 in target pixels, rows counted from the
// bottom; `on` false turns the test off.
void veGlSetScissor(bool on, int x0, int y0, int x1, int y1);

// The framebuffer object names Irrlicht has bound for drawing and reading
// (0 is the window's back buffer).
unsigned veGlDrawFramebuffer();
// Scaled copy of a rectangle between framebuffers (linear or nearest
// filtering). Rectangles are x0, y0, x1, y1 in the framebuffers' pixels,
// rows counted from the bottom as GL does. Bindings are restored.
void veGlBlit(unsigned source, const int sourceRect[4], unsigned destination, const int destinationRect[4],
    bool linear);

// Instanced draws of 16-bit indexed triangles: per-instance attributes
// advance every `divisor` instances (0 per vertex).
void veGlAttribDivisor(unsigned attribute, unsigned divisor);
void veGlDrawInstancedTriangles(int indexCount, const uint16_t* indices, int instances);

// Waits until the GL has drawn everything asked so far (pass timings).
void veGlFinish();

// What stands for a device reset: a GL context is never lost, but the
// window can change size and render targets can be made again. The
// renderer calls veGlNotifyReset around such a change; the hooks run in the
// order before, after. One pair is kept (the renderer's).
using VeResetCallback = void (*)();
void veGlSetResetCallbacks(VeResetCallback before, VeResetCallback after);
void veGlNotifyResetBegin();
void veGlNotifyResetEnd();
