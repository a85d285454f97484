#pragma once

#include "app/CommandLineOptions.h"

#include <string>
#include <vector>

// What the command line asks for.
enum class EntryAction {
    Run,           // open `file` (or ask for one) in the run mode its type decides
    ConvertBinary, // "-binary": scene viewer on `file` (may be empty), no settings, no set-up
    PackDemo,      // "-demoexe out in"
    PackDemoData,  // "-demodat out in"
    PackShaders,   // "-exersc out"
    Extract,       // "-extract" on a program that carries a packed demo
    RunPacked,     // the packed demo the program carries
    Help,          // "--help" / "-h"
    Version,       // "--version"
};

struct CommandLine {
    EntryAction action = EntryAction::Run;
    CommandLineOptions options;
    bool hasFile = false;
    std::string file;    // Run, ConvertBinary
    std::string output;  // tools: the executable to write
    std::string input;   // PackDemo(Data): the demo or scene to pack
    bool userLog = false; // "-userlog": log level WARN, no message boxes
    std::vector<std::string> warnings; // for the log; nothing here stops the run
};

// Reads the arguments (argv[0] is the program) into what the entry does.
// packedDemo: whether the executable carries a packed demo. Reads nothing
// past argv[argc - 1].
CommandLine parseCommandLine(int argc, const char* const* argv, bool packedDemo);

// Run mode for a file path; RunMode::None when its type is not supported.
RunMode decideRunMode(const std::string& path);
