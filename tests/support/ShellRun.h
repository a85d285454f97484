// Runs a command line the way a user types it in a shell, from a given folder,
// with sound and message boxes kept out of the way, and keeps what it printed.
#pragma once

#include <string>

struct ShellOutcome {
    int code = -1; // exit status, -1 when the program did not exit normally
    std::string output; // standard output and error together
};

ShellOutcome runInFolder(const std::string& folder, const std::string& command);
