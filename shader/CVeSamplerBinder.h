#pragma once

#include "shader/HlslTranslator.h"

#include <IShaderConstantSetCallBack.h>

#include <vector>

// Stands between a translated material and its owner's callback: GLSL 1.20
// samplers are tied to texture units at run time, so each use first points
// every sampler at the unit D3D9 would have given it.
class CVeSamplerBinder : public irr::video::IShaderConstantSetCallBack {
public:
    CVeSamplerBinder(std::vector<SGlslSampler> samplers, irr::video::IShaderConstantSetCallBack* inner,
                     irr::s32 userData);
    ~CVeSamplerBinder() override;

    void OnSetMaterial(const irr::video::SMaterial& material) override;
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;

private:
    std::vector<SGlslSampler> samplers_;
    irr::video::IShaderConstantSetCallBack* inner_;
    irr::s32 userData_;
};
