#pragma once

#include <string>

// Files that other processes may read while this one writes them are written
// under a temporary name in the same folder and then moved over the final
// name in one step, so a reader finds the old file, the new one or none,
// never one half written.

// A name in the folder of `path`, unique to this process and call.
std::string platformTemporaryNameBeside(const std::string& path);

// Moves `from` over `to` in one step (both in one folder); false on failure,
// with `from` left in place.
bool platformReplaceFile(const char* from, const char* to);

// Removes a file; false when it could not be removed.
bool platformRemoveFile(const char* path);
