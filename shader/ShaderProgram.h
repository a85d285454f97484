#pragma once

#include <string>
#include <vector>

// One annotated shader: what its comment block says about entries, blending,
// render pass, textures and constants, plus the switch macros it is built
// with. Filled by loadShaderProgram, turned into a material type by
// addShaderMaterialFromFiles.

constexpr int VE_SHADER_MAX_TEXTURES = 10;
constexpr int VE_SHADER_MAX_CONSTANTS = 40;
constexpr int VE_SHADER_MAX_TECHNIQUES = 10;

enum EVeShaderType {
    VE_SHADER_TYPE_NONE = 0,
    VE_SHADER_TYPE_INT = 1,
    VE_SHADER_TYPE_FLOAT = 2,
    VE_SHADER_TYPE_FLOAT2 = 3,
    VE_SHADER_TYPE_FLOAT3 = 4,
    VE_SHADER_TYPE_FLOAT4 = 5,
    VE_SHADER_TYPE_FLOAT4X4 = 6,
    VE_SHADER_TYPE_FLOATN = 7,
    VE_SHADER_TYPE_FLOATNREF = 8,
};

// Texture flags.
constexpr int VE_TEXTURE_CUBE = 1;
constexpr int VE_TEXTURE_PRESET = 2;
constexpr int VE_TEXTURE_REPEAT = 4;
constexpr int VE_TEXTURE_NOMIPMAP = 8;
constexpr int VE_TEXTURE_FILTERPOINT = 16;
constexpr int VE_TEXTURE_R32F = 32;

// Constant flags.
constexpr int VE_CONSTANT_PIXEL = 1;
constexpr int VE_CONSTANT_VERTEX = 2;
constexpr int VE_CONSTANT_BOTH = 4;
constexpr int VE_CONSTANT_COLOR = 8;
constexpr int VE_CONSTANT_PERCENT = 16;

// Semantic numbers at and above this one name a surface slot.
constexpr int VE_SEMANTIC_SURFACE_BASE = 65536;

struct SShaderTextureSlot {
    int used = 0;
    int flags = 0;
    char name[128] = {};
};

struct SShaderConstant {
    char name[80] = {};
    int type = 0;
    int isSemantic = 0;
    // Literal values; the semantic number in word 0 for semantics; the
    // caller's float pointer for floatNRef (see refValues).
    float value[16] = {};
    const float* refValues = nullptr;
    int count = 0;
    int inVertex = 0;
    int inPixel = 0;
    int registerKind = 0;
    int registerIndex = 0;
    int flags = 0;

    int semantic() const { return static_cast<int>(value[0]); }
};

struct SShaderAnnotation {
    char vertexFilePath[512] = {};
    char pixelFilePath[512] = {};
    char title[80] = {};
    char subject[80] = {};
    char comments[128] = {};
    std::string vertexSource;
    std::string pixelSource;
    char vertexEntry[80] = "vertexMain";
    char pixelEntry[80] = "pixelMain";
    int assembler = 0;
    int needsTangents = 0;
    int hasPresetTextures = 0;
    char renderTarget[40] = {};
    int baseMaterial = 0;
    int renderMode = 0;
    int techniqueCount = 0;
    int techniques[VE_SHADER_MAX_TECHNIQUES] = {};
    SShaderTextureSlot textures[VE_SHADER_MAX_TEXTURES];
    int constantCount = 0;
    SShaderConstant constants[VE_SHADER_MAX_CONSTANTS];
};

struct SShaderProgram {
    int kind = 1; // 1 HLSL source, 0 assembler pair
    SShaderAnnotation* annotation = nullptr;
    float time = 0.0f;
    int materialType = -1;
    std::string vertexPath;
    std::string pixelPath;
    std::vector<std::string> compileMacros;

    SShaderProgram() = default;
    ~SShaderProgram();
    SShaderProgram(const SShaderProgram&) = delete;
    SShaderProgram& operator=(const SShaderProgram&) = delete;

    const char* vertexEntry() const;
    const char* pixelEntry() const;
    int baseMaterial() const;
    int renderMode() const;
    const char* renderTargetName() const;
    int needsTangents() const;
    int hasPresetTextures() const;
    int techniqueCount() const;
    int technique(int i) const;
    const SShaderTextureSlot* textureSlot(int i) const;
    int constantCount() const;
    SShaderConstant* constant(int i);
    const SShaderConstant* constant(int i) const;
    // Index of the first constant named so (any case) after replacing its
    // first value, or -1.
    int setConstantValue(const char* name, float value);
    // A float3 constant takes all three values, any other the first one.
    int setParameterValues(const char* name, const float* values, int count);
};

// Loads a shader (".hlsl"/".fx" in the path) or an assembler pair
// (".vsh"/".psh" beside the path) with the given switches; nullptr on failure,
// reported. The caller deletes the result.
SShaderProgram* loadShaderProgram(const char* path, const std::vector<std::string>& switches);

// Whole file as text; false when it cannot be read.
bool loadShaderFileContent(const char* path, std::string& out);

// Text of the last problem recorded by the loader or the block parser.
const char* lastShaderError();
void setLastShaderError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// How much the loader prints to standard output: 0 nothing, 1 each load, 2
// each block line.
void setShaderVerbosity(int level);
int shaderVerbosity();
