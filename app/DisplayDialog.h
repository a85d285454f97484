#pragma once

#include "app/DisplaySettings.h"

// Asks the viewer for a screen mode before the engine window opens.
// 0 when confirmed (the record is filled and a copy kept), -1 when cancelled.
// With no one to answer (see platform/Display.h) it answers cancelled.
int askDisplayMode(DisplaySettings& settings);

// The last confirmed result; every field 0 until a dialog was confirmed.
const DisplaySettings& lastDisplayMode();
