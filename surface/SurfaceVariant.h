#pragma once

#include "surface/SurfaceRecord.h"

#include <cstdint>
#include <string>
#include <vector>

// Variant switches of surface programs: one bit per switch, compiled as
// "USE_" + name.
enum : uint16_t {
    VE_SW_TEX_COLOR = 0x0001, VE_SW_TEX_LUMINOSITY = 0x0002, VE_SW_TEX_DIFFUSE = 0x0004,
    VE_SW_TEX_SPECULAR = 0x0008, VE_SW_TEX_GLOSSINESS = 0x0010, VE_SW_TEX_REFLECIMG = 0x0020,
    VE_SW_TEX_REFLECTIVITY = 0x0040, VE_SW_TEX_TRANSPARENCY = 0x0080, VE_SW_TEX_TRANSLUCENCY = 0x0100,
    VE_SW_TEX_NORMAL = 0x0200, VE_SW_TRANSPARENT = 0x0400, VE_SW_TRANSLUCENCY = 0x0800,
    VE_SW_TEX_REFLECCUBE = 0x1000, VE_SW_COMPTANGENT = 0x2000, VE_SW_UV2INTEX2 = 0x4000, VE_SW_DOF = 0x8000,
};

// The switches a surface's slots select (without COMPTANGENT, UV2INTEX2, DOF).
uint16_t veSurfaceSwitchMask(const SVeSurfaceRecord& surface);

// True when slot 5 has an image or a value other than 0.
bool veSurfaceIsTransparent(const SVeSurfaceRecord& surface);

// Switch names of a mask in bit order, then the switches of a technique
// (1 depth, 2 shadow, 3 reflection, other non-zero: "TECH_NDFLT" alone).
std::vector<std::string> veSurfaceSwitchNames(uint16_t mask, int technique);
