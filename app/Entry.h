#pragma once

// The whole program: returns the process's exit code (0, or -1 on the
// failures that end it before a run mode starts).
int vornMain(int argc, char** argv);
