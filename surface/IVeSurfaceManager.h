#pragma once

#include <IReferenceCounted.h>

#include <cstdint>

class IVeSurface;

// Makes surfaces by type code ("lwsr", "lwhv") or type name ("lightwave",
// "lightwave_hv"); null for an unknown one.
class IVeSurfaceManager : public virtual irr::IReferenceCounted {
public:
    virtual IVeSurface* createSurface(uint32_t type) const = 0;
    virtual IVeSurface* createSurface(const char* typeName) const = 0;
};
