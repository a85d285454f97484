#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Keys of the compiled-shader cache: a stage's macro set is written as one
// text, hashed to 160 bits and spelled in a 32-symbol alphabet that avoids
// look-alike characters, so that a file name says which variant it holds.

struct SShaderMacro {
    std::string name;
    std::string value;
};

// Sorts by name, then value, byte by byte (a prefix sorts first).
void sortShaderMacros(std::vector<SShaderMacro>& macros);

// "name value~" for every macro in the given order, nothing else.
std::string shaderMacroText(const std::vector<SShaderMacro>& macros);

struct SShaderDigest {
    uint8_t bytes[20];
};

SShaderDigest shaderHash160(const void* data, size_t length, uint32_t seed = 0);

// Encodes any byte string; 20 bytes give 32 characters.
std::string cacheBase32(const uint8_t* bytes, size_t length);

// cacheBase32(shaderHash160(text)).
std::string shaderCacheKey(const std::string& macroText);
