#pragma once

// Camera and post-processing values that scenes and scripts set and the
// renderer reads when it draws (depth of field, stereo, glow, streaks, bloom,
// ambient occlusion, shadows, reflections). Plain values only: setting them
// never touches the device.

struct SVeCameraView {
    int dofOn = 0;
    float dofFocalDistance = 0.0f;
    float dofFStop = 0.0f;

    int advancedDofOn = 0;
    float advancedDofMinimum = 0.0f;
    float advancedDofMaximum = 0.0f;
    float advancedDofFocused = 0.0f;
    float advancedDofRadiusScale = 0.0f;

    int stereoOn = 0;
    float stereoEyeSeparation = 0.0f;
    int stereoUseConvergence = 0;
    float stereoConvergence = 0.0f;
};

// One post-processing effect as a scene last sent it.
struct SVePostEffect {
    int on = 0;
    float values[12] = {};
};

// Effects in the order scenes send them.
enum VePostEffect {
    VE_POST_GLOW, VE_POST_STREAK, VE_POST_BLOOM, VE_POST_SSAO, VE_POST_SHADOW, VE_POST_REFLECTION,
    VE_POST_COUNT
};

struct SVePostSettings {
    SVePostEffect effects[VE_POST_COUNT];
    int colorSpaceViewer = 0;
    // Changes each time a scene's settings are applied: values clamped by
    // the renderer are logged again for the next scene.
    int sceneSerial = 0;
};
