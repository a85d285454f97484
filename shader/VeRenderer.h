#pragma once

namespace irr {
class IrrlichtDevice;
}
class CVeManager;
struct SVeEngineContext;

// The renderer's set-up step of the engine start: creates the engine manager
// object with its services and points the shader cache at
// <base folder>/shadersCache (read-only when a packed archive serves the
// files). 0 or -1.
int veRendererSetup(irr::IrrlichtDevice* device);
// Releases the manager and its services; safe to call twice.
void veRendererTerm();
// The manager while the renderer is set up, else nullptr.
CVeManager* veManager();

// The same as the engine's renderer hooks (SVeEngineHooks::setupRenderer and
// shutdownRenderer); a failed set-up leaves its reason in the renderer slot.
int veRendererSetupHook(SVeEngineContext& ctx);
void veRendererShutdownHook(SVeEngineContext& ctx);
