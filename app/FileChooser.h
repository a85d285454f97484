#pragma once

#include "platform/FileDialog.h"

#include <optional>
#include <string>

// The filters of the entry's open dialog, "All supported" first.
extern const FileFilter kVornOpenFilters[];
extern const int kVornOpenFilterCount;

// A modal open-file dialog; the chosen existing file, or nothing when
// cancelled. Also used by the script command FileRequester.
std::optional<std::string> chooseFile(const char* title, const FileFilter* filters, int count);
