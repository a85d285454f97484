#include "mesh/XFileCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Templates whose body starts with an element count.
const char* const kCountedTemplates[] = {
    "Mesh", "MeshNormals", "MeshTextureCoords", "MeshVertexColors", "MeshFaceWraps",
    "MeshMaterialList", "FVFData", "DeclData", "VertexDuplicationIndices",
};

bool isCounted(const std::string& word)
{
    for (const char* t : kCountedTemplates)
        if (word == t)
            return true;
    return false;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Skips blanks and comments ('#' and '//' to the end of the line).
size_t skipSpace(const char* d, size_t n, size_t i)
{
    while (i < n) {
        if (std::isspace(static_cast<unsigned char>(d[i]))) {
            ++i;
        } else if (d[i] == '#' || (d[i] == '/' && i + 1 < n && d[i + 1] == '/')) {
            while (i < n && d[i] != '\n')
                ++i;
        } else {
            break;
        }
    }
    return i;
}


// Reads the numbers of a text body one after the other: blanks, commas,
// semicolons and comments separate them.
struct NumberReader {
    const char* d;
    size_t n;
    size_t i;

    void skip()
    {
        i = skipSpace(d, n, i);
        while (i < n && (d[i] == ',' || d[i] == ';')) {
            ++i;
            i = skipSpace(d, n, i);
        }
    }
    bool atNumber()
    {
        skip();
        return i < n && (std::isdigit(static_cast<unsigned char>(d[i])) || d[i] == '-' || d[i] == '+' || d[i] == '.');
    }
    bool number(double& v)
    {
        if (!atNumber())
            return false;
        char text[64];
        size_t len = 0;
        while (i < n && len < sizeof text - 1 &&
               (std::isdigit(static_cast<unsigned char>(d[i])) || (d[i] != 0 && std::strchr("+-.eE", d[i]))))
            text[len++] = d[i++];
        text[len] = 0;
        char* end = nullptr;
        v = std::strtod(text, &end);
        return end && *end == 0;
    }
    // Counts and indices are plain decimal integers ("4." or "4e0" are not).
    bool count(long long& v, long long limit)
    {
        if (!atNumber())
            return false;
        const size_t start = i;
        double x;
        if (!number(x))
            return false;
        for (size_t k = start; k < i; ++k)
            if (!std::isdigit(static_cast<unsigned char>(d[k])))
                return false;
        if (x > double(limit))
            return false;
        v = (long long)x;
        return true;
    }
};

// The body of a Mesh or MeshNormals: `count` vectors, then faces whose
// indices must name them. Returns the vector count, or -1 with a problem.
// The numbers of one object of the binary form, in file order.
struct ListReader {
    const std::vector<double>& values;
    size_t n; // counts above this are implausible
    size_t i = 0;

    bool atNumber() const { return i < values.size(); }
    bool number(double& v)
    {
        if (i >= values.size())
            return false;
        v = values[i++];
        return true;
    }
    bool count(long long& v, long long limit)
    {
        double x;
        if (!number(x) || x < 0 || x != double((long long)x) || x > double(limit))
            return false;
        v = (long long)x;
        return true;
    }
};

template <typename Reader>
long long vectorsAndFaces(Reader& r, const std::string& what, std::string& problem)
{
    long long vectors = 0, faces = 0;
    double x;
    if (!r.count(vectors, (long long)(r.n)))
        return problem = what + ": no element count", -1;
    for (long long v = 0; v < vectors * 3; ++v)
        if (!r.number(x))
            return problem = what + ": fewer values than its " + std::to_string(vectors) + " vectors need", -1;
    if (!r.count(faces, (long long)(r.n)))
        return problem = what + ": no face count after its vectors (wrong vector count?)", -1;
    for (long long f = 0; f < faces; ++f) {
        long long corners = 0;
        if (!r.count(corners, 64) || corners < 3)
            return problem = what + ": face " + std::to_string(f) + " is damaged", -1;
        for (long long c = 0; c < corners; ++c) {
            long long index = 0;
            if (!r.count(index, vectors - 1))
                return problem = what + ": face " + std::to_string(f) + " names a vector that does not exist", -1;
        }
    }
    if (r.atNumber())
        return problem = what + ": more values than its counts say", -1;
    return vectors;
}

// nMaterials, nFaceIndexes, then that many material numbers; `highest` gets
// the largest material number a face uses.
template <typename Reader>
bool materialListSound(Reader& r, std::string& problem, long long& highest)
{
    long long materials = 0, indices = 0, index = 0;
    highest = -1;
    r.count(materials, 1 << 16);
    if (!r.count(indices, (long long)r.n)) {
        problem = "MeshMaterialList: no face count";
        return false;
    }
    for (long long f = 0; f < indices; ++f) {
        if (!r.count(index, materials - 1)) {
            problem = "MeshMaterialList: face " + std::to_string(f) + " names a material that does not exist";
            return false;
        }
        if (index > highest)
            highest = index;
    }
    if (r.atNumber()) {
        problem = "MeshMaterialList: more values than its counts say";
        return false;
    }
    return true;
}

// Splits text the way Irrlicht's .x loader does: braces, semicolons and
// commas stand alone, anything else runs to the next blank or one of them.
// Quotes mean nothing to it, so they mean nothing here.
struct LoaderTokens {
    const char* d;
    size_t n;
    size_t i;

    static bool delimiter(char c) { return c == '{' || c == '}' || c == ';' || c == ','; }
    std::string next()
    {
        i = skipSpace(d, n, i);
        if (i >= n)
            return {};
        if (delimiter(d[i]))
            return std::string(1, d[i++]);
        const size_t start = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(d[i])) && !delimiter(d[i]))
            ++i;
        return std::string(d + start, i - start);
    }
    std::string peek()
    {
        const size_t keep = i;
        std::string t = next();
        i = keep;
        return t;
    }
    // Past the object whose opening brace has just been read.
    bool skipObject()
    {
        for (int depth = 1; depth > 0;) {
            const std::string t = next();
            if (t.empty())
                return false;
            depth += t == "{" ? 1 : t == "}" ? -1 : 0;
        }
        return true;
    }
};

