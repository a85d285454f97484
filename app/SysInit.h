#pragma once

#include <string>

// Process-wide values the entry stores first and every other part may read.

// Stores the executable's path and folder, argc and argv. 0 on success.
int veSysInit(int argc, char** argv);

const std::string& veExecutablePath();
// The executable's folder with its trailing separator.
const std::string& veExecutableFolder();
int veArgc();
char** veArgv();
