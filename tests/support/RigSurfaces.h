#pragma once

// The plain surfaces picture tests and benchmarks build their scenes from:
// a base colour lit at full diffuse, with optional shine, self-light and glow.

#include "surface/SurfaceRecord.h"

inline SVeSurfaceRecord rigSurface(const char* name, float r, float g, float b, float specularity = 0,
    float glossiness = 0, float luminosity = 0, float glow = 0)
{
    SVeSurfaceRecord s;
    s.name = name;
    s.slots[VE_SLOT_BASECOLOR].value[0] = r;
    s.slots[VE_SLOT_BASECOLOR].value[1] = g;
    s.slots[VE_SLOT_BASECOLOR].value[2] = b;
    s.slots[VE_SLOT_DIFFUSE].value[0] = 1.0f;
    s.slots[VE_SLOT_SPECULARITY].value[0] = specularity;
    s.slots[VE_SLOT_GLOSSINESS].value[0] = glossiness;
    s.slots[VE_SLOT_LUMINOSITY].value[0] = luminosity;
    s.slots[VE_SLOT_GLOWVALUE].value[0] = glow;
    return s;
}
