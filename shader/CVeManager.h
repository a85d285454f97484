#pragma once

#include "shader/IVeManager.h"

#include <string>

namespace irr {
class IrrlichtDevice;
}
class CVeGPUProgrammingServices;
class CVeSceneManager;
struct SShaderProgram;

class CVeTextureManager;
class CVeSurfaceManager;

class CVeManager : public IVeManager {
public:
    explicit CVeManager(irr::IrrlichtDevice* device);
    ~CVeManager() override;

    IVeGPUProgrammingServices* getGPUProgrammingServices() override;
    IVeEffectManager* getEffectManager() override { return nullptr; }
    IVeSceneManager* getSceneManager() override;
    IVeTextureManager* getTextureManager() override;
    IVeSurfaceManager* getSurfaceManager() override;
    IVeRendererManager* getRendererManager() override { return nullptr; }
    IVeRenderServices* getRenderServices() override { return nullptr; }
    // OpenGL has no device reset: nothing to pass on.
    void onDeviceReset() override {}

    CVeGPUProgrammingServices* compileService() { return gpu_; }
    irr::IrrlichtDevice* device() { return device_; }

    // Creates the program's material type and stores it in the program;
    // 0 or -1. With errorText, failures are written there instead of logged.
    int addShaderMaterialFromFiles(SShaderProgram* program, std::string* errorText = nullptr);

private:
    irr::IrrlichtDevice* device_;
    CVeGPUProgrammingServices* gpu_ = nullptr;
    CVeSceneManager* scene_ = nullptr;
    CVeTextureManager* textures_ = nullptr;
    CVeSurfaceManager* surfaces_ = nullptr;
};
