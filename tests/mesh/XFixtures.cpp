/*
 * Builds DirectX .x meshes, compressed .x files and IFF morph files as in-memory strings, plus
 * byte-exact file helpers. The writer emits every element twice, as indented text and as binary
 * tokens, so one chain of calls yields two forms of the same data. Calls must nest: each open
 * needs its close, and values land in the block currently open. The compressor takes a finished
 * file including its 16-byte header. The morph builder works from the inside out, since a chunk's
 * size precedes its payload.
 */
#include "tests/mesh/XFixtures.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Low byte first whatever the host order: 0x0a becomes the bytes 0a 00.
void XWriter::word(uint16_t w)
{
    binary_.push_back(char(w & 0xFF));
    binary_.push_back(char(w >> 8));
}

void XWriter::dword(uint32_t d)
{
    for (int i = 0; i < 4; ++i)
        binary_.push_back(char((d >> (8 * i)) & 0xFF));
}

// An empty name is left out of both forms, but neither pointer may be null because both are
// dereferenced.
XWriter& XWriter::open(const char* type, const char* name)
{
    text_ += std::string(size_t(depth_), ' ') + type + (*name ? std::string(" ") + name : std::string()) + " {\n";
    for (const char* n : {type, name}) {
        if (!*n)
            continue;
        word(1);
        dword(uint32_t(std::strlen(n)));
        binary_ += n;
    }
    word(0x0a);
    ++depth_;
    return *this;
}

XWriter& XWriter::close()
{
    // Decremented before indenting so the brace lines up with its opening line. Without a matching
    // open, the cast to size_t would turn -1 into a huge length.
    --depth_;
    text_ += std::string(size_t(depth_), ' ') + "}\n";
    word(0x0b);
    return *this;
}

XWriter& XWriter::ints(const std::vector<uint32_t>& values)
{
    text_ += std::string(size_t(depth_), ' ');
    for (uint32_t v : values)
        text_ += std::to_string(v) + ";";
    text_ += "\n";
    word(6);
    dword(uint32_t(values.size()));
    for (uint32_t v : values)
        dword(v);
    return *this;
}

XWriter& XWriter::ints(std::initializer_list<uint32_t> values)
{
    return ints(std::vector<uint32_t>(values));
}

XWriter& XWriter::floats(const std::vector<float>& values)
{
    text_ += std::string(size_t(depth_), ' ');
    char number[32];
    for (float v : values) {
        // Nine significant digits let a float survive the trip through text, so both forms carry
        // the same value.
        std::snprintf(number, sizeof number, "%.9g;", double(v));
        text_ += number;
    }
    text_ += "\n";
    word(7);
    dword(uint32_t(values.size()));
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        dword(bits);
    }
    return *this;
}

XWriter& XWriter::floats(std::initializer_list<float> values)
{
    return floats(std::vector<float>(values));
}

XWriter& XWriter::string(const char* text)
{
    text_ += std::string(size_t(depth_), ' ') + "\"" + text + "\";\n";
    word(2);
    dword(uint32_t(std::strlen(text)));
    binary_ += text;
    // Binary counterpart of the semicolon after the quoted text.
    word(0x14);
    return *this;
}

XWriter& XWriter::reference(const char* name)
{
    // Opens and closes on one line, so depth_ stays unchanged.
    text_ += std::string(size_t(depth_), ' ') + "{ " + name + " }\n";
    word(0x0a);
    word(1);
    dword(uint32_t(std::strlen(name)));
    binary_ += name;
    word(0x0b);
    return *this;
}

static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static XWriter& identity(XWriter& w)
{
    // A pair of pointers cannot become a list of floats, so this picks the vector overload and
    // copies the range of 16.
    return w.open("FrameTransformMatrix").floats({kIdentity, kIdentity + 16}).close();
}

