#pragma once

// The engine as picture tests and benchmarks bring it up: a resource base
// folder of their own, a window of a set size that does not wait for the
// display, the hooks they name; then the camera placed and frames read back.

#include "engine/EngineHooks.h"
#include "tests/support/Image.h"

#include <vector3d.h>

#include <string>

struct SVeRigSetup {
    std::string folder; // resource base folder (shader copies, cache); made when missing
    int width = 320;
    int height = 240;
    int lightPrePass = 0; // 1 on, 0 off, -1 the engine's choice
    // -1 leaves the engine's choice; pictures of the passes take 0, so that
    // the edge filter does not soften what they look at.
    int antialias = -1;
    int stereo = 0; // the stereo output mode; 0 draws one image
};

// <build>/test-data/<name>, made: one folder per test program or benchmark,
// so that programs running side by side never share a shader cache.
std::string rigDataFolder(const std::string& name);

// Copies the engine's default uber program and the files it includes into
// `folder` (made when missing), where surfaces that name no shader of their
// own look for it.
void rigCopyUberShader(const std::string& folder);

// Installs `hooks` and sets the engine up: 0, or -1 (the set-up has said why).
int rigStartEngine(const SVeEngineHooks& hooks, const SVeRigSetup& setup);
// The same with the hooks installed already (the program's own installer).
int rigStartEngine(const SVeRigSetup& setup);
// Stops the engine and empties the hooks; harmless when it is not up.
void rigStopEngine();

void rigPlaceCamera(const irr::core::vector3df& position, const irr::core::vector3df& target);

// One frame drawn (Sync) and read back; an empty picture when none was drawn.
RgbaImage rigScreenshot();
