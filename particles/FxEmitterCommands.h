#pragma once

// Numbered FX emitters (the engine context's emitter table) and the
// operations scripts and scenes drive them with. An ID that holds no emitter
// is reported and the operation does nothing, except FxEmitterExist and
// DeleteFxEmitter, which are silent.

#include "shader/ParticleLook.h"

#include <string>

namespace irr::scene { class IMesh; }
class CVeParticleSystemSceneNode;

struct SVeFxEmitterRecord {
    CVeParticleSystemSceneNode* node = nullptr;
    int staticMesh = 0;
    float lifeTime = 1.0f;
    float explosion = 0.0f;
    float generatorSize[3] = {1, 1, 1};
    SVeParticleLook look;
    // Variant key of the shader in use, -1 before the first.
    int currentKey = -1;
    // An own shader file replacing the built-in one, with its variants.
    std::string ownShaderFile;
    struct SVeParticleShaderTable* ownShaders = nullptr;
};

// Where mesh nozzles find an object's mesh (static, else animated); null for
// none. Installed by the program once objects exist.
void veSetFxObjectMeshSource(irr::scene::IMesh* (*source)(int objectId));

// 0 on success, -1 when the emitter could not be made (reported).
int MakeFxEmitterBox(int id, const char* image, float sx, float sy, float sz);
int MakeFxEmitterSphere(int id, const char* image, float sx, float sy, float sz);
int MakeFxEmitterMeshVertices(int id, const char* image, int objectId);
int MakeFxEmitterMeshNormal(int id, const char* image, int objectId);
int MakeFxEmitterMeshSurface(int id, const char* image, int objectId);
int MakeFxEmitterMeshStatic(int id, const char* image, int objectId);

int FxEmitterExist(int id);
void ShowFxEmitter(int id);
void HideFxEmitter(int id);
void DeleteFxEmitter(int id);
void PositionFxEmitter(int id, float x, float y, float z);
void RotateFxEmitter(int id, float x, float y, float z);
void LockFxEmitterOn(int id);
void LockFxEmitterOff(int id);
void SetFxEmitterParticleSize(int id, float size);
void SetFxEmitterVelocity(int id, float x, float y, float z);
void SetFxEmitterParentMotion(int id, float share);
void SetFxEmitterGravity(int id, float x, float y, float z);
void SetFxEmitterBirthRate(int id, float perSecond);
void SetFxEmitterLifeTime(int id, float life, float variation);
void SetFxEmitterExplosion(int id, float speed);
void SetFxEmitterWeight(int id, float weight);
void SetFxEmitterResistance(int id, float resistance);
void SetFxEmitterVibration(int id, float speed);
void SetFxEmitterParticleLimit(int id, int count);
void SetFxEmitterBlendMode(int id, int mode);
void SetFxEmitterColor(int id, unsigned rgb);
void SetFxEmitterUseImageColor(int id);
void SetFxEmitterRotation(int id, float rotation);
void FxResetEmitter(int id);
void FxResetEmitterEmittedCount(int id);
void SetFxEmitterEffectFromFile(int id, const char* file);

// Used by the scene instantiation: gradients of at most 8 keys (more are
// ignored), each a parameter and a value; the shader is selected again.
void setFxEmitterColorGradient(int id, int count, const float* params, const float (*colours)[4]);
void setFxEmitterSizeGradient(int id, int count, const float* params, const float* sizes);
// An own shader file for the emitter; 0, or -1 when it cannot be used
// (reported; the built-in shader stays).
int setFxEmitterShader(int id, const char* file);

struct SVeEngineContext;
// The engine's set-up step for emitters: mesh nozzles find objects' meshes
// in the engine's object table and every emitter goes when the engine stops.
int veFxEmittersSetupHook(SVeEngineContext& ctx);

// The record under id, or null (silent).
SVeFxEmitterRecord* fxEmitterRecord(int id);
// Deletes every emitter (the engine is stopping).
void deleteAllFxEmitters();
