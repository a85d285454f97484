#pragma once

#include <string>

namespace irr::video {
class ITexture;
}
struct SShaderProgram;
struct LightPrePassRenderer;

// Camera effects: post-processing shaders loaded from annotated files,
// drawn over the frame's image at one of four stages of the light pre-pass
// frame, chosen by the shader's render mode. Numbered by the caller;
// commands on a free ID report "CameraEffect ID %d does not exist. %s".

// Render modes of the stages (the annotation's "config render" words).
enum VeCameraStage { VE_STAGE_FORWARD = 0, VE_STAGE_LIGHTPOST = 2, VE_STAGE_SOLIDPOST = 3, VE_STAGE_PREPOST = 4 };

constexpr int VE_CAMERA_EFFECT_SLOTS = 10;

struct SVeCameraEffect {
    SShaderProgram* program = nullptr;
    struct Slot {
        bool used = false;
        int flags = 0;                          // the annotation's texture flags
        std::string preset;                     // a preset input's name
        irr::video::ITexture* texture = nullptr; // a file slot's texture
    } slots[VE_CAMERA_EFFECT_SLOTS];
};

// 0, or -1 after a report ("Load Camera Effect '%s' failed :\n%s" when the
// material cannot be made); an effect already under the ID goes first.
int MakeCameraEffectFromFile(int id, const char* file);
// Deletes what the ID holds; creates nothing.
void MakeCameraEffect(int id, int value);
int CameraEffectExist(int id);
void ShowCameraEffect(int id);
void HideCameraEffect(int id);
void DeleteCameraEffect(int id);
// Accepted and ignored: effects draw in the order they were shown.
void SetCameraEffectPriority(int id, int priority);

// The effect's program (its constants take parameters), or null.
SShaderProgram* cameraEffectProgram(int id);

// Draws the shown effects of `stage` over `image`; returns the stage's
// result (the same texture for the light and solid stages).
irr::video::ITexture* runCameraEffects(LightPrePassRenderer& r, int stage, irr::video::ITexture* image,
    bool glowProcessing);

// Whether any effect is shown; whether a shown effect draws at `stage`.
bool cameraEffectsShown();
bool cameraEffectsAt(int stage);
// Frees every camera effect (engine stop).
void veReleaseCameraEffects();
