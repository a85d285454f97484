#pragma once

#include <cstdint>
#include <string>

// The script command table: one row per command of the global `ve` table.
// Everything a command is besides its engine operation (its name, the kinds
// and names of its arguments, its result) lives in the row, so that the
// wrappers, the argument checks and the reference page all read the same
// data.

// Families, in the order the reference page lists them.
enum class VeFamily : uint8_t {
    Engine, Window, Input, Dialogs, Files, Drawing, Images, Camera, CameraEffects, Effects, Lights,
    Music, Objects, FxEmitters, Count
};

// A table argument of numbers (morph numbers and weights); both views hold
// the same entries.
struct SVeArray {
    int count = 0;
    const int* ints = nullptr;
    const float* floats = nullptr;
};

// Numbers taken from a position to the last argument.
struct SVeNumbers {
    int count = 0;
    const float* values = nullptr;
};

// One checked argument, in every form its kind converts to.
struct SVeArg {
    int i;
    unsigned u;
    float f;
    const char* s;
    const SVeArray* array;
    const SVeNumbers* numbers;
};

// What an operation returned: a number, or a string (null for nil).
struct SVeResult {
    double n = 0;
    const char* s = nullptr;
};

using VeInvoker = void (*)(const SVeArg* args, SVeResult& result);

// Row flags.
enum : uint8_t {
    VE_CMD_NO_ENGINE = 1,       // runs without Setup
    VE_CMD_UNAVAILABLE = 2,     // its engine operation is not part of this build
    VE_CMD_NOT_IMPLEMENTED = 4, // always "the function is not implemented"
    VE_CMD_NO_PARAMETER = 8,    // names a surface parameter from an empty list
};

// Argument kinds, in `args` as "name:kind" words separated by spaces; a '?'
// after the kind makes that argument and all after it optional.
//   i integer   n number   s string   c colour   b boolean
//   t text: every argument from here on, joined with spaces
//   N numbers: every argument from here on
//   I / F a table of integers / numbers
// Result kinds: '-' none, 'b' boolean, 'n' number, 's' string (or nil).
struct SVeCommand {
    const char* name;
    VeFamily family;
    const char* args;
    char result;
    VeInvoker invoke; // null: the arguments are checked and nothing else happens
    uint8_t flags;
    const char* summary;
    // Creating commands first delete what holds their target ID (the
    // argument at position `target`).
    void (*clearTarget)(int id) = nullptr;
    uint8_t target = 0;
};

constexpr int VE_COMMAND_COUNT = 232;

// The rows in registration order.
const SVeCommand* veCommands();
const char* veFamilyTitle(VeFamily family);
const char* veFamilyIntro(VeFamily family);

// The reference page (Markdown) made from the table.
std::string veCommandReference();
