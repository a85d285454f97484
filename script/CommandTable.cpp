/*
 * Ties script command names to engine functions in one constant table and gives rows that have a
 * function an adapter with a common signature. At run time the adapter takes the script's
 * arguments as an SVeArg array, picks the call overload that suits the function's shape, converts
 * each argument by position through Conv and puts the returned value in SVeResult. At compile time
 * the same Conv types compare the row's kind and result letters with the function's signature, so
 * a mismatch stops the build. Readers get the table through veCommands and walk it with
 * VE_COMMAND_COUNT.
 */
#include "script/ScriptCommand.h"
#include "script/ScriptOperations.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Music.h"
#include "engine/Window.h"
#include "mesh/CVeObjects.h"
#include "mesh/EngineObjects.h"
#include "particles/FxEmitterCommands.h"
#include "render/CVeDraw2D.h"
#include "render/CVeLights.h"
#include "render/CameraEffects.h"
#include "scene/CameraCommands.h"

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

namespace {

// --- arguments to parameters ----------------------------------------------

template <class T>
struct Conv;
// A specialisation joins two things for one parameter type: the SVeArg field it is read from and
// the kind letters allowed to feed it. get runs when a command is called, accepts during the
// compile-time check of the row. The primary template is only declared, so an operation with a
// parameter type that has no specialisation, such as double, does not compile.
template <>
struct Conv<int> {
    // Reads i whatever the kind letter was, so the code that fills an SVeArg has to set i for 'i',
    // 'b' and 'n' alike.
    static int get(const SVeArg& a) { return a.i; }
    // A letter added here is a promise that i is filled for that kind; nothing checks it at run
    // time.
    static constexpr bool accepts(char k) { return k == 'i' || k == 'b' || k == 'n'; }
};
// Serves parameters such as the clear flag of RenderToImage, which scripts pass as 'b'.
template <>
struct Conv<bool> {
    // Only positive values are true: 1 and 2 give true, 0 and -1 give false. This differs from the
    // C++ conversion from int to bool, where -1 is true, and it matters for 'i' arguments, which
    // can be negative.
    static bool get(const SVeArg& a) { return a.i > 0; }
    // 'n' is refused, so a row that describes a bool parameter as a fractional number does not
    // build.
    static constexpr bool accepts(char k) { return k == 'b' || k == 'i'; }
};
// Float parameters are read from their own field and never converted from i here.
template <>
struct Conv<float> {
    // For an 'i' argument f must hold the whole number too, since no conversion happens at this
    // point. A float keeps whole numbers exactly up to 16777216; larger ones may be rounded.
    static float get(const SVeArg& a) { return a.f; }
    // 'i' lets a row ask the script for a whole number although the operation takes a float.
    static constexpr bool accepts(char k) { return k == 'n' || k == 'i'; }
};
// Colours are the one use of unsigned parameters, so an unsigned parameter that is not a colour
// needs another type or a new letter here.
template <>
struct Conv<unsigned> {
    // Uses u rather than i because a colour with an alpha byte fills all 32 bits: 0xFF000000 is
    // 4278190080, above the largest int, 2147483647.
    static unsigned get(const SVeArg& a) { return a.u; }
    // No other specialisation accepts 'c', so a colour word in a checked row also proves that the
    // operation takes an unsigned.
    static constexpr bool accepts(char k) { return k == 'c'; }
};
// Text is handed over as a plain pointer, and nothing is copied on the way to the operation.
template <>
struct Conv<const char*> {
    // The characters must stay valid until the operation returns. An operation that needs the text
    // later has to make its own copy.
    static const char* get(const SVeArg& a) { return a.s; }
    // Both letters arrive as one string: for 't', as in Text or MessageBox, the script's values
    // must already be joined in s before the row is invoked.
    static constexpr bool accepts(char k) { return k == 's' || k == 't'; }
};
// Specialised on the bare type; Plain strips const and the reference from a parameter written as
// const SVeArray&, so both forms end up here.
template <>
struct Conv<SVeArray> {
    // Returns a reference to what the argument points at, so a table is not copied here. array
    // must point to a live object whenever the kind is 'I' or 'F', because it is dereferenced
    // without a test.
    static const SVeArray& get(const SVeArg& a) { return *a.array; }
    // Both table kinds share one parameter type, so this check cannot tell them apart: swapping
    // 'I' and 'F' in the SetObjectMorph row would still build.
    static constexpr bool accepts(char k) { return k == 'I' || k == 'F'; }
};
// Belongs to the 'N' kind, a run of numbers passed as one argument.
template <>
struct Conv<SVeNumbers> {
    // The same rule as for tables: numbers must point to a live object for the whole call.
    static const SVeNumbers& get(const SVeArg& a) { return *a.numbers; }
    // The row that uses 'N', SetEffectConstantFloatN, has no operation, so at present this is not
    // reached through a checked row.
    static constexpr bool accepts(char k) { return k == 'N'; }
};

// Conv is specialised on bare types, so a parameter's reference and outer const have to go before
// the lookup. const SVeArray& becomes SVeArray, while const char* stays as it is, because its
// const belongs to the characters and not to the pointer.
template <class T>
using Plain = std::remove_cvref_t<T>;

// --- results --------------------------------------------------------------

template <class R>
void store(SVeResult& r, R value)
{
    // The two result fields are used one at a time: text sets s and leaves n alone, everything
    // else sets n and leaves s alone. The row's result letter tells the reader which one to look
    // at. A bool becomes 1.0 or 0.0, and 32-bit integers fit a double exactly, so a colour such as
    // 0xFFFFFFFF survives as 4294967295. A text pointer is stored without copying, so its
    // characters must outlive the call.
    if constexpr (std::is_same_v<R, const char*>)
        r.s = value;
    else
        r.n = double(value);
}

// Tells whether a C++ return type can serve the result letter a row announces. It looks at types
// only, so it says nothing about the range of the values.
template <class R>
constexpr bool resultFits(char result)
{
    // A row may drop a result, so '-' goes with void and with functions that return something. In
    // the latter case the value is still written by store, although the row announces no result.
    if (result == '-')
        return true;
    // Must agree with store, which puts only const char* into s; a different text type would have
    // no field to go to.
    if (result == 's')
        return std::is_same_v<R, const char*>;
    // int is allowed because some C-style functions answer with 0 or 1. Either type ends up in n,
    // so whoever reads a 'b' result has to turn the number back into a boolean.
    if (result == 'b')
        return std::is_same_v<R, bool> || std::is_same_v<R, int>;
    // Reached by 'n' and also by letters not handled above, so a mistyped letter on a function
    // that returns a number is not caught here. bool counts as arithmetic and passes, void does
    // not.
    return std::is_arithmetic_v<R>;
}

// --- engine objects behind member operations ----------------------------------

template <class C>
C* target();
// Member operations need an object that the table cannot hold, so it is looked up on each call
// instead of being kept from an earlier one. A class whose member functions appear in the table
// needs its own specialisation; the general template has no body.
template <>
CVeObjects* target<CVeObjects>() { return veObjects(); }
// Used by the rows whose operation is a member of CVeLights; ColorBackdrop is in the same family
// but is a free function and does not pass through here.
template <>
CVeLights* target<CVeLights>() { return veLights(); }
// Covers both the drawing and the image rows, since both call members of CVeDraw2D.
template <>
CVeDraw2D* target<CVeDraw2D>() { return veDraw2D(); }

// --- calls ----------------------------------------------------------------

template <class R, class... A, std::size_t... I>
void callFree(R (*f)(A...), const SVeArg* a, SVeResult& r, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>)
        f(Conv<Plain<A>>::get(a[I])...);
    else
        store(r, f(Conv<Plain<A>>::get(a[I])...));
}

