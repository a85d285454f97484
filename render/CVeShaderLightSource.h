#pragma once

#include "shader/IVeShaderLightSource.h"

class CVeLights;

// The engine's lights as the shader constants see them: the visible-light
// list for the per-light semantics and the forward light table.
class CVeShaderLightSource : public IVeShaderLightSource {
public:
    explicit CVeShaderLightSource(CVeLights* lights) : lights_(lights) {}

    bool light(int n, SVeShaderLight& out) override;
    void markForwardTableStale() override;
    void forwardTableRanges(int first[3], int count[3]) override;
    void uploadForwardTable(irr::video::IMaterialRendererServices* services, bool byName, int firstRegister) override;

private:
    CVeLights* lights_;
};
