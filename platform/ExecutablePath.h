#pragma once

#include <string>

// Full path of the running executable, taken from the system rather than from
// argv[0] (which is a bare name when the program was started through PATH).
// Falls back to argv0 made absolute when the system cannot tell.
std::string platformExecutablePath(const char* argv0);
