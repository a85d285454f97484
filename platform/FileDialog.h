#pragma once

#include <string>

// A modal open-file dialog in a small window of its own. Answers false
// ("cancelled") at once when no one can answer it (see platform/Display.h),
// when the window cannot be opened, or when the user closes it. The current
// folder is the same afterwards whatever the answer.

struct FileFilter {
    const char* description; // "Vorn Scene (.vorn)"
    const char* patterns;    // "*.vorn;*.x"
};

// On true, path holds the absolute path of an existing regular file.
bool platformChooseFile(const char* title, const FileFilter* filters, int filterCount,
                        std::string& path);
