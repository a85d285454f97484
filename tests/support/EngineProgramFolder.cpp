// Linked into every test that brings the engine up: a test program lies in
// the build tree, away from the engine's shaders, which the build puts beside
// the vorn program. Set before any test runs.
#include "fs/FileLayer.h"

namespace {

const bool programFolderSet = [] {
    setProgramFolder(VE_PROGRAM_FOLDER);
    return true;
}();

} // namespace
