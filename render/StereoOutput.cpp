#include "render/StereoOutput.h"

#include "base/Reporter.h"
#include "engine/EngineContext.h"
#include "engine/EngineHooks.h"
#include "render/CScreenQuad.h"
#include "render/GlDevice.h"
#include "render/LightPrePassRenderer.h"
#include "render/LppFrame.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "shader/ShaderProgram.h"

#include <cstdint>
#include <cstdlib>
#include <new>

using namespace irr;

namespace {

const char* const kSurfaceName = "Stereo3DVisionSurface";
const char* const kHeaderName = "Stereo3DVisionHeader";
const char* const kShaderName = "anaglyphShader.hlsl";

// Eyes converge this far ahead when the camera names no convergence:
// for any scene the lines of sight are then parallel.
constexpr float kNoConvergence = 1000000000.0f;

using StereoState = SVeRenderState::Stereo;

StereoState& state() { return veRenderState().stereo; }

const char* modeSwitch(int mode)
{
    switch (mode) {
    case 2: return "ANAGLYPH_TRUE";
    case 3: return "ANAGLYPH_GRAY";
    case 4: return "ANAGLYPH_COLOR";
    case 5: return "ANAGLYPH_HALFCOLOR";
    case 6: return "ANAGLYPH_OPTIMIZED";
    default: return nullptr;
    }
}

void releaseShader(SVePassShader& s)
{
    // The material type stays with the driver; nothing draws with it once
    // stereo output has stopped.
    delete s.program;
    s = SVePassShader();
}

void free3DVision()
{
    StereoState& st = state();
    if (st.driver) {
        if (st.header)
            st.driver->removeTexture(st.header);
        if (st.surface)
            st.driver->removeTexture(st.surface);
    }
    st.header = nullptr;
    st.surface = nullptr;
}

// The side-by-side surface and the header that tells a 3D Vision driver to
// show its halves to the two eyes.
bool alloc3DVision()
{
    StereoState& st = state();
    video::IVideoDriver* driver = st.driver;
    const bool mips = driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
    const bool always32 = driver->getTextureCreationFlag(video::ETCF_ALWAYS_32_BIT);
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
    bool ok = true;
    st.surface = driver->addRenderTargetTexture(core::dimension2du(2 * st.width, st.height + 1), kSurfaceName,
        video::ECF_A8R8G8B8);
    if (!st.surface) {
        reportError("Stereo: failed to alloc 3D Vision Render Target");
        ok = false;
    }
    if (ok) {
        // Written in memory first, then copied into a texture: the header is
        // five pixels whose bytes are the little-endian words below.
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(5, 1));
        auto* words = image ? static_cast<uint32_t*>(image->lock()) : nullptr;
        if (words) {
            words[0] = 0x4433564Eu; // "NV3D"
            words[1] = 2 * st.width;
            words[2] = st.height;
            words[3] = 32; // bits per pixel
            words[4] = 0;  // flags
            image->unlock();
            st.header = driver->addTexture(kHeaderName, image);
        }
        if (image)
            image->drop();
        if (!st.header) {
            reportError("Stereo: failed to alloc 3D Vision Trick Texture");
            free3DVision();
            ok = false;
        }
    }
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mips);
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, always32);
    return ok;
}

// The framebuffer a texture target (or the back buffer, null) draws into.
unsigned framebufferOf(video::IVideoDriver* driver, video::ITexture* target)
{
    driver->setRenderTarget(target, false, false);
    return veGlDrawFramebuffer();
}

// One eye's image onto the back buffer through the eye's anaglyph program:
// the left eye replaces what is there, the right one adds to it.
void composeAnaglyph(video::IVideoDriver* driver, video::ITexture* image, bool right)
{
    StereoState& st = state();
    driver->setRenderTarget(nullptr, false, false);
    video::SMaterial& m = st.quad->getMaterial();
    m.setTexture(0, image);
    m.MaterialType = video::E_MATERIAL_TYPE(right ? st.right.materialType : st.left.materialType);
    // The program's base material blends by these factors when it blends.
    m.MaterialTypeParam = video::pack_textureBlendFunc(video::EBF_ONE, video::EBF_ONE);
    m.BlendOperation = right ? video::EBO_ADD : video::EBO_NONE;
    st.quad->render(driver);
    m.setTexture(0, nullptr);
}

