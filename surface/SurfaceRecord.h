#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The 39 LightWave surface values the exporter writes, in slot order.
constexpr int VE_SURFACE_SLOT_COUNT = 39;

enum VeSurfaceSlot {
    VE_SLOT_BASECOLOR = 0, VE_SLOT_LUMINOSITY = 1, VE_SLOT_DIFFUSE = 2, VE_SLOT_SPECULARITY = 3,
    VE_SLOT_REFLECTIVITY = 4, VE_SLOT_TRANSPARENCY = 5, VE_SLOT_TRANSLUCENCY = 6, VE_SLOT_IOR = 7,
    VE_SLOT_BUMP = 8, VE_SLOT_GLOSSINESS = 9, VE_SLOT_GLOWVALUE = 25, VE_SLOT_LINESIZE = 27,
    VE_SLOT_REFLECTIONOPTIONS = 29, VE_SLOT_SIDEDNESS = 31, VE_SLOT_RENDEROUTLINES = 34,
    VE_SLOT_REFLECTIONIMAGE = 35, VE_SLOT_REFRACTIONIMAGE = 36, VE_SLOT_VERTEXCOLORING = 37,
};

enum class VeSlotKind : uint8_t { Color = 0, Float = 1, Int = 2 };

// Slot names ("BaseColor" ... "VertexNormal"); null outside 0..38.
const char* veSurfaceSlotName(int slot);
// The kind a slot carries.
VeSlotKind veSurfaceSlotKind(int slot);

struct SVeSurfaceSlotValue {
    VeSlotKind kind = VeSlotKind::Float;
    float value[3] = {0, 0, 0}; // a float uses value[0]
    int32_t intValue = 0;
    int32_t projection = 0;
    int32_t colorSpace = 0;     // 1: the texture is in the texture colour space
    std::string image;          // texture image name, empty for none

    float f() const { return kind == VeSlotKind::Int ? float(intValue) : value[0]; }
    int i() const { return kind == VeSlotKind::Int ? intValue : int(value[0]); }
    bool hasImage() const { return !image.empty(); }
};

struct SVeSurfaceShaderParam {
    std::string name;
    bool vector = false;
    float value[4] = {0, 0, 0, 0};
};

struct SVeSurfaceShaderRecord {
    bool present = false;
    std::string file;
    std::string vertexFunction;
    std::string pixelFunction;
    std::vector<SVeSurfaceShaderParam> params;
};

// One material's surface as the scene hands it over, values at the current
// scene time.
struct SVeSurfaceRecord {
    std::string name;
    SVeSurfaceSlotValue slots[VE_SURFACE_SLOT_COUNT];
    SVeSurfaceShaderRecord shader;

    SVeSurfaceRecord(); // slot kinds set, values zero
};
