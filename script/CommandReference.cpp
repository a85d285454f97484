#include "script/ScriptCommand.h"

#include <cstring>

namespace {

struct FamilyText {
    const char* title;
    const char* intro;
};

const FamilyText kFamilies[] = {
    {"Engine and frame",
     "A script sets the engine up itself, runs its own frame loop and may shut the engine down; "
     "the host shuts it down in any case when the script ends."},
    {"Window", "The engine window; each does nothing while there is no window."},
    {"Keyboard, mouse and joystick", "Polled input, read from the events of the last `Run`."},
    {"Dialogs and messages", "These work without `Setup`."},
    {"Files and paths", "Paths go through the file layer, so they can name files inside a packed demo."},
    {"Colours and 2D drawing",
     "Draws are queued and drawn over the next `Sync`; a frame holds at most 1024 of them."},
    {"Images", "Numbered images: loaded from files or made as render targets."},
    {"Camera", "The engine camera and the world it collides with."},
    {"Camera effects", "Post-processing shaders applied to the frame."},
    {"Effects", "Shader effects for surfaces and emitters."},
    {"Lights", "Numbered lights; light 0 is made by `Setup` as a directional light."},
    {"Music", "Numbered MP3 musics (IDs 0 to 49)."},
    {"Objects", "Numbered meshes in the scene."},
    {"FX emitters", "Numbered particle emitters."},
};
static_assert(sizeof(kFamilies) / sizeof(kFamilies[0]) == size_t(VeFamily::Count));

const char* kindName(char kind)
{
    switch (kind) {
    case 'i': return "integer";
    case 'n': return "number";
    case 's': return "string";
    case 'c': return "colour";
    case 'b': return "boolean";
    case 't': return "values...";
    case 'N': return "numbers...";
    case 'I': return "table of integers";
    case 'F': return "table of numbers";
    default: return "?";
    }
}

const char* resultName(char result)
{
    switch (result) {
    case 'b': return "boolean";
    case 'n': return "number";
    case 's': return "string";
    default: return "";
    }
}

// "name:kind name:kind?" as "name (kind), [name (kind)]".
std::string signature(const char* args)
{
    std::string out;
    bool optional = false;
    for (const char* p = args; *p;) {
        const char* colon = std::strchr(p, ':');
        if (!colon)
            break;
        if (colon[2] == '?')
            optional = true;
        if (!out.empty())
            out += ", ";
        std::string word(p, colon);
        word += " (";
        word += kindName(colon[1]);
        word += ")";
        out += optional ? "[" + word + "]" : word;
        p = colon + 2;
        while (*p && *p != ' ')
            ++p;
        while (*p == ' ')
            ++p;
    }
    return out;
}

} // namespace

const char* veFamilyTitle(VeFamily family) { return kFamilies[int(family)].title; }
const char* veFamilyIntro(VeFamily family) { return kFamilies[int(family)].intro; }

std::string veCommandReference()
{
    std::string out =
        "# Script commands\n\n"
        "<!-- Generated from the script command table by the build (ve_command_reference); do not edit. -->\n\n"
        "Scripts reach the engine through the global table `ve` (`ve.Setup()`, `ve.Sync()`, ...). "
        "Every command except those under *Dialogs and messages* and `Setup`, `Term`, `IsSetup` "
        "needs the engine set up first. Arguments are checked by kind:\n\n"
        "- integer: a number (or a string holding one), cut to a whole number;\n"
        "- number: a finite number;\n"
        "- string: a string or a number, at most 4095 bytes;\n"
        "- colour: a number, 0xRRGGBB or 0xAARRGGBB;\n"
        "- boolean: `true` or `false` only.\n\n"
        "A wrong argument, an unknown ID or an engine failure raises a script error that `pcall` can catch.\n";
    for (int f = 0; f < int(VeFamily::Count); ++f) {
        out += "\n## ";
        out += kFamilies[f].title;
        out += "\n\n";
        out += kFamilies[f].intro;
        out += "\n\n| command | arguments | result | what it does |\n|---|---|---|---|\n";
        const SVeCommand* rows = veCommands();
        for (int r = 0; r < VE_COMMAND_COUNT; ++r) {
            const SVeCommand& c = rows[r];
            if (int(c.family) != f)
                continue;
            out += "| `";
            out += c.name;
            out += "` | ";
            out += signature(c.args);
            out += " | ";
            out += resultName(c.result);
            out += " | ";
            out += c.summary;
            if (c.flags & VE_CMD_UNAVAILABLE)
                out += " *Not available in this build.*";
            out += " |\n";
        }
    }
    return out;
}
