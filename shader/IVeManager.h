#pragma once

#include <IReferenceCounted.h>

class IVeGPUProgrammingServices;
class IVeSceneManager;
class IVeEffectManager;
class IVeTextureManager;
class IVeSurfaceManager;
class IVeRendererManager;
class IVeRenderServices;

// The engine manager object: owns the engine's own services. A service that
// is not there (not built, or not allocated) is answered with nullptr.
class IVeManager : public virtual irr::IReferenceCounted {
public:
    virtual IVeGPUProgrammingServices* getGPUProgrammingServices() = 0;
    virtual IVeEffectManager* getEffectManager() = 0;
    virtual IVeSceneManager* getSceneManager() = 0;
    virtual IVeTextureManager* getTextureManager() = 0;
    virtual IVeSurfaceManager* getSurfaceManager() = 0;
    virtual IVeRendererManager* getRendererManager() = 0;
    virtual IVeRenderServices* getRenderServices() = 0;
    virtual void onDeviceReset() = 0;
};
