#pragma once

#include "surface/SurfaceRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace irr::video {
class IVideoDriver;
class ITexture;
struct SMaterial;
}
class CVeCubeTexture;
class CVeLayerTexture;

// What 1.8's SMaterial cannot hold, kept beside the material: texture layers
// 4 to 7, cube textures by layer, and the per-layer colour-space flag. Bound
// with direct GL when the material is applied.
struct SVeMaterialExtra {
    irr::video::ITexture* layers[8] = {};     // the driver's textures of layers 0-7
    CVeLayerTexture* own[8] = {};             // our GL copies, which are bound: layers 4-7 and sRGB layers
    CVeCubeTexture* cubes[8] = {};
    bool colorSpace[8] = {};
    // Mip bias per layer in eighths of a level, as SMaterial's layers keep it;
    // the engine sets it on units 4-7 itself.
    int8_t lodBias[8] = {};
};

// One material's LightWave surface: its values and textures, and the
// programs that draw it when it has any.
struct SVeSurfaceState {
    std::string name;
    int programCount = 0;
    void* programs[4] = {};      // the shader system's programs (opaque here)
    int techniques[4] = {};      // 0 default, 1 depth, 2 shadow, 3 reflection
    bool sharedProgram = false;  // program 0 is a default uber program: shared, never updated
    bool needsTangents = false;
    bool needsSecondUV = false;
    // Drawn the plain way in light pre-pass frames: neither in the depth
    // pass nor with the colour-pass material (set by code; scene files
    // carry no such flag).
    bool excludeFromLightPrePass = false;
    uint16_t switches = 0;       // variant mask used for the programs
    SVeSurfaceSlotValue slots[VE_SURFACE_SLOT_COUNT];
    irr::video::ITexture* textures[VE_SURFACE_SLOT_COUNT] = {};
    CVeCubeTexture* reflectionCube = nullptr; // slot 35 when it names a cube map
    // The fixed-function material types that draw reflectionCube: opaque and
    // vertex-alpha (-1 where the driver has none).
    int cubeReflectionTypes[2] = {-1, -1};
    SVeMaterialExtra extra;
};

// The shader system's side of surface programs. Installed when the shader
// system is set up; without it surfaces get no programs and draw with the
// fixed-function material.
struct SVeSurfaceProgramServices {
    // Loads `file` with the switches ("USE_" is added by the loader) and the
    // technique, and creates its material. Null on failure, with
    // `loadFailed` telling a failed load from a failed material and
    // `error` the material's failure text.
    void* (*load)(const std::string& file, const std::vector<std::string>& switches, int technique,
        bool& loadFailed, std::string& error) = nullptr;
    int (*materialType)(void* program) = nullptr;
    int (*baseMaterial)(void* program) = nullptr;
    bool (*needsTangents)(void* program) = nullptr;
    // Techniques of the program's annotation, entry 0 (the default) included.
    int (*techniqueList)(void* program, int* out, int capacity) = nullptr;
    // Time in seconds and the surface shader's parameters into its constants.
    void (*update)(void* program, float seconds, const SVeSurfaceShaderRecord& shader) = nullptr;
    // Fills the material's texture layers from the program's texture slots.
    void (*bindTextures)(void* program, irr::video::SMaterial& material, SVeSurfaceState& state,
        const SVeSurfaceRecord& surface) = nullptr;
    void (*release)(void* program) = nullptr;
    // The program's render mode (0 forward, 1 "lpp", 2 to 4 the camera
    // effect stages).
    int (*renderMode)(void* program) = nullptr;
    // The layer (0 to 7) of the program's preset texture slot of that name
    // (any case), filled by the renderer for each frame; -1 when it has none.
    int (*presetLayer)(void* program, const char* name) = nullptr;
};
void veSetSurfaceProgramServices(const SVeSurfaceProgramServices* services);
const SVeSurfaceProgramServices* veSurfaceProgramServices();

// File of the default uber programs.
constexpr const char* VE_UBER_SHADER_FILE = "UberShader.hlsl";

// The default uber program for a surface: the entry for its switches, the
// two caller flags and DOF, loaded on first use. Null when it cannot be made.
void* veDefaultUberProgram(const SVeSurfaceRecord& surface, bool computeTangents, bool secondUV);
// Forgets the default uber programs (engine start and stop).
void veClearDefaultUberPrograms();

// Fills a state from a surface record: textures, programs, flags. 0.
int veSurfaceStateInit(irr::video::IVideoDriver* driver, SVeSurfaceState& state, const SVeSurfaceRecord& surface,
    bool staticNode, bool objectNeedsSecondUV);
// Sets a device material up for the state (after the mesh got its tangents). 0.
int veSurfaceMaterialSetup(SVeSurfaceState& state, irr::video::SMaterial& material, const SVeSurfaceRecord& surface,
    bool terrain, bool lightPrePass);
// Per-frame update from the record's current values.
void veSurfaceUpdate(SVeSurfaceState& state, irr::video::SMaterial& material, const SVeSurfaceRecord& surface,
    float sceneSeconds);
void veReleaseSurfaceState(SVeSurfaceState* state);

// Loads the textures of every slot with an image (slot 35 naming a cube map
// as a cube, a plain slot 35 image without mip maps).
void veLoadSurfaceTextures(irr::video::IVideoDriver* driver, SVeSurfaceState& state, const SVeSurfaceRecord& surface);
