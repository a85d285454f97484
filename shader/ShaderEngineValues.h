#pragma once

// Engine values that shader semantics read and that the renderer owns (depth
// of field, glow, bloom, screen-space reflections). Until a renderer
// registers its record, those semantics upload nothing.
struct SVeShaderEngineValues {
    float focalDistance = 0.0f;
    float fStop = 0.0f;
    float dofFocalRangeMin = 0.0f;
    float dofFocalRangeFocused = 0.0f;
    float dofFocalRangeMax = 0.0f;
    float dofRadiusScale = 0.0f;
    bool glowOn = false;
    float glowIntensity = 0.0f;
    bool bloomOn = false;
    float bloomSpecMin = 0.0f;
    float bloomCompose = 0.0f;
    float srrNbPixStepMult = 0.0f;
    float srrMaxDepthTestMult = 0.0f;
    float srrFuzziness = 0.0f;
};

// The record the renderer keeps up to date, or nullptr.
void veSetShaderEngineValues(const SVeShaderEngineValues* values);
const SVeShaderEngineValues* veShaderEngineValues();

namespace irr::scene {
class ISceneNode;
}

// The scene node of the n-th object of the engine's object list (0-based),
// or nullptr past its end; registered by the owner of the objects. Without
// one the object semantics upload nothing.
using VeShaderObjectLookup = irr::scene::ISceneNode* (*)(int n);
void veSetShaderObjectLookup(VeShaderObjectLookup lookup);
VeShaderObjectLookup veShaderObjectLookup();