bool isNumberToken(const std::string& t)
{
    return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '+' || t[0] == '.');
}

bool isTextureName(std::string word)
{
    for (char& c : word)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return word == "texturefilename" || word == "normalmapfilename";
}

// The loader reads a texture name as a quoted string with its semicolon
// straight after and then the closing brace; anything else leaves it inside
// the Material, where it skips whatever follows as an unknown object.
bool textureNameSound(LoaderTokens& t, std::string& problem)
{
    size_t i = skipSpace(t.d, t.n, t.i);
    bool ok = i < t.n && t.d[i] == '"';
    if (ok) {
        ++i;
        while (i < t.n && t.d[i] != '"')
            ++i;
        ok = i + 1 < t.n && t.d[i + 1] == ';';
    }
    if (ok) {
        LoaderTokens after{t.d, t.n, i + 2};
        ok = after.next() == "}";
    }
    if (!ok)
        problem = "TextureFilename: not a quoted name with its ';' and closing brace";
    return ok;
}

// An object's name runs, for the loader, to the next blank or delimiter
// whatever bytes it holds.
size_t skipObjectName(const char* d, size_t n, size_t i)
{
    while (i < n && !std::isspace(static_cast<unsigned char>(d[i])) && !LoaderTokens::delimiter(d[i]))
        ++i;
    return i;
}