// One eye's image into its half of the side-by-side surface. Rows count
// from the bottom here: the header takes row 0, the images the rows above.
void copyToSurface(video::IVideoDriver* driver, video::ITexture* image, bool right)
{
    StereoState& st = state();
    const core::dimension2du size = image->getSize();
    const unsigned source = framebufferOf(driver, image);
    const unsigned destination = framebufferOf(driver, st.surface);
    const int x0 = right ? int(st.width) : 0;
    const int from[4] = {0, 0, int(size.Width), int(size.Height)};
    const int to[4] = {x0, 1, x0 + int(st.width), int(st.height) + 1};
    veGlBlit(source, from, destination, to, true);
}

// The header into the surface's last row, then the whole surface onto the
// back buffer.
void present3DVision(video::IVideoDriver* driver)
{
    StereoState& st = state();
    driver->setRenderTarget(st.surface, false, false);
    driver->draw2DImage(st.header, core::position2di(0, s32(st.height)));
    const unsigned source = veGlDrawFramebuffer();
    const unsigned destination = framebufferOf(driver, nullptr);
    const core::dimension2du screen = driver->getScreenSize();
    const int from[4] = {0, 0, int(2 * st.width), int(st.height) + 1};
    const int to[4] = {0, 0, int(screen.Width), int(screen.Height)};
    veGlBlit(source, from, destination, to, true);
}

void drawOverlays(SVeEngineContext& ctx)
{
    if (ctx.gui)
        ctx.gui->drawAll();
    if (veEngineHooks().drawQueue2D)
        veEngineHooks().drawQueue2D();
}

} // namespace

SVeEyeCamera veStereoEyeCamera(const core::matrix4& view, const core::vector3df& position,
    const core::vector3df& target, float offset, float convergence)
{
    core::matrix4 inverse;
    if (!view.getInverse(inverse))
        inverse = core::IdentityMatrix;
    SVeEyeCamera eye;
    eye.position = core::vector3df(offset, 0, 0);
    inverse.transformVect(eye.position);
    core::vector3df direction = target - position;
    direction.normalize();
    eye.target = position + direction * convergence;
    return eye;
}

int startStereo(SVeEngineContext& ctx, bool lightPrePassOn, int mode)
{
    stopStereo();
    StereoState& st = state();
    st.driver = ctx.driver;
    st.width = u32(ctx.width > 0 ? ctx.width : 1);
    st.height = u32(ctx.height > 0 ? ctx.height : 1);
    if (mode == 1) {
        st.anaglyph = 0;
    } else if (modeSwitch(mode)) {
        st.anaglyph = 1;
    } else {
        reportError("Stereo: Unsupported Stereoscopic mode = %d", mode);
        return -1;
    }
    // Each eye is the light pre-pass image drawn into a texture; the plain
    // scene-graph draw has none to combine.
    if (!lightPrePassOn) {
        reportError("Stereo: stereoscopic mode %d needs the light pre-pass renderer, which is switched off "
                    "(lightprepass = 0 in the settings)", mode);
        return -1;
    }
    if (mode == 1) {
        if (!alloc3DVision())
            return -1;
    } else {
        veLppShader(st.left, "anaglyph.hlsl", {modeSwitch(mode), "LEFT"}, false, kShaderName);
        if (st.left.ok())
            veLppShader(st.right, "anaglyph.hlsl", {modeSwitch(mode), "RIGHT"}, false, kShaderName);
        if (!st.left.ok() || !st.right.ok()) {
            stopStereo();
            return -1;
        }
        st.quad = new (std::nothrow) CScreenQuad;
        if (!st.quad) {
            reportError("Stereo: failed to alloc Screen Quad");
            stopStereo();
            return -1;
        }
        video::SMaterial& m = st.quad->getMaterial();
        m.ZBuffer = video::ECFN_NEVER; // no depth test: the back buffer's depth is not ours
        m.TextureLayer[0].TextureWrapU = m.TextureLayer[0].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
    }
    st.mode = mode;
    return 0;
}

