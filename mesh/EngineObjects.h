#pragma once

// The running engine's objects and lights, made on first use over the
// engine context's tables and released when the engine stops. Null while
// the engine is not set up.
class CVeObjects;
class CVeLights;

CVeObjects* veObjects();
CVeLights* veLights();

// The backdrop colour the frame is cleared with (0xRRGGBB).
void ColorBackdrop(unsigned rgb);
