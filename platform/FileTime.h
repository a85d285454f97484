#pragma once

#include <cstdint>

// Last modification time of a plain file in nanoseconds since the epoch;
// false when its status cannot be read.
bool platformFileModifiedTime(const char* path, int64_t* nanoseconds);

// Creates a folder (and its parents); true when it exists afterwards.
bool platformMakeFolder(const char* path);