// One of three overloads chosen by the type of the pointer: free function, member function, const
// member function. Deduction splits the signature into its return type R and its parameter list A,
// which the conversion then works from.
template <class R, class... A>
void call(R (*f)(A...), const SVeArg* a, SVeResult& r)
{
    // Makes the indices 0 to n-1 for n parameters, because a parameter pack alone has no positions
    // to index a with. With no parameters the sequence is empty and a is never read.
    callFree(f, a, r, std::index_sequence_for<A...>{});
}

// The member counterpart of callFree. It expects o to be non-null; the call overloads below test
// that before they come here.
template <class R, class C, class... A, std::size_t... I>
void callMemberOf(R (C::*f)(A...), C* o, const SVeArg* a, SVeResult& r, std::index_sequence<I...>)
{
    // Same rule as for free functions: arguments are matched by position, and a void member leaves
    // r untouched.
    if constexpr (std::is_void_v<R>)
        (o->*f)(Conv<Plain<A>>::get(a[I])...);
    else
        store(r, (o->*f)(Conv<Plain<A>>::get(a[I])...));
}

// const is part of a member function's type, so the overload above does not match const members
// such as a getter declared const. The body has to stay the same as the one above, or const and
// non-const operations would treat their arguments differently.
template <class R, class C, class... A, std::size_t... I>
void callMemberOf(R (C::*f)(A...) const, C* o, const SVeArg* a, SVeResult& r, std::index_sequence<I...>)
{
    // The object is reached through a non-const pointer, which is fine for a const member.
    if constexpr (std::is_void_v<R>)
        (o->*f)(Conv<Plain<A>>::get(a[I])...);
    else
        store(r, (o->*f)(Conv<Plain<A>>::get(a[I])...));
}

// Deduction also yields the class C from the pointer, and C selects the target specialisation, so
// a row names only the member and not the object it works on.
template <class R, class C, class... A>
void call(R (C::*f)(A...), const SVeArg* a, SVeResult& r)
{
    // When target gives null the operation is skipped silently and r keeps what the caller put in
    // it. A caller that reads the result of such a row must therefore have set r to a sensible
    // start value first.
    if (C* o = target<C>())
        callMemberOf(f, o, a, r, std::index_sequence_for<A...>{});
}

// Needed beside the overload above for the same reason as the const form of callMemberOf: without
// it a row naming a const member would find no matching call.
template <class R, class C, class... A>
void call(R (C::*f)(A...) const, const SVeArg* a, SVeResult& r)
{
    // Null is handled as in the non-const overload: no call and no change to r.
    if (C* o = target<C>())
        callMemberOf(f, o, a, r, std::index_sequence_for<A...>{});
}

// The operation is a template argument and not a run-time value, so each operation gets its own
// plain function, and all of these share one signature. That is what lets functions with different
// parameters sit in the same field of the table. F must name a single function, because auto
// cannot be deduced from an overloaded name.
template <auto F>
void invoke(const SVeArg* a, SVeResult& r)
{
    // F's type picks the overload. No kinds are checked here any more; by now the arguments must
    // already match the row's letters.
    call(F, a, r);
}

// --- the row's words against the operation's parameters ------------------------

// The kinds of "name:kind" words in order; the count in [0].
struct Kinds {
    // Letters are stored from index 0 on, and unused places stay zero, which no Conv accepts.
    // Going past 16 words would write outside the array, and since this runs during compilation,
    // such a row would fail to build instead of corrupting memory.
    char k[16] = {};
    // Number of valid letters in k, and also the index where the next one goes.
    int count = 0;
};

// Takes the character after each colon and ignores the rest, so names, spaces and the '?' mark
// have no effect. "width:i? height:i bits:i windowed:b" gives 'i', 'i', 'i', 'b' and a count of 4.
// A colon can therefore stand only before a kind letter, not inside a name.
constexpr Kinds kindsOf(const char* args)
{
    // Starts zeroed through the member initialisers, so an empty argument string yields a count of
    // 0, which fits a function without parameters.
    Kinds out;
    for (const char* p = args; *p; ++p)
        if (*p == ':')
            out.k[out.count++] = p[1];
    // Returned by value, since the result is used only inside the compile-time check.
    return out;
}

