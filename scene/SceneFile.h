#pragma once

// The .vorn container: a big-endian IFF-style chunk file held whole in memory.
// The walk is generic (a visitor sees every chunk) and strict about bounds:
// no chunk may run past its enclosing chunk or past the loaded data, so the
// model built on top can read the image without further checks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t veChunkId(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// Deeper nesting than this is refused: the walk recurses once per level.
constexpr int VE_SCENE_MAX_DEPTH = 64;
// Longest name or string value a scene file may carry.
constexpr int VE_SCENE_MAX_STRING = 255;

struct SVeSceneImage {
    std::vector<unsigned char> bytes;
    std::string path;          // named in every message about this file
    bool legacySizes = false;  // nested chunk sizes are 2 bytes wide
};

// Loads the whole file; nothing (and no message) when it cannot be read.
std::unique_ptr<SVeSceneImage> openSceneFile(const char* path);
// Wraps bytes already in memory; `name` is used in messages.
std::unique_ptr<SVeSceneImage> sceneImageFromMemory(std::vector<unsigned char> bytes,
                                                    const char* name);

// Called once for every chunk below the form, before its children.
using VeChunkVisitor = void (*)(const SVeSceneImage& image, int depth, uint32_t parentId,
                                uint32_t id, uint32_t offset, uint32_t size, void* user);

// 0 when the whole tree was walked; -1 (reported, naming the file) when the
// header is wrong or any chunk is malformed, truncated or out of bounds.
int walkSceneFile(SVeSceneImage& image, VeChunkVisitor visitor, void* user);

// Whether the walk descends into `child` when it is found inside `container`
// (container 0 is the top level).
bool sceneChunkIsKnownContainer(uint32_t container, uint32_t child);

// Property accessors, given the payload of a PROP that the walk accepted.
uint32_t propType(const SVeSceneImage& image, uint32_t offset);
const char* propName(const SVeSceneImage& image, uint32_t offset);
// The i-th 32-bit value word after the padded name; 0 when outside the payload.
int32_t propInt(const SVeSceneImage& image, uint32_t offset, uint32_t size, int word);
float propFloat(const SVeSceneImage& image, uint32_t offset, uint32_t size, int word);
// The string value of a type-3 property; "" for any other type.
const char* propString(const SVeSceneImage& image, uint32_t offset, uint32_t size);

// Value of the channel whose VALS payload is [valsOffset, valsOffset + valsSize)
// at an integer frame; 0 beyond its samples. Walks the runs one by one.
float sampleChannel(const SVeSceneImage& image, uint32_t valsOffset, uint32_t valsSize,
                    int frameIndex);

// Even-padded length of a string of `length` characters with its terminator.
inline uint32_t paddedStringSize(uint32_t length) { return (length + 2) & ~1u; }

inline uint32_t readBe32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint32_t readBe16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | uint32_t(p[1]); }
inline float readBeFloat(const unsigned char* p)
{
    uint32_t u = readBe32(p);
    float f;
    __builtin_memcpy(&f, &u, 4);
    return f;
}
