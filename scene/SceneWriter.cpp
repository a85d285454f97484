/*
 * Builds a chunked scene file in memory as one growing byte vector, with numbers stored high byte
 * first. Each chunk is an id, a size field left at zero and then a payload; a stack of open chunks
 * remembers where the size fields are, so a size is filled in when its chunk closes. The typed
 * writers use the same begin and end pair, so they nest in whichever container is open. Problems
 * do not stop the writing: the first message is kept, and finish() then refuses to hand out the
 * bytes.
 */
#include "scene/SceneWriter.h"

#include "scene/SceneChunkIds.h"
#include "scene/SceneFile.h"

#include <cstring>

namespace {
using namespace scenechunk;

std::string idText(uint32_t id)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += char(id >> (24 - 8 * i));
    return s;
}
} // namespace

// The uint8_t casts keep bytes of 0x80 and above from sign-extending over the other letters.
// "SCEN" gives 0x5343454E; on failure *id is left as it was.
bool sceneChunkIdFromText(const std::string& text, uint32_t* id)
{
    if (text.size() != 4)
        return false;
    *id = (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
          (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
    return true;
}

CVeSceneWriter::CVeSceneWriter(bool legacy) : legacy_(legacy)
{
    // Bytes 4 to 7 are the form size, unknown until finish() fills them in.
    const unsigned char header[12] = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'V', 'O', 'R', 'N'};
    bytes_.assign(header, header + 12);
}

void CVeSceneWriter::fail(const std::string& message)
{
    // Keeps the first message, so follow-on failures do not hide the cause.
    if (error_.empty())
        error_ = message;
}

void CVeSceneWriter::put32(uint32_t v)
{
    const unsigned char b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    bytes_.insert(bytes_.end(), b, b + 4);
}

void CVeSceneWriter::putString(const std::string& s)
{
    if (s.find('\0') != std::string::npos)
        fail("a string holds a NUL character");
    if (s.size() > size_t(VE_SCENE_MAX_STRING))
        fail("string \"" + s.substr(0, 40) + "...\" is longer than 255 characters");
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
    // Pads the string and its terminator to an even length: "ab" and "abc" both take 4 bytes.
    if ((s.size() + 1) % 2)
        bytes_.push_back(0);
}

void CVeSceneWriter::begin(uint32_t id)
{
    const bool top = stack_.empty();
    if (top && id == ID_SCEN)
        sawScene_ = true;
    // Top-level chunks keep 4-byte sizes even in a legacy file, SCEN itself included.
    const uint32_t width = (!top && legacy_ && sawScene_) ? 2 : 4;
    put32(id);
    // The position of the size field is kept as an offset, because bytes_ may reallocate as it
    // grows.
    stack_.push_back({bytes_.size(), width, id, top});
    bytes_.insert(bytes_.end(), width, 0);
}

void CVeSceneWriter::end()
{
    if (stack_.empty()) {
        fail("a container is closed that was never opened");
        return;
    }
    const Open o = stack_.back();
    stack_.pop_back();
    const size_t size = bytes_.size() - o.header - o.width;
    unsigned char* p = bytes_.data() + o.header;
    if (o.width == 2) {
        if (size > 0xFFFF)
            fail("chunk " + idText(o.id) + " holds " + std::to_string(size) +
                 " bytes, more than a legacy 2-byte size can say");
        p[0] = uint8_t(size >> 8);
        p[1] = uint8_t(size);
    } else {
        if (size > 0xFFFFFFFFu)
            fail("chunk " + idText(o.id) + " is larger than 4 GiB");
        p[0] = uint8_t(size >> 24);
        p[1] = uint8_t(size >> 16);
        p[2] = uint8_t(size >> 8);
        p[3] = uint8_t(size);
    }
    if (o.topLevel && o.id == ID_SCEN && !checkedScene_) {
        checkedScene_ = true;
        // The reader tells the layouts apart by the first nested size of SCEN.
        const size_t payload = o.header + 4;
        // Skips the nested id and tests the two bytes after it: the whole size in the legacy
        // layout, the upper half of it in the current one. A current first chunk of 65536 bytes
        // (00 01 00 00) would thus read as legacy, and an empty legacy one (00 00) as current. A
        // SCEN under 6 bytes has no such field and counts as current.
        const bool looksLegacy = size >= 6 && (bytes_[payload + 4] != 0 || bytes_[payload + 5] != 0);
        if (looksLegacy != legacy_)
            fail(legacy_ ? "a legacy SCEN must start with a non-empty chunk, or the file reads as current"
                         : "the first chunk in SCEN is 64 KiB or larger, so the file would read as legacy");
    }
}

void CVeSceneWriter::open(uint32_t id) { begin(id); }
void CVeSceneWriter::close() { end(); }

// Adds no padding, so an odd size shifts whatever follows to the other parity.
void CVeSceneWriter::raw(uint32_t id, const unsigned char* data, size_t size)
{
    begin(id);
    if (size)
        bytes_.insert(bytes_.end(), data, data + size);
    end();
}

// Inside an open chunk these bytes count toward its size.
void CVeSceneWriter::appendBytes(const unsigned char* data, size_t size)
{
    if (size)
        bytes_.insert(bytes_.end(), data, data + size);
}

void CVeSceneWriter::string(uint32_t id, const std::string& text)
{
    begin(id);
    putString(text);
    end();
}

void CVeSceneWriter::type(int32_t code)
{
    begin(ID_TYPE);
    put32(uint32_t(code));
    end();
}

// Leaves the chunk open: the caller appends the value that fits the type code, then calls end().
void CVeSceneWriter::prop(uint32_t type, const std::string& name)
{
    begin(ID_PROP);
    put32(type);
    putString(name);
}

void CVeSceneWriter::propInt(const std::string& name, int32_t v)
{
    prop(1, name);
    put32(uint32_t(v));
    end();
}

namespace {
uint32_t bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
} // namespace

void CVeSceneWriter::propFloat(const std::string& name, float v)
{
    prop(2, name);
    put32(bits(v));
    end();
}

void CVeSceneWriter::propString(const std::string& name, const std::string& v)
{
    prop(3, name);
    putString(v);
    end();
}

void CVeSceneWriter::propVec(const std::string& name, float x, float y, float z)
{
    prop(4, name);
    put32(bits(x));
    put32(bits(y));
    put32(bits(z));
    end();
}

void CVeSceneWriter::propInt2(const std::string& name, int32_t a, int32_t b)
{
    prop(5, name);
    put32(uint32_t(a));
    put32(uint32_t(b));
    end();
}

void CVeSceneWriter::propFloat2(const std::string& name, float a, float b)
{
    prop(6, name);
    put32(bits(a));
    put32(bits(b));
    end();
}

void CVeSceneWriter::vrun(int32_t count, float value)
{
    begin(ID_VRUN);
    put32(uint32_t(count));
    put32(bits(value));
    end();
}

void CVeSceneWriter::vdat(const float* values, size_t count)
{
    begin(ID_VDAT);
    put32(uint32_t(count));
    for (size_t k = 0; k < count; ++k)
        put32(bits(values[k]));
    end();
}

bool CVeSceneWriter::finish(std::vector<unsigned char>& out)
{
    // The error sticks: closing the chunk afterwards and calling finish() again still fails.
    if (!stack_.empty())
        fail("chunk " + idText(stack_.back().id) + " is never closed");
    // Leaves out the FORM id and the size field itself, so a file without chunks says 4, for the
    // VORN tag.
    const size_t formSize = bytes_.size() - 8;
    if (formSize > 0xFFFFFFFFu)
        fail("the file is larger than 4 GiB");
    if (!ok())
        return false;
    bytes_[4] = uint8_t(formSize >> 24);
    bytes_[5] = uint8_t(formSize >> 16);
    bytes_[6] = uint8_t(formSize >> 8);
    bytes_[7] = uint8_t(formSize);
    out = bytes_;
    return true;
}
