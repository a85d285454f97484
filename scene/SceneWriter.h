#pragma once

// Writes .vorn bytes chunk by chunk, in the current or the legacy layout
// (2-byte sizes for chunks nested in top-level chunks from SCEN on). The
// scene tool and the tests build their files with it.

#include <cstdint>
#include <string>
#include <vector>

class CVeSceneWriter {
public:
    explicit CVeSceneWriter(bool legacy = false);

    // Containers: every open() needs its close().
    void open(uint32_t id);
    void close();

    void raw(uint32_t id, const unsigned char* data, size_t size);
    void string(uint32_t id, const std::string& text);  // NAME, FNAM
    void type(int32_t code);                            // TYPE
    void propInt(const std::string& name, int32_t v);
    void propFloat(const std::string& name, float v);
    void propString(const std::string& name, const std::string& v);
    void propVec(const std::string& name, float x, float y, float z);
    void propInt2(const std::string& name, int32_t a, int32_t b);
    void propFloat2(const std::string& name, float a, float b);
    void vrun(int32_t count, float value);
    void vdat(const float* values, size_t count);
    void vdat(const std::vector<float>& values) { vdat(values.data(), values.size()); }

    // Bytes after the header, appended as they are (tests of odd files).
    void appendBytes(const unsigned char* data, size_t size);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The finished file; false (with error()) on any problem.
    bool finish(std::vector<unsigned char>& out);

private:
    struct Open {
        size_t header;
        uint32_t width;
        uint32_t id;
        bool topLevel;
    };
    void begin(uint32_t id);
    void end();
    void put32(uint32_t v);
    void putString(const std::string& s);
    void prop(uint32_t type, const std::string& name);
    void fail(const std::string& message);

    bool legacy_;
    bool sawScene_ = false;
    bool checkedScene_ = false;
    std::vector<unsigned char> bytes_;
    std::vector<Open> stack_;
    std::string error_;
};

// "SCEN" -> its id; false when the text is not four bytes.
bool sceneChunkIdFromText(const std::string& text, uint32_t* id);
