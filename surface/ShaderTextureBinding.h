#pragma once

#include <string>

namespace irr::video {
class IVideoDriver;
struct SMaterial;
}
struct SVeSurfaceState;
struct SVeSurfaceRecord;

// One texture slot of an annotated shader program as the binding reads it.
struct SVeShaderTextureRef {
    bool used = false;
    std::string name;
    bool cube = false;
    bool r32f = false;
};

// Fills material layers 0 to 7 from a program's ten texture slots: surface
// channel words take the state's slot textures, "cube" slots cube maps,
// "r32f" slots float textures, other names image files. Slots 8 and 9 have
// no layer. A texture that cannot be had leaves its layer as it was and is
// reported with the program's name.
void veBindShaderTextures(irr::video::IVideoDriver* driver, irr::video::SMaterial& material,
    const char* programName, const SVeShaderTextureRef slots[10], SVeSurfaceState* state,
    const SVeSurfaceRecord* surface);

// Binds what a surface material carries beside the SMaterial (cube textures
// and layers 4 to 7) on their texture units, for the material being applied.
// Nothing for a material that belongs to no surface state.
void veBindSurfaceExtras(const irr::video::SMaterial& material);

// Surface slot of a channel word ("Color", "Bump", ...; case ignored), or -1.
int veSurfaceChannelSlot(const std::string& word);
