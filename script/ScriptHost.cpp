#include "script/ScriptHost.h"

#include "base/Reporter.h"
#include "engine/Engine.h"
#include "fs/FileLayer.h"

#include <lua.hpp>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

SVeScriptHost g_host;

void writeError(const char* text)
{
    if (g_host.errorOutput) {
        g_host.errorOutput(text, g_host.errorUser);
        return;
    }
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Module paths beside the executable, as the Windows defaults have them
// with '!' for its folder.
void addExecutableModulePath(lua_State* L, const std::string& folder)
{
    if (folder.empty())
        return;
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "path");
    std::string path = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    for (const char* pattern : {"lua/?.lua", "lua/?/init.lua", "?.lua", "?/init.lua"})
        path += ";" + folder + pattern;
    lua_pushstring(L, path.c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

// Splits a path into its folder (empty when none) and file name.
void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        folder = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

} // namespace

void veSetScriptHost(const SVeScriptHost& host) { g_host = host; }
const SVeScriptHost& veScriptHost() { return g_host; }

int runScript(const char* path, bool throughFileLayer)
{
    if (!g_host.executableFolder.empty())
        setBaseFolder(g_host.executableFolder.c_str());

    // The script's folder becomes the current directory; from here on the
    // script is named by its file name. The folder the program had comes
    // back at the end.
    char previous[PATH_MAX];
    const bool hadFolder = getcwd(previous, sizeof(previous)) != nullptr;
    std::string folder, name;
    splitPath(path ? path : "", folder, name);
    if (!folder.empty() && chdir(folder.c_str()) != 0)
        name = path; // the loader names the file that cannot be opened

    const int oldThreshold = threshold();
    const bool hadBoxes = messageBoxesEnabled();
    setThreshold(4);
    disableMessageBoxes();
    clearLastError();

    lua_State* L = luaL_newstate();
    int status = -1;
    if (!L) {
        writeError("cannot create the script state");
    } else {
        luaL_openlibs(L);
        veOpenCommands(L);
        addExecutableModulePath(L, g_host.executableFolder);
        if (g_host.prepareState)
            g_host.prepareState(L, g_host.prepareUser);

        bool loaded = true;
        if (throughFileLayer) {
            auto bytes = readWholeFile(name.c_str());
            if (!bytes) {
                std::fprintf(stderr, "cannot load %s\n", name.c_str());
                loaded = false;
            } else {
                // Named after the file, so that errors name the script as
                // they do when it is loaded from disk.
                const std::string chunk = "@" + name;
                status = luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes->data()), bytes->size(),
                                         chunk.c_str());
            }
        } else {
            status = luaL_loadfile(L, name.c_str());
        }
        if (loaded) {
            if (status == LUA_OK)
                status = lua_pcall(L, 0, LUA_MULTRET, 0);
            if (status != LUA_OK) {
                const char* message = lua_tostring(L, -1);
                writeError(message ? message : "(error object is not a string)");
            }
        }
        lua_close(L);
    }

    if (g_host.termEngine)
        g_host.termEngine();
    else
        Term();
    clearLastError();
    setThreshold(oldThreshold);
    if (hadBoxes)
        enableMessageBoxes();
    if (hadFolder && chdir(previous) != 0)
        writeError("cannot return to the starting folder");
    return status;
}
