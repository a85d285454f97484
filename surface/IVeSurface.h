#pragma once

#include <irrlicht.h>

#include <cstdint>

class CVeCubeTexture;

// One compile macro of an effect variant: a name and its (empty) value; an
// entry with a null name ends a list.
struct SVeShaderMacro {
    const char* name = nullptr;
    const char* definition = nullptr;
};

// What a node's scene-node extension tells a surface about the node's mesh.
struct SVeNodeTangents {
    bool carriesTangents = false; // some material of the node needs tangent vertices
    bool keepsSecondUV = false;   // and the second UV set then rides in the binormals
};

// A surface that effect materials read their values and textures from.
class IVeSurface : public irr::io::IAttributeExchangingObject {
public:
    // Four-character type code as a little-endian number ("lwsr", "lwhv").
    virtual uint32_t getType() const = 0;
    virtual void fromMaterial(const irr::video::SMaterial& material) = 0;
    virtual void toMaterial(irr::video::SMaterial& material) const = 0;
    // True with a bump texture; `hasLuminosityTexture` tells about slot 1.
    virtual bool hasBumpTexture(bool* hasLuminosityTexture) const = 0;
    // The variant macros of an effect drawn with this surface. False (after
    // logging) when `capacity` cannot hold them and the end entry.
    virtual bool getEffectCompileParameters(int* baseMaterial, SVeShaderMacro* macros, int capacity,
        const SVeNodeTangents* node) const = 0;
    virtual IVeSurface* clone() const = 0;
    // Copies the whole value block from a raw block of the same layout.
    virtual void copyFrom(const void* raw) = 0;

    void serializeAttributes(irr::io::IAttributes*, irr::io::SAttributeReadWriteOptions*) const override {}
    void deserializeAttributes(irr::io::IAttributes*, irr::io::SAttributeReadWriteOptions*) override {}
};

constexpr uint32_t veFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) | (uint32_t(uint8_t(d)) << 24);
}
constexpr uint32_t VE_SURFACE_LIGHTWAVE = veFourCC('l', 'w', 's', 'r');
constexpr uint32_t VE_SURFACE_LIGHTWAVE_HV = veFourCC('l', 'w', 'h', 'v');
