#pragma once

#include "app/DisplaySettings.h"
#include "engine/SetupParams.h"

// The startup settings file ("vorn-setup.ini", section Setup) and the display
// overrides of the command line, merged into the engine's set-up record.

using AskDisplayFn = int (*)(DisplaySettings& settings);

// Finds fileName through the resource search (after making baseFolder the
// base folder when one is given), reads it, asks through `ask` when the file
// is missing or does not parse and askWhenMissing is set, then applies the
// overrides (any field other than -1). 0, or -1 when the dialog was cancelled.
int readStartupSettings(const char* fileName, const char* baseFolder,
                        const DisplaySettings* overrides, bool askWhenMissing,
                        SetupParams& out, AskDisplayFn ask = nullptr);

// readStartupSettings with the display dialog, then the engine set-up.
// 0, or -1 when the dialog was cancelled or the set-up failed.
int loadStartupSettings(const char* fileName, const char* baseFolder,
                        const DisplaySettings* overrides, bool askWhenMissing);
