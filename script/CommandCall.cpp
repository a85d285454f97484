/*
 * Exposes the engine's command table to Lua as functions in a global table named ve. The argument
 * descriptions are parsed once into g_compiled, and each row gets its own C entry point with its
 * index built in. A call checks engine setup where the row needs it, converts the Lua arguments by
 * kind letter, runs the row's operation, then raises the error left pending or pushes the result.
 * Rows with nothing to read or raise take a short path without the argument buffers.
 * veOpenCommands() fills the compiled table before it registers the entries that read it.
 */
#include "script/ScriptCommand.h"
#include "script/ScriptHost.h"

#include "base/Reporter.h"
#include "engine/Engine.h"

#include <lua.hpp>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

// Lua raises errors with longjmp: nothing in this file may hold an object
// with a destructor while it calls a function that can raise.

namespace {

// Must stay below 0xFF, which compile() uses to mean that no optional argument was seen yet.
constexpr int kMaxArgs = 12;
constexpr int kArrayCapacity = 60;
constexpr int kMaxNumbers = 16;
// Includes the terminator, so joined text holds at most 1023 bytes.
constexpr int kTextBytes = 1024;
// Longer strings are refused: no engine path or name comes near it.
constexpr size_t kMaxStringBytes = 4095;

// A row with its argument words read once.
struct SVeCompiled {
    const SVeCommand* row;
    char kinds[kMaxArgs];
    uint8_t count;
    // Arguments from this index on may be nil or left out.
    uint8_t required;
    bool needsEngine;
    bool plain; // no arguments to read and nothing to raise
};

SVeCompiled g_compiled[VE_COMMAND_COUNT];

void compile()
{
    const SVeCommand* rows = veCommands();
    for (int r = 0; r < VE_COMMAND_COUNT; ++r) {
        SVeCompiled& c = g_compiled[r];
        c.row = &rows[r];
        c.count = 0;
        c.required = 0xFF;
        // Reads space-separated words of the form name:kind, with a ? after the kind when
        // optional. "a:i b:n? c:s" gives the kinds i, n and s, a count of 3 and required 1:
        // whatever follows the first optional argument is optional too.
        for (const char* p = rows[r].args; *p;) {
            const char* colon = std::strchr(p, ':');
            if (!colon || c.count == kMaxArgs)
                break;
            c.kinds[c.count] = colon[1];
            if (colon[2] == '?' && c.required == 0xFF)
                c.required = c.count;
            ++c.count;
            p = colon + 2;
            while (*p && *p != ' ')
                ++p;
            while (*p == ' ')
                ++p;
        }
        if (c.required == 0xFF)
            c.required = c.count;
        c.needsEngine = !(rows[r].flags & VE_CMD_NO_ENGINE);
        c.plain = c.count == 0 &&
                  !(rows[r].flags & (VE_CMD_NOT_IMPLEMENTED | VE_CMD_UNAVAILABLE | VE_CMD_NO_PARAMETER));
    }
}

void notFinite(lua_State* L, int pos, double n)
{
    // Does not return. The formatted text belongs to Lua, so the jump out leaks nothing.
    luaL_argerror(L, pos, lua_pushfstring(L, "finite number expected, got %s",
                                          std::isnan(n) ? "nan" : n > 0 ? "inf" : "-inf"));
}

double checkFinite(lua_State* L, int pos)
{
    const double n = luaL_checknumber(L, pos);
    if (!std::isfinite(n))
        notFinite(L, pos, n);
    return n;
}

int checkInteger(lua_State* L, int pos)
{
    int isNumber = 0;
    // Numeric strings are accepted here, as in Lua's own number checks.
    const double n = lua_tonumberx(L, pos, &isNumber);
    if (!isNumber)
        luaL_checkinteger(L, pos); // raises the standard type error
    if (!std::isfinite(n))
        notFinite(L, pos, n);
    // The upper bound is INT_MAX + 1 because the cast drops the fraction: 2147483647.5 passes and
    // becomes 2147483647.
    if (n < double(INT_MIN) || n >= double(INT_MAX) + 1.0)
        luaL_argerror(L, pos, "integer out of range");
    return int(n);
}

unsigned checkColour(lua_State* L, int pos)
{
    const double n = checkFinite(L, pos);
    if (n <= -4294967296.0 || n >= 4294967296.0)
        luaL_argerror(L, pos, "colour out of range");
    // Going through int64_t makes negative colours wrap: -1 becomes 0xFFFFFFFF, the same as
    // 4294967295. Casting a negative double straight to unsigned would be undefined.
    return unsigned(int64_t(n));
}

bool checkBoolean(lua_State* L, int pos)
{
    // Strict on purpose of type: nil and numbers are refused, not judged by Lua's truth rules.
    if (!lua_isboolean(L, pos))
        luaL_argerror(L, pos, lua_pushfstring(L, "%s expected, got %s", "boolean", luaL_typename(L, pos)));
    return lua_toboolean(L, pos) != 0;
}

const char* checkString(lua_State* L, int pos)
{
    size_t length = 0;
    // The text belongs to Lua and stays valid because the argument keeps its stack slot during the
    // call.
    const char* s = luaL_checklstring(L, pos, &length);
    if (length > kMaxStringBytes)
        luaL_argerror(L, pos, lua_pushfstring(L, "string too long (%d bytes, at most %d)", int(length),
                                              int(kMaxStringBytes)));
    return s;
}

// Every argument from `pos` on, through the script's own tostring, joined
// with single spaces; cut to the buffer.
const char* joinText(lua_State* L, int pos, char* buffer, const char* name)
{
    const int top = lua_gettop(L);
    size_t used = 0;
    buffer[0] = '\0';
    // The function stays on the stack below the loop's work and is copied for each call, since
    // lua_call consumes its copy.
    lua_getglobal(L, "tostring");
    for (int k = pos; k <= top; ++k) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, k);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        if (!s)
            luaL_error(L, "'tostring' must return a string to '%s'", name);
        if (k > pos && used + 1 < kTextBytes)
            buffer[used++] = ' ';
        // One byte is kept for the terminator. Once the buffer is full, take is 0, yet the
        // remaining arguments still go through tostring and can raise.
        const size_t room = kTextBytes - 1 - used;
        const size_t take = length < room ? length : room;
        std::memcpy(buffer + used, s, take);
        used += take;
        buffer[used] = '\0';
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return buffer;
}