// Irrlicht gives a mesh one buffer per material it finds in the material
// list and files each face under the buffer its material number names,
// without checking that the buffer exists. Only objects named exactly
// "Material" and references "{ name }" count; anything else in the list is
// skipped whole, and a stray word inside a Material makes the loader skip
// from there to the next object's end, swallowing the materials after it.
// So the list's children are walked as the loader walks them and the faces
// may use no more materials than that finds (one stands in for none).
bool materialObjectsSound(const char* d, size_t n, size_t at, long long highest, std::string& problem)
{
    LoaderTokens t{d, n, at};
    long long found = 0;
    for (;;) {
        const std::string token = t.next();
        if (token.empty() || token == "}")
            break;
        if (token == ";")
            continue;
        if (token == "{") { // a reference to a material declared earlier
            if (!t.skipObject())
                break;
            ++found;
            continue;
        }
        // an object: optional name, then its body
        std::string head = t.next();
        if (head != "{")
            head = t.next();
        if (head != "{") {
            problem = "MeshMaterialList: '" + token + "' is not followed by an object body";
            return false;
        }
        if (token != "Material") {
            if (!t.skipObject())
                break;
            continue;
        }
        // Inside a Material: its eleven colour numbers (the loader reads
        // exactly that many, from wherever it finds them), then only
        // `Word [name] { ... }` objects.
        int colours = 0;
        for (bool inColours = true;;) {
            const std::string inner = t.next();
            if (inColours && (inner.empty() || !isNumberToken(inner)) && inner != ";" && inner != ",") {
                if (colours != 11) {
                    problem = "Material: " + std::to_string(colours) + " colour values instead of 11";
                    return false;
                }
                inColours = false;
            }
            if (inner.empty() || inner == "}")
                break;
            if (inner == ";" || (inColours && inner == ","))
                continue;
            if (inColours) {
                if (inner.find_first_not_of("0123456789+-.eE") != std::string::npos) {
                    problem = "Material: '" + inner + "' is not a number";
                    return false;
                }
                ++colours;
                continue;
            }
            std::string open = inner == "{" ? inner : t.next();
            if (open != "{" && !open.empty() && open != "}" && t.peek() == "{")
                open = t.next();
            if (open != "{") {
                problem = "Material: '" + inner + "' is not an object";
                return false;
            }
            if (isTextureName(inner) && !textureNameSound(t, problem))
                return false;
            if (!t.skipObject())
                break;
        }
        ++found;
    }
    if (highest >= std::max(found, 1LL)) {
        problem = "MeshMaterialList: faces use material " + std::to_string(highest) + " but only " +
                  std::to_string(found) + " materials are there";
        return false;
    }
    return true;
}

// A frame's matrix is sixteen numbers; DeclData is nElements, four words per
// element, nDWords and that many words.
template <typename Reader>
bool fixedListsSound(Reader& r, const std::string& what, std::string& problem)
{
    double x;
    if (what == "FrameTransformMatrix") {
        for (int k = 0; k < 16; ++k)
            if (!r.number(x)) {
                problem = "FrameTransformMatrix: fewer than 16 values";
                return false;
            }
    } else {
        long long elements = 0, words = 0, value = 0;
        if (!r.count(elements, 64)) {
            problem = "DeclData: no element count";
            return false;
        }
        for (long long k = 0; k < elements * 4; ++k)
            if (!r.count(value, 0xFFFF)) {
                problem = "DeclData: element " + std::to_string(k / 4) + " is damaged";
                return false;
            }
        if (!r.count(words, (long long)r.n)) {
            problem = "DeclData: no word count";
            return false;
        }
        for (long long k = 0; k < words; ++k)
            if (!r.count(value, 0xFFFFFFFFLL)) {
                problem = "DeclData: fewer words than its count says";
                return false;
            }
    }
    if (r.atNumber()) {
        problem = what + ": more values than it holds";
        return false;
    }
    return true;
}

// Braces must pair up: a file cut short leaves objects open, and the loader
// does not survive reading one.
bool textBracesBalanced(const char* d, size_t n, std::string& problem)
{
    long depth = 0;
    for (size_t i = 16; i < n; ++i) {
        const char c = d[i];
        if (c == '#' || (c == '/' && i + 1 < n && d[i + 1] == '/')) {
            while (i < n && d[i] != '\n')
                ++i;
        } else if (c == '"') {
            ++i;
            while (i < n && d[i] != '"')
                ++i;
            if (i >= n) {
                problem = "a string is not closed";
                return false;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0) {
                problem = "a closing brace without its opening one";
                return false;
            }
        }
    }
    if (depth != 0) {
        problem = "the file ends inside an object (cut short?)";
        return false;
    }
    return true;
}

