// Command call goal: calling a cheap `ve` getter from Lua costs at most 1.5
// times calling a bare C function registered with lua_register that does the
// same work. Each iteration runs both loops in one Lua state, alternating
// which goes first, and reports getter_over_bare = ve time / bare time.
// `ve.TextAlpha` goes through the whole wrapper (engine check, argument
// loop, pending-error check, result), so the engine is set up: run under
// xvfb-run -a. Per-call times are reported as bare_ns and getter_ns.

#include "script/ScriptHost.h"

#include "app/EngineLink.h"
#include "bench/support/BenchClock.h"
#include "engine/Engine.h"
#include "engine/SetupParams.h"
#include "render/CVeDraw2D.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

namespace {

constexpr int kCalls = 100000;

int bareTextAlpha(lua_State* L)
{
    CVeDraw2D* draw = veDraw2D();
    lua_pushnumber(L, draw ? draw->TextAlpha() : 0);
    return 1;
}

double runLoop(lua_State* L, const char* function)
{
    lua_getglobal(L, function);
    const double t0 = benchThreadCpuSeconds();
    lua_call(L, 0, 0);
    return benchThreadCpuSeconds() - t0;
}

void BM_GetterAgainstBareFunction(benchmark::State& state)
{
    SetupParams params;
    params.width = 320;
    params.height = 240;
    params.windowed = 1;
    params.vsync = 0;
    if (appEngineSetup(params) != 0) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    veOpenCommands(L);
    lua_register(L, "bareTextAlpha", bareTextAlpha);
    lua_pushinteger(L, kCalls);
    luaL_loadstring(L, "local n = ... "
                       "function bareLoop() local f = bareTextAlpha for i = 1, n do f() end end "
                       "function getterLoop() local f = ve.TextAlpha for i = 1, n do f() end end");
    lua_insert(L, -2);
    lua_call(L, 1, 0);

    double bare = 0, getter = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        if (bareFirst) {
            bare += runLoop(L, "bareLoop");
            getter += runLoop(L, "getterLoop");
        } else {
            getter += runLoop(L, "getterLoop");
            bare += runLoop(L, "bareLoop");
        }
        bareFirst = !bareFirst;
    }
    lua_close(L);
    appEngineTerm();
    const double calls = double(state.iterations()) * kCalls;
    state.counters["bare_ns"] = bare / calls * 1e9;
    state.counters["getter_ns"] = getter / calls * 1e9;
    state.counters["getter_over_bare"] = getter / bare;
}
BENCHMARK(BM_GetterAgainstBareFunction)->Unit(benchmark::kMillisecond);

} // namespace
