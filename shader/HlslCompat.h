#pragma once

#include <string>

// D3D9 shader sources are often effect files: they declare texture objects,
// sampler_state initializers and techniques, and fill vector arrays from flat
// lists of numbers. The D3D9 compiler accepts all that when it compiles one
// entry; the HLSL front end used here does not. This rewrites those parts
// into what it accepts (dropping the effect-only ones), keeping every line
// where it was so that messages still name the right line.
std::string hlslEffectCompat(const std::string& source);