uint32_t le(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// Walks the tokens of the binary form: every token must lie inside the file
// and braces must pair up.
struct BinaryToken {
    uint32_t type;
    std::string name;           // names
    std::vector<double> values; // integers and lists
};

// The objects the loader trusts, checked as in the text form.
bool binaryObjectsSound(const std::vector<BinaryToken>& tokens, std::string& problem)
{
    long long meshVertices = -1;
    for (size_t t = 0; t < tokens.size(); ++t) {
        const BinaryToken& token = tokens[t];
        const bool fixed = token.name == "FrameTransformMatrix" || token.name == "DeclData";
        if (token.type != 1 || !(fixed || isCounted(token.name)) || (t > 0 && tokens[t - 1].type == 31))
            continue;
        size_t k = t + 1;
        if (k < tokens.size() && tokens[k].type == 1)
            ++k; // the object's own name
        if (k < tokens.size() && tokens[k].type == 5)
            ++k;
        if (k >= tokens.size() || tokens[k].type != 10)
            continue; // a reference, not an object
        std::vector<double> values;
        for (++k; k < tokens.size() && (tokens[k].type == 3 || tokens[k].type == 6 || tokens[k].type == 7); ++k)
            values.insert(values.end(), tokens[k].values.begin(), tokens[k].values.end());
        ListReader r{values, values.size()};
        if (fixed) {
            if (!fixedListsSound(r, token.name, problem))
                return false;
        } else if (token.name == "Mesh" || token.name == "MeshNormals") {
            const long long vectors = vectorsAndFaces(r, token.name, problem);
            if (vectors < 0)
                return false;
            if (token.name == "Mesh")
                meshVertices = vectors;
        } else if (token.name == "MeshMaterialList") {
            long long highest = -1;
            if (!materialListSound(r, problem, highest))
                return false;
        } else if (token.name == "MeshTextureCoords" && meshVertices >= 0 &&
                   (values.empty() || (long long)values[0] != meshVertices)) {
            problem = "MeshTextureCoords: coordinates do not match the " + std::to_string(meshVertices) + " vertices";
            return false;
        }
    }
    return true;
}

bool binaryTokensSound(const char* data, size_t n, std::string& problem)
{
    const auto* d = reinterpret_cast<const unsigned char*>(data);
    std::vector<BinaryToken> tokens;
    const size_t floatBytes = std::memcmp(data + 12, "0064", 4) == 0 ? 8 : 4;
    size_t i = 16;
    long depth = 0;
    auto need = [&](size_t bytes) {
        if (bytes > n - i) {
            problem = "a token runs past the end of the file (cut short?)";
            return false;
        }
        return true;
    };
    while (i < n) {
        if (!need(2))
            return false;
        const uint32_t token = le(d + i, 2);
        i += 2;
        size_t skip = 0;
        tokens.push_back({token, {}, {}});
        BinaryToken& current = tokens.back();
        switch (token) {
        case 1: // name: count, characters
        case 2: // string: count, characters, terminator
            if (!need(4))
                return false;
            skip = le(d + i, 4);
            i += 4;
            if (skip > n - i) {
                problem = "a name or string runs past the end of the file";
                return false;
            }
            if (token == 1)
                current.name.assign(data + i, skip);
            i += skip;
            if (token == 2) {
                if (!need(2))
                    return false;
                i += 2;
            }
            break;
        case 3: // integer
            if (!need(4))
                return false;
            current.values.push_back(double(le(d + i, 4)));
            i += 4;
            break;
        case 5: // GUID
            if (!need(16))
                return false;
            i += 16;
            break;
        case 6: // integer list
        case 7: { // float list
            if (!need(4))
                return false;
            const uint64_t count = le(d + i, 4);
            i += 4;
            const uint64_t bytes = count * (token == 6 ? 4 : floatBytes);
            if (bytes > n - i) {
                problem = "a list of " + std::to_string(count) + " values runs past the end of the file";
                return false;
            }
            for (uint64_t v = 0; v < count; ++v) {
                const unsigned char* at = d + i + v * (token == 6 ? 4 : floatBytes);
                if (token == 6) {
                    current.values.push_back(double(le(at, 4)));
                } else if (floatBytes == 4) {
                    float f;
                    std::memcpy(&f, at, 4);
                    current.values.push_back(double(f));
                } else {
                    double f;
                    std::memcpy(&f, at, 8);
                    current.values.push_back(f);
                }
            }
            i += size_t(bytes);
            break;
        }
        case 10: ++depth; break;
        case 11:
            if (--depth < 0) {
                problem = "a closing brace without its opening one";
                return false;
            }
            break;
        default: break; // punctuation and keywords carry no data
        }
    }
    if (depth != 0) {
        problem = "the file ends inside an object (cut short?)";
        return false;
    }
    return binaryObjectsSound(tokens, problem);
}

} // namespace