// Compares a function's parameter types with the row's letters, in order. It proves that the types
// go together, not the meaning: swapping two words of the same kind, such as x and y, still
// passes.
template <class... A>
constexpr bool paramsFit(const Kinds& kinds)
{
    // Optional words count as well: Setup has to take four parameters even though a script may
    // leave all of them out. Testing the count first also keeps the index below within the letters
    // that were really found.
    if (int(sizeof...(A)) != kinds.count)
        return false;
    // Advances inside the fold below, one step for each parameter.
    int i = 0;
    // && works from left to right, so i++ hands the first letter to the first parameter, the
    // second to the second, and so on, stopping at the first misfit. For "id:i file:s" against
    // (int, const char*) it tests 'i' for int, then 's' for const char*. The closing true is the
    // answer for an empty parameter list.
    return (Conv<Plain<A>>::accepts(kinds.k[i++]) && ... && true);
}

// Lets a row check itself while it is being written: the function passes the argument string
// through unchanged, so it can stand where the string would be. consteval forces the check to
// happen during compilation. The pointer parameter has no name because only its type is used.
template <class R, class... A>
consteval const char* checked(R (*)(A...), const char* args, char result)
{
    // Reaching a throw makes the expression non-constant, which the compiler reports as an error
    // at the row concerned. For example, "colour:i" in the Ink row would stop the build, as Ink's
    // parameter is an unsigned and takes only 'c'.
    if (!paramsFit<A...>(kindsOf(args)) || !resultFits<R>(result))
        throw "the row's arguments or result do not fit its operation";
    // Hands back the same pointer, so the table refers to the literal itself and the reference
    // text is made from the very string that was checked.
    return args;
}

// The same check for member functions; the class C plays no part in it, since the object is not
// one of the script's arguments.
template <class R, class C, class... A>
consteval const char* checked(R (C::*)(A...), const char* args, char result)
{
    // The object is not counted: a member taking one int needs exactly one word.
    if (!paramsFit<A...>(kindsOf(args)) || !resultFits<R>(result))
        throw "the row's arguments or result do not fit its operation";
    // Unchanged, as for free functions.
    return args;
}

// Covers const members, which the overload above does not match; a rule added to one form of
// checked has to be added to the other two.
template <class R, class C, class... A>
consteval const char* checked(R (C::*)(A...) const, const char* args, char result)
{
    // Rows with no operation never come through any of these checks, so the words of NOP and RAISE
    // rows have to be kept right by hand.
    if (!paramsFit<A...>(kindsOf(args)) || !resultFits<R>(result))
        throw "the row's arguments or result do not fit its operation";
    // Ends the check with the string that goes into the row.
    return args;
}

