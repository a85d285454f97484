#include "shader/ShaderEngineValues.h"

namespace {
const SVeShaderEngineValues* gValues = nullptr;
}

void veSetShaderEngineValues(const SVeShaderEngineValues* values) { gValues = values; }
const SVeShaderEngineValues* veShaderEngineValues() { return gValues; }

#include "shader/IVeShaderLightSource.h"

namespace {
IVeShaderLightSource* gLights = nullptr;
}

void veSetShaderLightSource(IVeShaderLightSource* source) { gLights = source; }
IVeShaderLightSource* veShaderLightSource() { return gLights; }

namespace {
VeShaderObjectLookup gObjects = nullptr;
}

void veSetShaderObjectLookup(VeShaderObjectLookup lookup) { gObjects = lookup; }
VeShaderObjectLookup veShaderObjectLookup() { return gObjects; }
