#pragma once

// Hands the surface states the shader system's side of their programs
// (loading with switches, material types, parameters, texture binding).
// Installed by the renderer set-up, removed by its shutdown.
void veInstallSurfacePrograms();
void veRemoveSurfacePrograms();