// A row calling an engine operation.
#define CMD(name, family, args, result, fn, summary) \
    {#name, VeFamily::family, checked(fn, args, result), result, &invoke<fn>, 0, summary}
// The same, usable before Setup.
#define PRE(name, family, args, result, fn, summary) \
    {#name, VeFamily::family, checked(fn, args, result), result, &invoke<fn>, VE_CMD_NO_ENGINE, summary}
// A creating row: what holds the ID at argument `target` goes first.
#define NEW(name, family, args, fn, clear, target, summary) \
    {#name, VeFamily::family, checked(fn, args, '-'), '-', &invoke<fn>, 0, summary, clear, target}
// A row that checks its arguments and does nothing else (or answers false).
#define NOP(name, family, args, result, summary) {#name, VeFamily::family, args, result, nullptr, 0, summary}
// A row that always raises (the flag says which error).
#define RAISE(name, family, args, flag, summary) {#name, VeFamily::family, args, '-', nullptr, flag, summary}

// Has to be constexpr, because checked reads the characters during compilation. Rows share it, so
// renaming a word here changes the reference text of each row that uses it.
constexpr const char* kXYZ = "x:n y:n z:n";
// Four words with the ID first, for operations taking (int, float, float, float) or types that
// accept the same letters. An operation that takes its ID last needs a string of its own.
constexpr const char* kIdXYZ = "id:i x:n y:n z:n";

// Order within a family is the order of the printed reference, while families may be mixed freely.
// NOP and RAISE rows have a null operation, so a caller must test it before calling. In NEW rows
// the target counts from 1: LoadImage has "file:s id:i" and target 2, the ID. A '?' makes that
// word and those after it optional in the reference, so it stands on the first optional one.
// Summaries land in Markdown table cells, where a '|' would split the cell. Using PRE outside the
// dialogs also means updating the reference's introduction.
const SVeCommand kCommands[] = {
    CMD(Ink, Drawing, "colour:c", '-', &CVeDraw2D::Ink, "Colour (0xRRGGBB) of the next boxes and lines."),
    CMD(InkAlpha, Drawing, "alpha:i", '-', &CVeDraw2D::InkAlpha, "Opacity (0 to 255) of the next boxes and lines."),
    CMD(Box, Drawing, "x1:i y1:i x2:i y2:i", '-', &CVeDraw2D::Box, "Fills a rectangle in the ink colour."),
    CMD(BoxWithEffect, Drawing, "x1:i y1:i x2:i y2:i effect:i", '-', &CVeDraw2D::BoxWithEffect,
        "Fills a rectangle through an effect (no effect exists in this build: always an error)."),
    CMD(Line, Drawing, "x1:i y1:i x2:i y2:i", '-', &CVeDraw2D::Line, "Draws a line in the ink colour."),
    CMD(RGB, Drawing, "red:i green:i blue:i", 'n', &opRGB, "0xRRGGBB from three channels, each cut to 8 bits."),
    CMD(RGBf, Drawing, "red:n green:n blue:n", 'n', &opRGBf, "0xRRGGBB from three channels from 0 to 1."),
    CMD(SetCameraRange, Camera, "near:n far:n", '-', &SetCameraRange,
        "Near and far clipping distances (equal values: 0.1 and 1000)."),
    NOP(SetCameraRotationXYZ, Camera, "", '-', "Accepted; rotations always apply in one order."),
    NOP(SetCameraRotationZYX, Camera, "", '-', "Accepted; rotations always apply in one order."),
    CMD(SetCameraFOV, Camera, "degrees:n", '-', &SetCameraFOV, "Horizontal field of view."),
    CMD(SetCameraDOF, Camera, "on:i focalDistance:n fStop:n", '-', &SetCameraDOF, "Depth of field settings."),
    CMD(SetCameraAdvancedDOF, Camera, "on:i minimum:n maximum:n focused:n radiusScale:n", '-', &SetCameraAdvancedDOF,
        "Advanced depth of field settings."),
    CMD(SetCameraStereo, Camera, "on:i eyeSeparation:n useConvergence:i convergence:n", '-', &SetCameraStereo,
        "Stereo camera settings (kept for stereo output)."),
    CMD(PositionCamera, Camera, kXYZ, '-', &PositionCamera, "Moves the camera."),
    CMD(RotateCamera, Camera, kXYZ, '-', &RotateCamera, "Turns the camera (degrees)."),
    CMD(SetCameraMode, Camera, "mode:i", '-', &SetCameraMode,
        "1: ride with mouse look, 2: ride with drag look, other: fixed camera."),
    CMD(SetCameraMoveSpeed, Camera, "speed:n", '-', &SetCameraMoveSpeed, "Speed of the ride camera."),
    CMD(SetCameraJumpSpeed, Camera, "speed:n", '-', &SetCameraJumpSpeed, "Jump speed of the ride camera."),
    CMD(MakeCameraEffect, CameraEffects, "id:i kind:i", '-', &MakeCameraEffect,
        "Deletes the camera effect under the ID (makes none)."),
    NEW(MakeCameraEffectFromFile, CameraEffects, "id:i file:s", &MakeCameraEffectFromFile, &DeleteCameraEffect, 1,
        "Loads a post-processing shader file as a camera effect."),
    CMD(CameraEffectExist, CameraEffects, "id:i", 'b', &CameraEffectExist, "Whether the ID holds a camera effect."),
    CMD(DeleteCameraEffect, CameraEffects, "id:i", '-', &DeleteCameraEffect, "Deletes a camera effect."),
    CMD(ShowCameraEffect, CameraEffects, "id:i", '-', &ShowCameraEffect, "Applies the effect to the frame."),
    CMD(HideCameraEffect, CameraEffects, "id:i", '-', &HideCameraEffect, "Stops applying the effect."),
    NOP(SetCameraEffectPriority, CameraEffects, "id:i priority:i", '-',
        "Accepted; effects apply in the order they were shown."),
    RAISE(SetCameraEffectParameters, CameraEffects, "", VE_CMD_NOT_IMPLEMENTED, "Not implemented."),
    CMD(SetObjectCollisionOn, Camera, "object:i", '-', &SetObjectCollisionOn,
        "Adds the object to the world the camera collides with."),
    CMD(SetObjectCollisionOff, Camera, "object:i", '-', &SetObjectCollisionOff,
        "Takes the object out of the collision world."),
    CMD(AutomaticCameraCollisionOn, Camera, "radius:n gravity:n offset:n", '-', &AutomaticCameraCollisionOn,
        "Makes the camera slide along the collision world."),
    CMD(AutomaticCameraCollisionOff, Camera, "", '-', &AutomaticCameraCollisionOff, "Ends camera collisions."),
    RAISE(LoadEffect, Effects, "file:s id:i", VE_CMD_UNAVAILABLE, "Loads a shader effect."),
    RAISE(LoadEffectForObjectSurface, Effects, "file:s object:i surface:i id:i", VE_CMD_UNAVAILABLE,
        "Loads a shader effect for an object's surface."),
    RAISE(LoadEffectForFxEmitter, Effects, "file:s emitter:i id:i", VE_CMD_UNAVAILABLE,
        "Loads a shader effect for an emitter."),
    NOP(EffectExist, Effects, "id:i", 'b', "Whether the ID holds an effect (always false)."),
    NOP(DeleteEffect, Effects, "id:i", '-', "Deletes an effect (none exist)."),
    RAISE(SetEffectConstantBoolean, Effects, "id:i name:s value:b", VE_CMD_UNAVAILABLE, "Sets an effect constant."),
    RAISE(SetEffectConstantInteger, Effects, "id:i name:s value:i", VE_CMD_UNAVAILABLE, "Sets an effect constant."),
    RAISE(SetEffectConstantFloat, Effects, "id:i name:s value:n", VE_CMD_UNAVAILABLE, "Sets an effect constant."),
    RAISE(SetEffectConstantFloatN, Effects, "id:i name:s values:N", VE_CMD_UNAVAILABLE,
        "Sets an effect constant of up to 16 numbers."),
    RAISE(SetEffectTexture, Effects, "id:i name:s file:s", VE_CMD_UNAVAILABLE, "Gives an effect a texture file."),
    RAISE(SetEffectTextureImage, Effects, "id:i name:s image:i", VE_CMD_UNAVAILABLE, "Gives an effect an image."),
    CMD(StopFade, Drawing, "", '-', &CVeDraw2D::StopFade, "Ends a running fade."),
    CMD(FadeIn, Drawing, "milliseconds:i colour:c", '-', &CVeDraw2D::FadeIn, "Fades in from a colour (0xAARRGGBB)."),
    CMD(FadeOut, Drawing, "milliseconds:i colour:c", '-', &CVeDraw2D::FadeOut, "Fades out to a colour (0xAARRGGBB)."),
    CMD(SetDir, Files, "folder:s", '-', &opSetDir, "Changes the current folder of the file layer."),
    CMD(GetDir, Files, "", 's', &opGetDir, "The current folder."),
    CMD(FileExist, Files, "path:s", 'b', &opFileExist, "Whether the file opens for reading."),
    CMD(PathFilename, Files, "path:s keepExtension:b", 's', &opPathFilename, "The file-name part of a path."),
    CMD(PathPath, Files, "path:s", 's', &opPathPath, "The folder part of a path."),
    CMD(PathFull, Files, "path:s", 's', &opPathFull, "The full form of a path."),
    NEW(MakeFxEmitterBox, FxEmitters, "id:i image:s x:n y:n z:n", &MakeFxEmitterBox, &DeleteFxEmitter, 1,
        "An emitter spraying from a box of the given size."),
    NEW(MakeFxEmitterSphere, FxEmitters, "id:i image:s x:n y:n z:n", &MakeFxEmitterSphere, &DeleteFxEmitter, 1,
        "An emitter spraying from a sphere of the given size."),
    NEW(MakeFxEmitterMeshStatic, FxEmitters, "id:i image:s object:i", &MakeFxEmitterMeshStatic, &DeleteFxEmitter, 1,
        "An emitter on an object's mesh, as loaded."),
    NEW(MakeFxEmitterMeshVertices, FxEmitters, "id:i image:s object:i", &MakeFxEmitterMeshVertices, &DeleteFxEmitter, 1,
        "An emitter on an object's vertices."),
    NEW(MakeFxEmitterMeshNormal, FxEmitters, "id:i image:s object:i", &MakeFxEmitterMeshNormal, &DeleteFxEmitter, 1,
        "An emitter on an object's vertices, along their normals."),
    CMD(FxEmitterExist, FxEmitters, "id:i", 'b', &FxEmitterExist, "Whether the ID holds an emitter."),
    CMD(ShowFxEmitter, FxEmitters, "id:i", '-', &ShowFxEmitter, "Shows an emitter."),
    CMD(HideFxEmitter, FxEmitters, "id:i", '-', &HideFxEmitter, "Hides an emitter."),
    CMD(DeleteFxEmitter, FxEmitters, "id:i", '-', &DeleteFxEmitter, "Deletes an emitter."),
    CMD(PositionFxEmitter, FxEmitters, kIdXYZ, '-', &PositionFxEmitter, "Moves an emitter."),
    CMD(RotateFxEmitter, FxEmitters, kIdXYZ, '-', &RotateFxEmitter, "Turns an emitter (degrees)."),
    CMD(LockFxEmitterOn, FxEmitters, "id:i", '-', &LockFxEmitterOn, "Makes the emitter follow the camera."),
    CMD(LockFxEmitterOff, FxEmitters, "id:i", '-', &LockFxEmitterOff, "Frees the emitter from the camera."),
    CMD(SetFxEmitterParticleSize, FxEmitters, "id:i size:n", '-', &SetFxEmitterParticleSize, "Particle size."),
    CMD(SetFxEmitterVelocity, FxEmitters, kIdXYZ, '-', &SetFxEmitterVelocity, "Start velocity of particles."),
    CMD(SetFxEmitterParentMotion, FxEmitters, "id:i share:n", '-', &SetFxEmitterParentMotion,
        "Share of the emitter's own motion particles inherit."),
    CMD(SetFxEmitterGravity, FxEmitters, kIdXYZ, '-', &SetFxEmitterGravity, "Gravity on particles."),
    CMD(SetFxEmitterBirthRate, FxEmitters, "id:i perSecond:n", '-', &SetFxEmitterBirthRate,
        "Particles born per second."),
    CMD(SetFxEmitterLifeTime, FxEmitters, "id:i life:n variation:n", '-', &SetFxEmitterLifeTime,
        "Life time of particles (seconds) and its variation."),
    CMD(SetFxEmitterExplosion, FxEmitters, "id:i speed:n", '-', &SetFxEmitterExplosion,
        "Speed away from the emitter's centre."),
    CMD(SetFxEmitterWeight, FxEmitters, "id:i weight:n", '-', &SetFxEmitterWeight, "Particle weight."),
    CMD(SetFxEmitterResistance, FxEmitters, "id:i resistance:n", '-', &SetFxEmitterResistance, "Air resistance."),
    CMD(SetFxEmitterVibration, FxEmitters, "id:i speed:n", '-', &SetFxEmitterVibration, "Random jitter."),
    CMD(SetFxEmitterParticleLimit, FxEmitters, "id:i count:i", '-', &SetFxEmitterParticleLimit,
        "Most particles alive at once."),
    CMD(SetFxEmitterBlendMode, FxEmitters, "id:i mode:i", '-', &SetFxEmitterBlendMode,
        "0 alpha, 1 add, 2 subtract."),
    CMD(SetFxEmitterColor, FxEmitters, "id:i colour:c", '-', &SetFxEmitterColor, "Particle colour."),
    CMD(SetFxEmitterUseImageColor, FxEmitters, "id:i", '-', &SetFxEmitterUseImageColor,
        "Particles take the image's own colours."),
    CMD(SetFxEmitterRotation, FxEmitters, "id:i rotation:n", '-', &SetFxEmitterRotation, "Particle rotation."),
    RAISE(SetFxEmitterSizeGradient, FxEmitters, "", VE_CMD_NOT_IMPLEMENTED, "Not implemented."),
    RAISE(SetFxEmitterColorGradient, FxEmitters, "", VE_CMD_NOT_IMPLEMENTED, "Not implemented."),
    RAISE(SetFxEmitterEffect, FxEmitters, "id:i effect:i", VE_CMD_UNAVAILABLE, "Draws the emitter with an effect."),
    CMD(SetFxEmitterEffectFromFile, FxEmitters, "id:i file:s", '-', &SetFxEmitterEffectFromFile,
        "Accepted; emitters draw with the particle shader."),
    NOP(SetFxEmitterDefaultEffect, FxEmitters, "id:i", '-', "Draws the emitter with the particle shader."),
    RAISE(SetFxEmitterEffectTechnique, FxEmitters, "id:i technique:i", VE_CMD_UNAVAILABLE,
        "Chooses the technique of the emitter's effect."),
    RAISE(SetFxEmitterEffectParameters, FxEmitters, "", VE_CMD_NOT_IMPLEMENTED, "Not implemented."),
    CMD(FxResetEmitter, FxEmitters, "id:i", '-', &FxResetEmitter, "Removes every particle."),
    CMD(FxResetEmitterEmittedCount, FxEmitters, "id:i", '-', &FxResetEmitterEmittedCount,
        "Restarts the count of emitted particles."),
    NEW(LoadImage, Images, "file:s id:i", &CVeDraw2D::LoadImage, &opClearImage, 2, "Loads an image file."),
    NEW(MakeImage, Images, "width:i height:i id:i", &CVeDraw2D::MakeImage, &opClearImage, 3, "Makes an image to render into."),
    CMD(RenderToImage, Images, "id:i clear:b", '-', &CVeDraw2D::RenderToImage, "Renders the scene into the image."),
    CMD(SetImageColor, Images, "colour:c", '-', &CVeDraw2D::SetImageColor, "Colour images are pasted with."),
    CMD(SetImageAlpha, Images, "alpha:i", '-', &CVeDraw2D::SetImageAlpha, "Opacity images are pasted with."),
    CMD(PasteImage, Images, "id:i x:i y:i transparent:b", '-', &CVeDraw2D::PasteImage, "Draws an image."),
    CMD(PasteImageStretch, Images, "id:i x:i y:i width:i height:i transparent:b", '-',
        &CVeDraw2D::PasteImageStretch, "Draws an image at another size."),
    CMD(PasteImageWithEffect, Images, "id:i x:i y:i width:i height:i effect:i", '-',
        &CVeDraw2D::PasteImageWithEffect,
        "Draws an image through an effect (no effect exists in this build: always an error)."),
    CMD(ImageExist, Images, "id:i", 'b', &CVeDraw2D::ImageExist, "Whether the ID holds an image."),
    CMD(DeleteImage, Images, "id:i", '-', &CVeDraw2D::DeleteImage, "Deletes an image."),
    CMD(ImageWidth, Images, "id:i", 'n', &CVeDraw2D::ImageWidth, "Width in pixels."),
    CMD(ImageHeight, Images, "id:i", 'n', &CVeDraw2D::ImageHeight, "Height in pixels."),
    CMD(EnableJoystick, Input, "", '-', &EnableJoystick, "Starts reading joystick 0."),
    CMD(DisableJoystick, Input, "", '-', &DisableJoystick, "Stops reading the joystick."),
    CMD(JoystickIsPresent, Input, "", 'b', &JoystickIsPresent, "Whether a joystick is connected."),
    CMD(JoystickUp, Input, "", 'b', &JoystickUp, "Stick or hat held up."),
    CMD(JoystickDown, Input, "", 'b', &JoystickDown, "Stick or hat held down."),
    CMD(JoystickLeft, Input, "", 'b', &JoystickLeft, "Stick or hat held left."),
    CMD(JoystickRight, Input, "", 'b', &JoystickRight, "Stick or hat held right."),
    CMD(JoystickX, Input, "", 'n', &JoystickX, "X axis."),
    CMD(JoystickY, Input, "", 'n', &JoystickY, "Y axis."),
    CMD(JoystickZ, Input, "", 'n', &JoystickZ, "Z axis."),
    CMD(JoystickR, Input, "", 'n', &JoystickR, "R axis."),
    CMD(JoystickU, Input, "", 'n', &JoystickU, "U axis."),
    CMD(JoystickV, Input, "", 'n', &JoystickV, "V axis."),
    CMD(JoystickFireA, Input, "", 'b', &JoystickFireA, "Button A held."),
    CMD(JoystickFireB, Input, "", 'b', &JoystickFireB, "Button B held."),
    CMD(JoystickFireC, Input, "", 'b', &JoystickFireC, "Button C held."),
    CMD(JoystickFireD, Input, "", 'b', &JoystickFireD, "Button D held."),
    CMD(JoystickFireX, Input, "button:i", 'b', &JoystickFireX, "Any button held, by number."),
    CMD(MakeLight, Lights, "id:i", '-', &CVeLights::MakeLight, "Makes a light (an error when the ID is in use)."),
    CMD(SetDirectionalLight, Lights, kIdXYZ, '-', &CVeLights::SetDirectionalLight,
        "Makes the light directional, turned by the angles (degrees)."),
    CMD(SetSpotLight, Lights, "id:i inner:n outer:n", '-', &CVeLights::SetSpotLight,
        "Makes the light a spot with the cone angles (degrees)."),
    CMD(SetPointLight, Lights, kIdXYZ, '-', &CVeLights::SetPointLight, "Makes the light a point at the position."),
    CMD(LightExist, Lights, "id:i", 'b', &CVeLights::LightExist, "Whether the ID holds a light."),
    CMD(LightVisible, Lights, "id:i", 'b', &CVeLights::LightVisible, "Whether the light is shown."),
    NOP(SetLightRotationXYZ, Lights, "id:i", '-', "Accepted; rotations always apply in one order."),
    NOP(SetLightRotationZYX, Lights, "id:i", '-', "Accepted; rotations always apply in one order."),
    CMD(SetLightRange, Lights, "id:i range:n", '-', &CVeLights::SetLightRange, "Reach of the light."),
    CMD(ColorLight, Lights, "id:i colour:c", '-', &CVeLights::ColorLight, "Light colour (0xRRGGBB)."),
    CMD(SetLightRawColor, Lights, "id:i red:n green:n blue:n", '-', &CVeLights::SetLightRawColor,
        "Light colour as three numbers."),
    CMD(SetLightIntensity, Lights, "id:i intensity:n", '-', &CVeLights::SetLightIntensity, "Light intensity."),
    CMD(ShowLight, Lights, "id:i", '-', &CVeLights::ShowLight, "Switches the light on."),
    CMD(HideLight, Lights, "id:i", '-', &CVeLights::HideLight, "Switches the light off."),
    CMD(DeleteLight, Lights, "id:i", '-', &CVeLights::DeleteLight, "Deletes a light."),
    CMD(PositionLight, Lights, kIdXYZ, '-', &CVeLights::PositionLight, "Moves a light."),
    CMD(RotateLight, Lights, kIdXYZ, '-', &CVeLights::RotateLight, "Turns a light (degrees)."),
    CMD(ColorAmbientLight, Lights, "colour:c", '-', &CVeLights::ColorAmbientLight, "Ambient light colour."),
    CMD(ColorBackdrop, Lights, "colour:c", '-', &ColorBackdrop, "Colour the frame is cleared with."),
    CMD(SetLightShadow, Lights, "id:i on:b", '-', &CVeLights::SetLightShadow, "Whether the light casts shadows."),
    CMD(ColorLightShadow, Lights, "id:i colour:c", '-', &CVeLights::ColorLightShadow, "Shadow colour."),
    CMD(SetShadowMapSize, Lights, "id:i size:i", '-', &CVeLights::SetShadowMapSize, "Shadow map size in pixels."),
    CMD(SetShadowMapFuzz, Lights, "id:i fuzz:n", '-', &CVeLights::SetShadowMapFuzz, "Softness of shadow edges."),
    NEW(LoadMusic, Music, "file:s id:i", &LoadMusic, &opClearMusic, 2, "Loads an MP3 file, stopped at its start."),
    CMD(MusicExist, Music, "id:i", 'b', &MusicExist, "Whether the ID holds a music."),
    CMD(DeleteMusic, Music, "id:i", '-', &DeleteMusic, "Stops and deletes a music."),
    CMD(StopMusic, Music, "id:i", '-', &StopMusic, "Stops and rewinds."),
    CMD(PlayMusic, Music, "id:i", '-', &PlayMusic, "Plays (from the start when already playing)."),
    CMD(PauseMusic, Music, "id:i", '-', &PauseMusic, "Pauses where it is."),
    CMD(ResumeMusic, Music, "id:i", '-', &ResumeMusic, "Plays on from where it is."),
    CMD(SetMusicPosition, Music, "id:i milliseconds:i", '-', &SetMusicPosition, "Jumps to a position."),
    CMD(GetMusicPosition, Music, "id:i", 'n', &GetMusicPosition, "Milliseconds heard so far."),
    CMD(SetMusicVolume, Music, "id:i volume:i", '-', &SetMusicVolume, "Volume from 0 to 100."),
    CMD(MusicVolume, Music, "id:i", 'n', &MusicVolume, "Volume from 0 to 100."),
    NEW(InstanceObject, Objects, "id:i source:i", &CVeObjects::InstanceObject, &opClearObject, 1,
        "A new object sharing the source's mesh."),
    NEW(CloneObject, Objects, "id:i source:i", &CVeObjects::CloneObject, &opClearObject, 1, "A new object copying the source."),
    NEW(LoadObject, Objects, "file:s id:i", &CVeObjects::LoadObject, &opClearObject, 2, "Loads a mesh file as an object."),
    CMD(ObjectExist, Objects, "id:i", 'b', &CVeObjects::ObjectExist, "Whether the ID holds an object."),
    CMD(ObjectVisible, Objects, "id:i", 'b', &CVeObjects::ObjectVisible, "Whether the object is shown."),
    RAISE(SetObjectSurfaces, Objects, "", VE_CMD_NOT_IMPLEMENTED, "Not implemented."),
    NOP(SetObjectRotationXYZ, Objects, "id:i", '-', "Accepted; rotations always apply in one order."),
    NOP(SetObjectRotationZYX, Objects, "id:i", '-', "Accepted; rotations always apply in one order."),
    RAISE(GhostObjectOn, Objects, "id:i", VE_CMD_UNAVAILABLE, "Draws the object see-through."),
    RAISE(SetAlphaMappingOn, Objects, "id:i value:n", VE_CMD_UNAVAILABLE, "Sets the object's opacity."),
    CMD(ShowObject, Objects, "id:i", '-', &CVeObjects::ShowObject, "Shows an object."),
    CMD(HideObject, Objects, "id:i", '-', &CVeObjects::HideObject, "Hides an object."),
    CMD(DeleteObject, Objects, "id:i", '-', &CVeObjects::DeleteObject, "Deletes an object."),
    CMD(PositionObject, Objects, kIdXYZ, '-', &CVeObjects::PositionObject, "Moves an object."),
    CMD(RotateObject, Objects, kIdXYZ, '-', &CVeObjects::RotateObject, "Turns an object (degrees)."),
    CMD(ScaleObject, Objects, kIdXYZ, '-', &CVeObjects::ScaleObject, "Scales an object, in percent of its loaded size."),
    CMD(TotalObjectFrames, Objects, "id:i", 'n', &CVeObjects::TotalObjectFrames, "Frames of an animated object."),
    CMD(SetObjectFrame, Objects, "id:i frame:n", '-', &CVeObjects::SetObjectFrame, "Shows one animation frame."),
    CMD(LockObjectOn, Objects, "id:i", '-', &CVeObjects::LockObjectOn, "Makes the object follow the camera."),
    CMD(LockObjectOff, Objects, "id:i", '-', &CVeObjects::LockObjectOff, "Frees the object from the camera."),
    CMD(GetObjectRadius, Objects, "id:i", 'n', &CVeObjects::GetObjectRadius, "Radius of the object's bounds."),
    CMD(SetObjectMorph, Objects, "id:i morphs:I weights:F", '-', &opSetObjectMorph,
        "Weights for morph targets (tables of up to 60 entries, same length)."),
    CMD(GetObjectMorphCount, Objects, "id:i", 'n', &CVeObjects::GetObjectMorphCount, "Morph targets of the object."),
    RAISE(SetObjectSurfaceParamTex, Objects, "object:i surface:i name:s file:s", VE_CMD_NO_PARAMETER,
        "Sets a surface parameter (none exist)."),
    RAISE(SetObjectSurfaceParamTexImg, Objects, "object:i surface:i name:s image:i", VE_CMD_NO_PARAMETER,
        "Sets a surface parameter (none exist)."),
    RAISE(SetObjectSurfaceParamInt, Objects, "object:i surface:i name:s value:i", VE_CMD_NO_PARAMETER,
        "Sets a surface parameter (none exist)."),
    RAISE(SetObjectSurfaceParamFloat, Objects, "object:i surface:i name:s value:n", VE_CMD_NO_PARAMETER,
        "Sets a surface parameter (none exist)."),
    RAISE(SetObjectSurfaceParamFloat3, Objects, "object:i surface:i name:s x:n y:n z:n", VE_CMD_NO_PARAMETER,
        "Sets a surface parameter (none exist)."),
    RAISE(SetObjectSurfaceEffect, Objects, "object:i surface:i effect:i", VE_CMD_UNAVAILABLE,
        "Draws an object's surface with an effect."),
    RAISE(SetObjectSurfaceEffectTechnique, Objects, "object:i surface:i technique:i", VE_CMD_UNAVAILABLE,
        "Chooses the technique of a surface's effect."),
    NOP(UpdateObjectFromSurfaces, Objects, "id:i", '-', "Accepted; surfaces apply at once."),
    PRE(Setup, Engine, "width:i? height:i bits:i windowed:b", '-', &opSetup,
        "Opens the engine window (each argument optional; missing ones take the defaults)."),
    PRE(Term, Engine, "", '-', &opTerm, "Shuts the engine down."),
    PRE(IsSetup, Engine, "", 'b', &IsSetup, "Whether the engine is set up."),
    CMD(Text, Drawing, "x:i y:i values:t", '-', &CVeDraw2D::Text, "Draws the values as text."),
    CMD(SetTextFont, Drawing, "file:s", '-', &CVeDraw2D::SetTextFont, "Font for the next texts (empty: built-in)."),
    CMD(SetTextColor, Drawing, "colour:c", '-', &CVeDraw2D::SetTextColor, "Text colour (0xRRGGBB)."),
    CMD(SetTextAlpha, Drawing, "alpha:i", '-', &CVeDraw2D::SetTextAlpha, "Text opacity (0 to 255)."),
    CMD(TextFont, Drawing, "", 's', &CVeDraw2D::TextFont, "The font file in use (nil: built-in)."),
    CMD(TextColor, Drawing, "", 'n', &CVeDraw2D::TextColor, "The text colour."),
    CMD(TextAlpha, Drawing, "", 'n', &CVeDraw2D::TextAlpha, "The text opacity."),
    CMD(TextWidth, Drawing, "values:t", 'n', &CVeDraw2D::TextWidth, "Width in pixels of the values as text."),
    CMD(TextHeight, Drawing, "values:t", 'n', &CVeDraw2D::TextHeight, "Height in pixels of the values as text."),
    CMD(Timer, Engine, "", 'n', &Timer, "Milliseconds since the first call."),
    CMD(Sleep, Engine, "milliseconds:i", '-', &opSleep, "Waits."),
    PRE(FileRequester, Dialogs, "title:s?", 's', &opFileRequester, "Asks for a file; nil when cancelled."),
    PRE(MessageBox, Dialogs, "values:t", '-', &opMessageBox, "Shows the values in a message box."),
    PRE(ScreenModeDialog, Dialogs, "", 'b', &opScreenModeDialog, "Asks for a screen mode; true when confirmed."),
    PRE(ScreenModeOption, Dialogs, "name:s", 'n', &opScreenModeOption,
        "A field of the confirmed screen mode: width, height, windowed, bpp, vsync, fps, antialias, shaders, "
        "stereo, centered (-1 for other names)."),
    CMD(HideWindow, Window, "", '-', &HideWindow, "Hides the window."),
    CMD(ShowWindow, Window, "", '-', &ShowWindow, "Shows the window."),
    CMD(MaximizeWindow, Window, "", '-', &MaximizeWindow, "Maximises the window."),
    CMD(MinimizeWindow, Window, "", '-', &MinimizeWindow, "Minimises the window."),
    CMD(RestoreWindow, Window, "", '-', &RestoreWindow, "Restores the window's size."),
    CMD(IsWindowActive, Window, "", 'b', &IsWindowActive, "Whether the window has the focus."),
    CMD(WindowMode, Window, "", 'b', &WindowMode, "True when running full screen."),
    CMD(ScreenWidth, Window, "", 'n', &ScreenWidth, "Width of the frame."),
    CMD(ScreenHeight, Window, "", 'n', &ScreenHeight, "Height of the frame."),
    CMD(ScreenDepth, Window, "", 'n', &ScreenDepth, "Bits per pixel."),
    CMD(Sync, Engine, "", '-', &Sync, "Renders and shows one frame."),
    CMD(RenderDummy, Engine, "", '-', &RenderDummy, "Renders the scene once off screen."),
    CMD(EscapeKey, Input, "", 'b', &EscapeKey, "Escape held."),
    CMD(EscapeKeyEverPressed, Input, "", 'b', &EscapeKeyEverPressed, "Escape pressed at any time."),
    CMD(ReturnKey, Input, "", 'b', &ReturnKey, "Return held."),
    CMD(SpaceKey, Input, "", 'b', &SpaceKey, "Space held."),
    CMD(ShiftKey, Input, "", 'b', &ShiftKey, "Shift held."),
    CMD(RightKey, Input, "", 'b', &RightKey, "Right arrow held."),
    CMD(LeftKey, Input, "", 'b', &LeftKey, "Left arrow held."),
    CMD(UpKey, Input, "", 'b', &UpKey, "Up arrow held."),
    CMD(DownKey, Input, "", 'b', &DownKey, "Down arrow held."),
    CMD(MinusKey, Input, "", 'b', &MinusKey, "Main or keypad minus held."),
    CMD(PlusKey, Input, "", 'b', &PlusKey, "Main or keypad plus held."),
    CMD(KeyState, Input, "key:i", 'b', &KeyState, "A key held, by virtual key code."),
    CMD(MouseClick, Input, "", 'n', &MouseClick, "Buttons held: 1 left, 2 right, 3 both, 0 none."),
    CMD(MouseX, Input, "", 'n', &MouseX, "Mouse x in the window."),
    CMD(MouseY, Input, "", 'n', &MouseY, "Mouse y in the window."),
    CMD(MouseZ, Input, "", 'n', &MouseZ, "Accumulated wheel movement."),
    CMD(ShowMouse, Input, "", '-', &ShowMouse, "Shows the cursor."),
    CMD(HideMouse, Input, "", '-', &HideMouse, "Hides the cursor."),
    CMD(Run, Engine, "", 'b', &deviceRun, "Handles window events; false once the window was closed."),
};

// Readers such as veCommandReference loop up to VE_COMMAND_COUNT without seeing the array's real
// size. With too few rows they would read past the end, with too many they would miss the last
// ones. Adding or removing a row therefore means changing the constant too, as well as the number
// in this message.
static_assert(std::size(kCommands) == VE_COMMAND_COUNT, "the script table holds exactly 232 commands");

} // namespace

// Gives a pointer to the first row without a length. The rows have static storage, so the pointer
// stays valid while the program runs and callers may keep it; they must neither free it nor step
// beyond VE_COMMAND_COUNT rows.
const SVeCommand* veCommands() { return kCommands; }
