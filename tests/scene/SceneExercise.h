#pragma once

#include "scene/SceneModel.h"

// Calls every query on every item of the scene at time t (and a few item
// indexes out of range), so that a bad model shows up as a crash or a
// sanitizer report. Returns a checksum so the calls are not optimised away.
double exerciseSceneQueries(const SVeScene& scene, double t);