void readArray(lua_State* L, int pos, bool integers, int* ints, float* floats, SVeArray& out)
{
    luaL_checktype(L, pos, LUA_TTABLE);
    const size_t length = lua_rawlen(L, pos);
    if (length > size_t(kArrayCapacity))
        luaL_error(L, "Exceed buffer capacity %d>%d", int(length), kArrayCapacity);
    for (int k = 1; k <= int(length); ++k) {
        lua_rawgeti(L, pos, k);
        int isNumber = 0;
        const double n = lua_tonumberx(L, -1, &isNumber);
        // The type test refuses numeric strings, which lua_tonumberx alone would convert. A nil
        // inside the measured length is refused here too.
        if (lua_type(L, -1) != LUA_TNUMBER || !isNumber)
            luaL_error(L, "invalid entry #%d in array argument #%d (expected number, got %s)", k, pos,
                       luaL_typename(L, -1));
        if (!std::isfinite(n) || (integers && (n < double(INT_MIN) || n > double(INT_MAX))))
            luaL_error(L, "invalid entry #%d in array argument #%d (number out of range)", k, pos);
        ints[k - 1] = int(n);
        floats[k - 1] = float(n);
        lua_pop(L, 1);
    }
    // The result points into the caller's buffers and lives no longer than they do. An empty table
    // gives count 0.
    out.count = int(length);
    out.ints = ints;
    out.floats = floats;
}

// Raises the engine's pending last error as an argument error.
[[gnu::noinline]] int raisePending(lua_State* L, const char* pending, int code)
{
    // Copied before clearLastError(), so the message does not depend on what clearing does to the
    // pending text.
    char message[VE_REASON_TEXT];
    std::strncpy(message, pending, sizeof(message) - 1);
    // strncpy writes no terminator when the text fills the buffer.
    message[sizeof(message) - 1] = '\0';
    clearLastError();
    return luaL_argerror(L, code, message);
}

// The operation's pending error, else its result.
inline int finish(lua_State* L, const SVeCommand& row, const SVeResult& result)
{
    int code = -1;
    if (const char* pending = takeLastError(&code))
        return raisePending(L, pending, code);
    // The return value tells Lua how many results were pushed; a letter not listed gives none.
    switch (row.result) {
    case 'b':
        lua_pushboolean(L, result.n != 0);
        return 1;
    case 'n':
        lua_pushnumber(L, result.n);
        return 1;
    case 's':
        if (result.s)
            lua_pushstring(L, result.s);
        else
            lua_pushnil(L);
        return 1;
    default:
        return 0;
    }
}

// Messages name the command by its table name: Lua knows no name for a
// function called through pcall or a local alias.
[[gnu::noinline]] int notSetUp(lua_State* L, const SVeCommand& row)
{
    return luaL_error(L, "calling '%s' without Setup first", row.name);
}

