#pragma once

#include <cstdint>
#include <string>

// Resource numbers of the archives a program copy may carry.
constexpr std::uint32_t VE_RESOURCE_DEMO = 500;    // the packed demo or scene
constexpr std::uint32_t VE_RESOURCE_SHADERS = 501; // the program's own shader folders

// The data file that may sit beside the executable: its path with the
// extension of its file name replaced by ".dat" (added when it has none).
std::string packedDataFilePath(const std::string& executablePath);

// True when the executable carries the demo archive or the data file exists.
bool hasPackedDemo(const std::string& executablePath);
