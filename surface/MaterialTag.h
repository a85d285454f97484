#pragma once

#include <cstdint>

namespace irr::video {
struct SMaterial;
}

// Material user words: a tag saying what drew the material (0x12345678 a
// LightWave surface state, 0x12345679 an FX emitter) and a reference to it.
// 1.8's SMaterial has no room for a pointer, so the pair is registered here
// and the material carries the registration number in MaterialTypeParam2
// (an exact integer in a float).
constexpr uint32_t VE_TAG_SURFACE = 0x12345678;
constexpr uint32_t VE_TAG_EMITTER = 0x12345679;

void veSetMaterialUser(irr::video::SMaterial& material, uint32_t tag, void* reference);
// False when the material carries no user words.
bool veMaterialUser(const irr::video::SMaterial& material, uint32_t* tag, void** reference);
// Forgets every registration of a reference that is going away.
void veForgetMaterialUser(void* reference);