// Commands with arguments, or that raise: the buffers their arguments may
// need live only in this frame.
[[gnu::noinline]] int dispatchWithArguments(lua_State* L, const SVeCompiled& c)
{
    const SVeCommand& row = *c.row;
    // Tested before the arguments are read, so this error comes whatever was passed.
    if (row.flags & VE_CMD_NOT_IMPLEMENTED)
        return luaL_argerror(L, -1, "the function is not implemented");

    SVeArg args[kMaxArgs];
    // Room for two array arguments in a row of the table; a third would need both buffers and this
    // array enlarged. The text and number buffers serve one argument each.
    SVeArray arrays[2];
    int arrayInts[2][kArrayCapacity];
    float arrayFloats[2][kArrayCapacity];
    SVeNumbers numbers;
    float numberValues[kMaxNumbers];
    char text[kTextBytes];
    int arrayCount = 0;
    const int top = lua_gettop(L);

    for (int k = 0; k < c.count; ++k) {
        const int pos = k + 1;
        SVeArg& a = args[k];
        // These defaults are what the operation sees for an omitted optional argument, and in the
        // fields that the argument's kind does not fill.
        a.i = -1;
        a.u = 0xFFFFFFFFu;
        a.f = -1.0f;
        a.s = nullptr;
        const char kind = c.kinds[k];
        // A nil for a required argument goes on to its reader below.
        if (k >= c.required && lua_isnoneornil(L, pos))
            continue;
        switch (kind) {
        case 'i':
            a.i = checkInteger(L, pos);
            a.f = float(a.i);
            a.u = unsigned(a.i);
            break;
        case 'n': {
            const double n = checkFinite(L, pos);
            a.f = float(n);
            // Saturates where kind i would raise: 1e10 leaves INT_MAX in a.i.
            a.i = n <= double(INT_MIN) ? INT_MIN : n >= double(INT_MAX) ? INT_MAX : int(n);
            break;
        }
        case 'c':
            a.u = checkColour(L, pos);
            break;
        case 'b':
            a.i = checkBoolean(L, pos) ? 1 : 0;
            break;
        case 's':
            a.s = checkString(L, pos);
            break;
        case 't':
            a.s = joinText(L, pos, text, row.name);
            break;
        case 'N': {
            // Takes all arguments from here to the end of the call; none at all gives count 0.
            const int count = top >= pos ? top - pos + 1 : 0;
            if (count > kMaxNumbers)
                return luaL_argerror(L, -1, "too much floats parameters");
            for (int m = 0; m < count; ++m)
                numberValues[m] = float(checkFinite(L, pos + m));
            numbers.count = count;
            numbers.values = numberValues;
            a.numbers = &numbers;
            break;
        }
        case 'I':
        case 'F':
            readArray(L, pos, kind == 'I', arrayInts[arrayCount], arrayFloats[arrayCount], arrays[arrayCount]);
            a.array = &arrays[arrayCount++];
            break;
        default:
            break;
        }
    }

    // These two tests follow the reading loop, so a bad argument is reported ahead of them.
    if (row.flags & VE_CMD_UNAVAILABLE)
        return luaL_error(L, "'%s' is not available in this build", row.name);
    if (row.flags & VE_CMD_NO_PARAMETER)
        return luaL_argerror(L, 3, "the parameter does not exist");

    // target counts from 1. An error left pending by clearTarget is dropped, so it is not raised
    // as the operation's own.
    if (row.clearTarget) {
        row.clearTarget(args[row.target - 1].i);
        clearLastError();
    }
    SVeResult result;
    if (row.invoke)
        row.invoke(args, result);
    return finish(L, row, result);
}

inline int dispatch(lua_State* L, const SVeCompiled& c)
{
    if (c.needsEngine && !IsSetup())
        return notSetUp(L, *c.row);
    if (!c.plain)
        return dispatchWithArguments(L, c);
    const SVeCommand& row = *c.row;
    SVeResult result;
    // Plain rows get a null argument list, so their operation must not read it.
    if (row.invoke)
        row.invoke(nullptr, result);
    return finish(L, row, result);
}

// One plain C function per row (no upvalue to fetch), as cheap to call as
// any function registered with lua_register.
template <int I>
int entry(lua_State* L)
{
    return dispatch(L, g_compiled[I]);
}

template <int... I>
constexpr std::array<lua_CFunction, sizeof...(I)> entries(std::integer_sequence<int, I...>)
{
    return {&entry<I>...};
}

// Entry r serves row r of g_compiled; veOpenCommands() pairs the two by index.
constexpr std::array<lua_CFunction, VE_COMMAND_COUNT> kEntries = entries(std::make_integer_sequence<int, VE_COMMAND_COUNT>{});

} // namespace

void veOpenCommands(lua_State* L)
{
    static std::once_flag once;
    // Further Lua states reuse the table filled by the first call, even when opened from several
    // threads.
    std::call_once(once, compile);
    lua_createtable(L, 0, VE_COMMAND_COUNT);
    for (int r = 0; r < VE_COMMAND_COUNT; ++r) {
        lua_pushcfunction(L, kEntries[r]);
        lua_setfield(L, -2, g_compiled[r].row->name);
    }
    lua_setglobal(L, "ve");
}
