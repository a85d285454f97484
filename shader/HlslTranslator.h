#pragma once

#include "shader/ShaderHash.h"

#include <string>
#include <vector>

// Turns a D3D9-style HLSL stage into GLSL 1.20 that Irrlicht's OpenGL driver
// can use as it is: vertex inputs read the fixed-function arrays Irrlicht
// fills (a second POSITION, NORMAL, TANGENT or BINORMAL stream, which has
// none, becomes the generic attribute "ve_in_<SEMANTIC><n>"), varyings are named by their semantic so that the two stages link,
// and globals are plain uniforms that can be set by name. Samplers keep the
// texture unit D3D9 would give them, written into the text as
// "// ve-sampler <name> <unit>" lines for the material to bind.

enum class EShaderStage { Vertex, Pixel };

class IShaderIncludeResolver {
public:
    virtual ~IShaderIncludeResolver() = default;
    // The included file's text; false when it cannot be found.
    virtual bool open(const char* name, std::string& data) = 0;
};

// On failure, message holds the compiler's text, each problem written as
// "memory(<line>): error : <text>" ("memory" being the main source).
bool translateHlslToGlsl(EShaderStage stage, const std::string& source, const char* entry,
                         const std::vector<SShaderMacro>& macros, IShaderIncludeResolver* includes,
                         std::string& glsl, std::string& message);

// How many times translateHlslToGlsl ran in this process.
long hlslTranslatorInvocations();

// D3D9 links a pixel stage that reads inputs its vertex stage never writes
// (they read as zero); GLSL does not. Returns the vertex text with each such
// varying declared and set to zero.
std::string glslVertexForPixelInputs(const std::string& vertexGlsl, const std::string& pixelGlsl);

struct SGlslSampler {
    std::string name;
    int unit;
};
// A translated text ends with a mark line; a cut text lacks it.
bool isCompleteGlsl(const std::string& glsl);

// Reads the sampler lines back from a translated text.
std::vector<SGlslSampler> glslSamplers(const std::string& glsl);
