#pragma once

#include "shader/ShaderProgram.h"

#include <string>
#include <vector>

// Blanks every "//VORN_PP:" prefix whose condition holds for the switches.
// False on a malformed prefix, with the problem in lastShaderError().
bool processShaderSwitches(std::string& text, const std::vector<std::string>& switches);

// Which program the constants of a parsed file feed.
enum class EShaderParseStage { Hlsl, AssemblerVertex, AssemblerPixel };

// Reads the annotation block of one file's text into the annotation. Never
// fails: bad lines are recorded in lastShaderError() and dropped.
void parseShaderAnnotation(const std::string& text, SShaderAnnotation& annotation, EShaderParseStage stage,
                           const char* shaderPath);

// Keyword tables, exposed for messages and the effect reader.
int shaderTypeFromWord(const char* word); // 0 when not a type
const char* shaderTypeWord(int type);
int shaderTypeComponents(int type);
int shaderBaseMaterialFromWord(const char* word);
int shaderRenderModeFromWord(const char* word);
