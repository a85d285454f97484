#include "shader/ShaderEngineValues.h"

namespace {
const SVeShaderEngineValues* gValues = nullptr;
}

void veSetShaderEngineValues(const SVeShaderEngineValues* values) { gValues = values; }
const SVeShaderEngineValues* veShaderEngineValues() { return gValues; }
