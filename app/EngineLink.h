#pragma once

#include "engine/SetupParams.h"

#include <string>

// The entry's only links to the engine and to the file layer, kept in one
// place so that each is a single call to change.

// Names the renderer, ride camera, 2D queue and emitters to the engine and
// to scenes; the program, its tests and benchmarks share this one wiring.
void appInstallEngineHooks();
// Engine set-up with the hooks above; 0 or -1 (the set-up has reported why).
int appEngineSetup(const SetupParams& params);
// Engine shut-down; harmless when the engine is not set up.
void appEngineTerm();
// Shows the engine window in its normal state once the engine is up.
void appShowEngineWindow();

// The resource base folder and the resource file search.
void appSetBaseFolder(const char* folder);
std::string appFindResourceFile(const char* name);