bool veCheckXFile(const char* data, size_t size, std::string& problem)
{
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        problem = "not a DirectX .x file";
        return false;
    }
    if (std::memcmp(data + 8, "bin ", 4) == 0)
        return binaryTokensSound(data, size, problem);
    if (std::memcmp(data + 8, "txt ", 4) != 0)
        return true;
    if (!textBracesBalanced(data, size, problem))
        return false;
    long long meshVertices = -1; // of the Mesh whose parts follow
    size_t i = 16;
    while (i < size) {
        i = skipSpace(data, size, i);
        if (i >= size)
            break;
        if (!isWordChar(data[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < size && isWordChar(data[i]))
            ++i;
        std::string word(data + start, i - start);
        if (word == "template") {
            // A template declaration describes a layout and holds no data.
            while (i < size && data[i] != '}')
                ++i;
            continue;
        }
        if (word == "FrameTransformMatrix" || word == "DeclData") {
            size_t j = skipSpace(data, size, i);
            j = skipObjectName(data, size, j);
            j = skipSpace(data, size, j);
            if (j >= size || data[j] != '{')
                continue;
            NumberReader r{data, size, j + 1};
            if (!fixedListsSound(r, word, problem))
                return false;
            i = r.i;
            continue;
        }
        if (!isCounted(word))
            continue;
        // optional object name, then the opening brace, then the count
        size_t j = skipSpace(data, size, i);
        j = skipObjectName(data, size, j);
        j = skipSpace(data, size, j);
        if (j >= size || data[j] != '{')
            continue;
        j = skipSpace(data, size, j + 1);
        if (j < size && data[j] == '{') // a reference such as { Name }: no count here
            continue;
        unsigned long long count = 0;
        size_t digits = 0;
        while (j < size && std::isdigit(static_cast<unsigned char>(data[j])) && digits < 20) {
            count = count * 10 + unsigned(data[j] - '0');
            ++j;
            ++digits;
        }
        if (digits == 0) {
            if (j < size && (data[j] == '{' || data[j] == '}'))
                continue;
            problem = word + ": no element count";
            return false;
        }
        if (count > (size - j) / 2) {
            problem = word + " declares " + std::to_string(count) + " elements but the file is too short for them";
            return false;
        }
        if (word == "Mesh" || word == "MeshNormals") {
            NumberReader r{data, size, j - digits};
            const long long vectors = vectorsAndFaces(r, word, problem);
            if (vectors < 0)
                return false;
            if (word == "Mesh")
                meshVertices = vectors;
            j = r.i;
        } else if (word == "MeshMaterialList") {
            NumberReader r{data, size, j - digits};
            long long highest = -1;
            if (!materialListSound(r, problem, highest))
                return false;
            j = r.i;
            if (!materialObjectsSound(data, size, j, highest, problem))
                return false;
        } else if (word == "MeshTextureCoords" && meshVertices >= 0 && (long long)count != meshVertices) {
            problem = "MeshTextureCoords: " + std::to_string(count) + " coordinates for " +
                      std::to_string(meshVertices) + " vertices";
            return false;
        }
        i = j;
    }
    return true;
}