// Eight positions, six quads, one normal per quad listed with its own
// indices: every corner needs its own vertex to be lit right.
XWriter xFaceNormalCube(const float* frameMatrix)
{
    // frameMatrix must point to 16 floats; null selects the identity.
    XWriter w;
    w.open("Frame", "Box");
    if (frameMatrix)
        w.open("FrameTransformMatrix").floats({frameMatrix, frameMatrix + 16}).close();
    else
        identity(w);
    w.open("Mesh", "box").ints({8});
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5 is (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        w.floats({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    w.ints({6});
    // Order must match the normals below: quad 0 uses the corners with z = -1 and normal 0 is (0,
    // 0, -1).
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {1, 3, 7, 5}, {4, 6, 2, 0}, {2, 6, 7, 3}, {4, 0, 1, 5}};
    for (auto& q : quads)
        w.ints({4, q[0], q[1], q[2], q[3]});
    w.open("MeshNormals").ints({6}).floats({0, 0, -1, 0, 0, 1, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0}).ints({6});
    for (uint32_t f = 0; f < 6; ++f)
        w.ints({4, f, f, f, f});
    w.close();
    // One material and a single face index, 0, although the mesh has six faces.
    w.open("MeshMaterialList").ints({1, 1, 0});
    w.open("Material").floats({0.9f, 0.6f, 0.3f, 1, 8, 1, 1, 1, 0, 0, 0}).close();
    w.close().close().close();
    return w;
}

// A bone under a root frame that moves two of three vertices, and an
// animation set with every key type.
XWriter xSkinnedStrip(bool rigidFlag)
{
    XWriter w;
    w.open("AnimTicksPerSecond").ints({30}).close();
    w.open("Frame", "Root");
    identity(w);
    w.open("Frame", "Bone").open("FrameTransformMatrix").floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1});
    // Closes only the matrix; Bone stays open so that the optional flag becomes its child.
    w.close();
    if (rigidFlag)
        w.open("Mesh", "flag").ints({3}).floats({0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.25f}).ints({1, 3, 0, 1, 2}).close();
    w.close(); // the strip sits in the root frame
    w.open("Mesh", "strip").ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 2, 1});
    w.open("XSkinMeshHeader").ints({1, 1, 1}).close();
    // Vertex 1 gets weight 1, vertex 2 gets 0.5 and vertex 0 none. The matrix that follows moves
    // by -2 in y, undoing the bone's rest offset of +2.
    w.open("SkinWeights").string("Bone").ints({2, 1, 2}).floats({1, 0.5f});
    w.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1}).close();
    w.close().close();
    w.open("AnimationSet", "Wave").open("Animation").reference("Bone");
    // A key block starts with type and key count, then gives time, value count and values per key.
    // Type 0 is rotation, 1 scale, 2 position and 4 a whole matrix.
    w.open("AnimationKey").ints({0, 2}).ints({0, 4}).floats({1, 0, 0, 0}).ints({20, 4}).floats({1, 0, 0, 0}).close();
    w.open("AnimationKey").ints({1, 1}).ints({0, 3}).floats({1, 1, 1}).close();
    // Starts at the rest offset y = 2 and reaches 3 at tick 20, two thirds of a second at 30 ticks
    // per second.
    w.open("AnimationKey").ints({2, 2}).ints({0, 3}).floats({0, 2, 0}).ints({20, 3}).floats({0, 3, 0}).close();
    w.close();
    w.open("Animation").reference("Root");
    w.open("AnimationKey").ints({4, 1}).ints({5, 16}).floats({kIdentity, kIdentity + 16}).close();
    w.close().close();
    return w;
}

std::string xCompress(const std::string& file)
{
    if (file.size() < 16)
        throw std::runtime_error("not a .x file");
    std::string out = file.substr(0, 16);
    out.replace(8, 4, file.compare(8, 4, "bin ") == 0 ? "bzip" : "tzip");
    const std::string body = file.substr(16);
    // Uncompressed size, counting the 16 header bytes.
    const uint32_t total = uint32_t(file.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(char((total >> (8 * i)) & 0xFF));
    z_stream zs{};
    // Negative window bits give raw deflate without the zlib header and checksum.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Larger than 32768 input bytes can become even when incompressible, so one deflate call
    // finishes each block.
    std::vector<unsigned char> packed(70000);
    // Each block is a complete deflate stream: a body of 40000 bytes splits into 32768 and 7232.
    for (size_t at = 0; at < body.size(); at += 32768) {
        const size_t n = std::min<size_t>(32768, body.size() - at);
        deflateReset(&zs);
        // The reset drops the history, so the preceding block is supplied again as dictionary and
        // matches can reach back into it. Decoding therefore needs the blocks in order.
        if (at > 0)
            deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(body.data() + at - 32768), 32768);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
        zs.avail_in = uInt(n);
        zs.next_out = packed.data();
        zs.avail_out = uInt(packed.size());
        deflate(&zs, Z_FINISH);
        const size_t size = packed.size() - zs.avail_out + 2; // with "CK"
        // Both sizes fit 16 bits; the second includes the two signature bytes.
        for (uint32_t v : {uint32_t(n), uint32_t(size)}) {
            out.push_back(char(v & 0xFF));
            out.push_back(char(v >> 8));
        }
        out += "CK";
        out.append(reinterpret_cast<const char*>(packed.data()), size - 2);
    }
    deflateEnd(&zs);
    return out;
}

namespace {
// High byte first, the order IFF uses, unlike the little-endian .x data above.
void be32(std::string& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}
// The size excludes the 8 bytes of id and length. No padding is added, so an even length is up to
// the caller.
void chunk(std::string& out, const char* id, const std::string& payload)
{
    out += std::string(id, 4);
    be32(out, uint32_t(payload.size()));
    out += payload;
}
} // namespace

std::string xMorphFile(uint32_t maxPoints, const std::vector<XMorphTarget>& targets)
{
    std::string form = "XMOR";
    be32(form, uint32_t(targets.size()));
    be32(form, maxPoints);
    for (const XMorphTarget& t : targets) {
        // Terminator, then a pad byte if the length is odd: "Ab" takes 4 bytes, and so does "Abc".
        // The pad counts towards the chunk size.
        std::string name = t.name + '\0';
        if (name.size() % 2)
            name += '\0';
        std::string map;
        // Only the index count is stored; all positions follow the indices, then all normals, with
        // no counts of their own.
        be32(map, uint32_t(t.indices.size()));
        for (uint32_t i : t.indices)
            be32(map, i);
        for (const std::vector<float>* values : {&t.positions, &t.normals})
            for (float f : *values) {
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                be32(map, bits);
            }
        std::string vmor;
        chunk(vmor, "NAME", name);
        chunk(vmor, "MMAP", map);
        // Raw bytes placed after the map but still inside the target's chunk, so its size covers
        // them.
        vmor += t.trailing;
        chunk(form, "VMOR", vmor);
    }
    std::string file;
    chunk(file, "FORM", form);
    return file;
}

std::string readBytes(const std::string& path)
{
    // Binary mode prevents newline translation. A file that cannot be opened yields an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // Replaces existing content; the temporary stream closes at the end of the statement, so the
    // file can be read back on return.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