void stopStereo()
{
    StereoState& st = state();
    delete st.quad;
    st.quad = nullptr;
    releaseShader(st.left);
    releaseShader(st.right);
    free3DVision();
    st = StereoState();
}

void renderStereoFrame(SVeEngineContext& ctx, bool lightPrePassOn, LightPrePassRenderer* renderer)
{
    StereoState& st = state();
    video::IVideoDriver* driver = ctx.driver;
    if (!lightPrePassOn || !renderer || st.mode == 0 || (st.mode == 1 && !st.surface)) {
        // Nothing to combine: the frame as the plain path draws it.
        ctx.sceneManager->drawAll();
        drawOverlays(ctx);
        return;
    }
    const SVeCameraView& view = ctx.cameraView;
    const float separation = view.stereoOn ? view.stereoEyeSeparation : 0.0f;
    const float convergence = view.stereoOn && view.stereoUseConvergence ? view.stereoConvergence : kNoConvergence;

    veCollectRenderLists(ctx);
    scene::ICameraSceneNode* camera = ctx.sceneManager->getActiveCamera();
    if (!camera)
        camera = ctx.camera;
    const core::vector3df position = camera->getPosition();
    const core::vector3df target = camera->getTarget();
    const core::vector3df up = camera->getUpVector();
    const core::vector3df centre = camera->getAbsolutePosition();

    for (int eye = 0; eye < 2; ++eye) {
        const bool right = eye == 1;
        const SVeEyeCamera placed =
            veStereoEyeCamera(camera->getViewMatrix(), centre, target, right ? separation / 2 : -separation / 2,
                convergence);
        // The camera takes positions relative to its parent.
        core::vector3df relative = placed.position;
        if (scene::ISceneNode* parent = camera->getParent()) {
            core::matrix4 toParent;
            if (parent->getAbsoluteTransformation().getInverse(toParent))
                toParent.transformVect(relative);
        }
        camera->setPosition(relative);
        camera->updateAbsolutePosition();
        camera->setTarget(placed.target);
        camera->setUpVector(up);
        camera->render();

        video::ITexture* image = renderLightPrePassFrame(ctx, true, nullptr);
        if (image) {
            if (st.anaglyph)
                composeAnaglyph(driver, image, right);
            else
                copyToSurface(driver, image, right);
        }

        camera->setPosition(position);
        camera->updateAbsolutePosition();
        camera->setTarget(target);
        camera->setUpVector(up);
        camera->render();
    }
    if (!st.anaglyph)
        present3DVision(driver);
    driver->setRenderTarget(nullptr, false, false);

    veCollectedLists().clear();
    if (renderer->debugView)
        veDrawRenderTargetThumbnails(ctx, *renderer);
    drawOverlays(ctx);
}

void veIrrlichtRenderStereoOnReset()
{
    if (state().mode != 1)
        return;
    logMessage(LOG_INFO, "veIrrlichtRenderStereoOnReset: Free 3D Vision\n");
    free3DVision();
}

void veIrrlichtRenderStereoOnAfterReset()
{
    if (state().mode != 1)
        return;
    logMessage(LOG_INFO, "veIrrlichtRenderStereoOnAfterReset: init 3D vision\n");
    if (!alloc3DVision()) {
        // The failure is reported; without its surfaces the program cannot
        // go on showing the demo, and says so by its exit status.
        std::exit(EXIT_FAILURE);
    }
}

int veStereoMode() { return state().mode; }
video::ITexture* veStereoSurface() { return state().surface; }
