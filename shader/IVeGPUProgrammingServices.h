#pragma once

#include <IReferenceCounted.h>
#include <IShaderConstantSetCallBack.h>

#include <cstdint>
#include <string>

// A macro of a compile request; lists end with an entry whose name is null.
struct SShaderMacroDef {
    const char* name;
    const char* value; // null means empty
};

// Cache flags.
constexpr int VE_SHADER_CACHE_READ = 1;
constexpr int VE_SHADER_CACHE_CHECK_DATE = 2;
constexpr int VE_SHADER_CACHE_WRITE = 4;

// Shader-type numbers of the compile targets.
constexpr int VE_TARGET_VS_3_0 = 3;
constexpr int VE_TARGET_PS_3_0 = 7;

// The engine's compile service: HLSL vertex/pixel programs into material
// types, every compiled stage kept in memory and in the disk cache.
class IVeGPUProgrammingServices : public virtual irr::IReferenceCounted {
public:
    virtual void setShaderCache(const char* folder, int flags) = 0;

    // Material type id or -1. When errorText is given, failures are written
    // there instead of being logged.
    virtual int addHighLevelShaderMaterialFromFiles(const char* vertexPath, const char* vertexEntry, int vertexTarget,
                                                    const char* pixelPath, const char* pixelEntry, int pixelTarget,
                                                    irr::video::IShaderConstantSetCallBack* callback, int baseMaterial,
                                                    intptr_t userData, const SShaderMacroDef* macros,
                                                    std::string* errorText) = 0;

    virtual bool getPixelConstantRegister(int materialType, const char* name, int* index) = 0;
    virtual bool getVertexConstantRegister(int materialType, const char* name, int* index) = 0;
    virtual bool getPixelSamplerIndex(int materialType, const char* name, int* index) = 0;
    virtual bool getVertexSamplerIndex(int materialType, const char* name, int* index) = 0;
    virtual bool printConstants(int materialType) = 0;
};
