#pragma once

#include <string>

// The morph file that goes with a mesh path: the path without its extension
// (from its last '.') followed by ".xmorph", or by ".morph1" and the path's
// own extension. Empty when neither exists. Objects attach morphs only once
// morph meshes can be built; the rule lives here so both sides share it.
std::string veMorphFileFor(const std::string& meshPath, bool (*exists)(const std::string& path));
