#pragma once

#include "render/GlDevice.h"
#include "render/LppFrame.h"
#include "render/PassShader.h"
#include "render/RenderPass.h"
#include "shader/ShaderEngineValues.h"

#include <SMaterial.h>

#include <cstdint>
#include <string>
#include <vector>

namespace irr::video {
class ITexture;
class IVideoDriver;
}
class CScreenQuad;
class CVeDraw2D;
class CVeLoadShaderCallBack;
struct LightPrePassRenderer;

// What the renderer keeps between calls for one run of the engine. It hangs
// off the engine context, which frees it when the engine stops (after the
// renderer's shutdown and the device), so that the next start begins from a
// clean renderer. Each part belongs to one file of the renderer and is
// reached only there; the part's objects (textures, shaders, quads) are
// released by that file's own shutdown, as the device still exists then.
struct SVeRenderState {
    // GlDevice.cpp: what the GL state mirrors and the reset hooks.
    struct GlDevice {
        bool separateAlpha = false;
        uint32_t blendFactor = 0;
        VeResetCallback before = nullptr;
        VeResetCallback after = nullptr;
    } gl;

    // RenderPass.cpp: the pass the engine's nodes draw, the collected lists.
    struct Pass {
        VeRenderPass pass = VeRenderPass::SceneGraph;
        SVeRenderLists lists;
    } pass;

    // LoadingScreen.cpp.
    struct Loading {
        irr::video::ITexture* image = nullptr;
        int materialType = 0;
        CVeLoadShaderCallBack* callback = nullptr;
        bool prepared = false;
        irr::video::IVideoDriver* driver = nullptr; // the driver the state was made with
    } loading;

    // CVeDraw2D.cpp: the 2D command queue, made on first use.
    struct Draw2D {
        CVeDraw2D* queue = nullptr;
    } draw2D;

    // LightPrePassRenderer.cpp: the renderer while the light pre-pass is on,
    // the per-draw values of the pass shaders (uploaded by name), and the
    // engine files already reported missing.
    struct LightPrePass {
        struct Value {
            std::string name;
            float values[16] = {};
            int count = 0;
        };
        LightPrePassRenderer* renderer = nullptr;
        std::vector<Value> values;
        std::vector<std::string> missingReported;
    } lpp;

    // LppFrame.cpp: settings, pass timing and statistics of the frame, and
    // scratch lists reused so that a warm frame allocates nothing.
    struct Frame {
        SVeLppSettings settings;
        bool timing = false;
        SVeLppFrameStats stats;
        std::vector<irr::video::SMaterial> saved;
        std::vector<irr::scene::ISceneNode*> collected; // sorted
        std::vector<irr::scene::ISceneNode*> walked, solidSorted, reordered;
        bool antialiasOffTold = false;
    } frame;

    // LppLights.cpp: materials of the node a shadow map draws, reused.
    struct Lights {
        std::vector<irr::video::SMaterial> saved;
    } lights;

    // PostSettings.cpp: the values shader semantics read, and the settings
    // clamped (and logged) for the scene `serial`.
    struct PostSettings {
        SVeShaderEngineValues shaderValues;
        std::vector<std::string> logged;
        int serial = -1;
    } postSettings;

    // PostChain.cpp.
    struct PostChain {
        bool antialiasTablesReported = false;
    } postChain;

    // CameraEffects.cpp: IDs in the order they were shown.
    struct CameraEffects {
        std::vector<int> shown;
    } cameraEffects;

    // StereoOutput.cpp.
    struct Stereo {
        int mode = 0;
        int anaglyph = 0;
        CScreenQuad* quad = nullptr;
        SVePassShader left, right;
        irr::video::ITexture* surface = nullptr; // (2 x width) x (height + 1)
        irr::video::ITexture* header = nullptr;  // 5 x 1
        uint32_t width = 0, height = 0;          // of one eye's image
        irr::video::IVideoDriver* driver = nullptr;
    } stereo;

    // RendererHooks.cpp: the window size the last frame was drawn at.
    struct Hooks {
        uint32_t lastWidth = 0, lastHeight = 0;
    } hooks;
};

// The renderer's state of the running engine, made on first use.
SVeRenderState& veRenderState();
