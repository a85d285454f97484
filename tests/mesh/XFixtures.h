#pragma once

// Small .x files for tests, written in text and binary form from the same
// calls, and an MSZIP compressor for either.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class XWriter {
public:
    // "Type name {"; an empty name writes none.
    XWriter& open(const char* type, const char* name = "");
    XWriter& close();
    XWriter& ints(std::initializer_list<uint32_t> values);
    XWriter& ints(const std::vector<uint32_t>& values);
    XWriter& floats(std::initializer_list<float> values);
    XWriter& floats(const std::vector<float>& values);
    XWriter& string(const char* text);
    // "{ name }"
    XWriter& reference(const char* name);

    // Whole files with their headers.
    std::string text() const { return "xof 0303txt 0032\n" + text_; }
    std::string binary() const { return std::string("xof 0303bin 0032", 16) + binary_; }

private:
    void word(uint16_t w);
    void dword(uint32_t d);

    std::string text_;
    std::string binary_;
    int depth_ = 0;
};

// Eight positions, six quads, one normal per quad listed with its own
// indices: every corner needs its own vertex to be lit right. The frame
// holding it has the given matrix (16 floats, .x order), else the identity.
XWriter xFaceNormalCube(const float* frameMatrix = nullptr);
// A bone under a root frame moving two of three vertices (vertex 1 fully,
// vertex 2 by half), with a key of every type (frames 0 to 20; the bone
// rises from y 2 to 3). With `rigidFlag`, a mesh without skin sits in the
// bone's frame and must move with it.
XWriter xSkinnedStrip(bool rigidFlag = false);

// The same file MSZIP-compressed ("txt " becomes "tzip", "bin " "bzip"),
// in blocks of at most 32 KiB that each use the previous one as dictionary.
std::string xCompress(const std::string& file);

// One morph target of a .xmorph file.
struct XMorphTarget {
    std::string name;
    std::vector<uint32_t> indices;
    std::vector<float> positions; // 3 per index
    std::vector<float> normals;   // 3 per index
    std::string trailing;         // bytes after the MMAP, inside the VMOR
};
std::string xMorphFile(uint32_t maxPoints, const std::vector<XMorphTarget>& targets);

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
