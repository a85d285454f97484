#pragma once

#include "surface/IVeSurface.h"
#include "surface/IVeSurfaceManager.h"
#include "surface/SurfaceRecord.h"

// The LightWave surface of effect materials: 39 slots of values and
// textures. Slots above 38 are ignored by the setters and read as zero.
class CVeSurfaceLightwave : public IVeSurface {
public:
    struct Slot {
        uint32_t words[4] = {}; // a colour, or a float or int in words[0]; words[3] reserved
        irr::video::ITexture* texture = nullptr;
        CVeCubeTexture* cube = nullptr;
    };

    CVeSurfaceLightwave(); // the LightWave defaults

    uint32_t getType() const override { return VE_SURFACE_LIGHTWAVE; }
    void fromMaterial(const irr::video::SMaterial& material) override;
    void toMaterial(irr::video::SMaterial& material) const override;
    bool hasBumpTexture(bool* hasLuminosityTexture) const override;
    bool getEffectCompileParameters(int* baseMaterial, SVeShaderMacro* macros, int capacity,
        const SVeNodeTangents* node) const override;
    IVeSurface* clone() const override;
    void copyFrom(const void* raw) override;

    void setFloat(int slot, float value);
    void setInt(int slot, int value);
    void setColor(int slot, float r, float g, float b);
    void setTexture(int slot, irr::video::ITexture* texture);
    void setCubeTexture(int slot, CVeCubeTexture* cube);
    float getFloat(int slot) const;
    int getInt(int slot) const;
    void getColor(int slot, float out[3]) const;
    irr::video::ITexture* getTexture(int slot) const;
    CVeCubeTexture* getCubeTexture(int slot) const;

    const Slot* slots() const { return slots_; }

private:
    void clear();
    bool hasTexture(int slot) const { return slots_[slot].texture || slots_[slot].cube; }

    Slot slots_[VE_SURFACE_SLOT_COUNT];
};

// Makes surfaces by type code or type name; null for an unknown one.
class CVeSurfaceManager : public IVeSurfaceManager {
public:
    IVeSurface* createSurface(uint32_t type) const override;
    IVeSurface* createSurface(const char* typeName) const override;
};
