#pragma once

// Emitters made by a scene take the scene's values: the static ones once
// (size, life, limit, clip look, gradients, volumetric shader) and the
// animated ones every frame (placement, motion, forces, shader values).

struct SVeScene;

void veSetFxEmitterFromScene(const SVeScene& scene, int index, int id);
void veUpdateFxEmitterFromScene(const SVeScene& scene, int index, int id, double t, const float position[3]);
