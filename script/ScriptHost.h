#pragma once

#include <string>

struct lua_State;
struct SetupParams;

// What the script host needs from the program around it. The entry fills
// this in (engine set-up with its hooks, dialogs); a field left empty falls
// back to the bare engine operation or answers "cancelled".
struct SVeScriptHost {
    int (*setupEngine)(const SetupParams& params) = nullptr;
    void (*termEngine)() = nullptr;
    // The open-file dialog: true and the path when a file was chosen.
    bool (*chooseFile)(const char* title, std::string& path) = nullptr;
    // The display dialog: true when confirmed (the choice is kept).
    bool (*askDisplayMode)() = nullptr;
    // The kept display choice (all 0 before any): width, height, windowed,
    // bits, vsync, fps, antialias, shaders, stereo, centered.
    void (*lastDisplayMode)(int values[10]) = nullptr;
    // The executable's folder (with its trailing separator).
    std::string executableFolder;
    // Where error text goes; standard error when null.
    void (*errorOutput)(const char* text, void* user) = nullptr;
    void* errorUser = nullptr;
    // Called once the state and its `ve` table exist, before the script
    // loads (tests replace commands here).
    void (*prepareState)(lua_State* L, void* user) = nullptr;
    void* prepareUser = nullptr;
};

void veSetScriptHost(const SVeScriptHost& host);
const SVeScriptHost& veScriptHost();

// Runs a script: 0 when it ran to its end, otherwise the Lua status (or -1
// when the file could not be read through the file layer). The engine is
// shut down afterwards whatever happened.
int runScript(const char* path, bool throughFileLayer);

// Adds the global `ve` table to a state.
void veOpenCommands(lua_State* L);
