#pragma once

#include "render/PassShader.h"

#include <irrlicht.h>

#include <string>
#include <vector>

class CScreenQuad;
struct SVeEngineContext;

// The light pre-pass renderer: its render targets, helper textures, pass
// shader tables, screen quads and light-volume meshes. One exists while the
// engine runs with the light pre-pass on.
struct LightPrePassRenderer {
    int reserved = 0;
    int hdr = 1;
    int useSmaa = 1;
    irr::video::ITexture* depthRtt = nullptr;
    irr::video::ITexture* normalRtt = nullptr;
    irr::video::ITexture* lightRtt = nullptr;
    irr::core::array<irr::video::IRenderTarget> depthNormalTargets;
    irr::video::ITexture* halfScreen[3] = {};
    irr::video::ITexture* quarterScreen[2] = {};
    irr::video::ITexture* eighthScreen[2] = {};
    irr::video::ITexture* sixteenthScreen[2] = {};
    irr::video::ITexture* thirtySecondScreen[2] = {};
    irr::video::ITexture* sixtyFourthScreen[2] = {};
    irr::video::ITexture* backRtt[3] = {};
    irr::video::ITexture* shadowMap[3] = {};
    irr::video::ITexture* quarterScreenR32F = nullptr;
    irr::video::ITexture* eighthScreenR32F = nullptr;
    irr::core::array<irr::video::IRenderTarget> colorDepthTargets;
    irr::video::ITexture* bestFitNormals = nullptr;
    irr::video::ITexture* randVec = nullptr;
    irr::video::ITexture* randRot = nullptr;
    // Anti-aliasing tables, made by our own code when first needed.
    irr::video::ITexture* mlaaAreaMap = nullptr;
    irr::video::ITexture* smaaAreaMap = nullptr;
    irr::video::ITexture* smaaSearch = nullptr;
    // Where the last glow chain left its blurred glow (the "GlowRTT" input).
    irr::video::ITexture* glowRtt = nullptr;

    SVePassShader depthClear;
    SVePassShader depthPass[8];
    SVePassShader lightClear;
    SVePassShader lightPass[24];
    SVePassShader shadowDepth;
    SVePassShader colourPass[64];
    std::vector<SVePassShader> reflectiveColourPass; // 512, compiled on demand
    SVePassShader reflectionPass[8];
    SVePassShader post[18][32]; // the post-processing chain's shaders (VePostShader, VePostVariant bits)

    CScreenQuad* lightQuad = nullptr;
    CScreenQuad* spareQuad = nullptr;
    CScreenQuad* postQuad = nullptr;
    irr::scene::IMesh* lightSphereMesh = nullptr;
    irr::scene::IMesh* lightConeMesh = nullptr;
    bool debugView = false;

    // Every texture made here, for removal at the end.
    std::vector<irr::video::ITexture*> owned;
    // Folder the pass shaders were found in.
    std::string shaderFolder;
};

// The renderer while the light pre-pass is on, else null.
LightPrePassRenderer* veLightPrePass();

// Builds the renderer (the light pre-pass switch is on). 0, or -1 after a
// report; a pass shader that fails to compile is reported and left empty,
// which is not a failure: its objects are drawn the plain way.
int veCreateLightPrePass(SVeEngineContext& ctx);
void veDestroyLightPrePass(SVeEngineContext& ctx);

// The render-target debug view (thumbnails after the frame).
void setRenderTargetDebugView(bool on);

// Compiles the pass shader entry `index` of a table when still empty: the
// file, its switches (without the "USE_" prefix). Reports a failure once.
// With `perDrawValues` the program also takes the values set through
// veLppSetValue (the light pass always does). `reportAs` names the shader
// in failure reports instead of its path.
SVePassShader& veLppShader(SVePassShader& entry, const char* file, const std::vector<std::string>& switches,
    bool perDrawValues = false, const char* reportAs = nullptr);

// Sets a per-draw value of the pass shaders (by uniform name): the light
// loop's light values and matrices. Matrices are Irrlicht matrices.
void veLppSetValue(const char* name, const float* values, int count);
void veLppSetMatrix(const char* name, const irr::core::matrix4& m);

// Helper textures made by our own code (exposed for tests): random unit-ball
// vectors, random rotations, and a best-fit normal scale table.
irr::video::IImage* veMakeRandVecImage(irr::video::IVideoDriver* driver, unsigned seed, unsigned size);
irr::video::IImage* veMakeRandRotImage(irr::video::IVideoDriver* driver, unsigned seed, unsigned size);
irr::video::IImage* veMakeBestFitNormalsImage(irr::video::IVideoDriver* driver, unsigned size);
