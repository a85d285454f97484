#pragma once

// The particle shader: "Particle.hlsl" compiled in one variant per look
// (texture or flat colour, gradients, rotation, blend mode) and per way of
// drawing, shared by every emitter; or an emitter's own shader file in the
// same variants.

#include <string>
#include <vector>

struct SVeFxEmitterRecord;
struct SVeParticleLook;
struct SShaderProgram;

// Variant key of a look: texture colour (bit 0), colour gradient (bit 1),
// size gradient (bit 2), rotation (bit 3), blend mode x 16.
int particleShaderKey(const SVeParticleLook& look);
// The switches a variant is compiled with, in order.
std::vector<std::string> particleShaderSwitches(int key, bool instanced);

// Gives the record's node the variant of its look: material type, blend
// factors and the look as the material's emitter reference. 0, or -1 when
// the variant cannot be made (reported; the material stays as it was).
int selectParticleShader(SVeFxEmitterRecord& record);

// Gives the emitter its own shader file in place of the built-in one; false
// (and the built-in shader kept) when it cannot be used.
bool setParticleOwnShader(SVeFxEmitterRecord& record, const char* file);
// The own shader variant in use, whose time and parameters the caller sets
// each frame; null without one.
SShaderProgram* particleOwnShader(SVeFxEmitterRecord& record);
// Frees the record's own variants.
void releaseParticleOwnShader(SVeFxEmitterRecord& record);

// A file found like every resource: beside the current folder, in the
// resource folders, then in the engine's folders beside the program (the
// shader and its default sprite ship there).
std::string particleDataFile(const char* name);

// Forgets the shared variants (the engine stops; their material types go
// with the driver).
void releaseParticleShaders();
