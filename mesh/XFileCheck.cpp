#include "mesh/XFileCheck.h"

#include <cctype>
#include <cstring>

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

} // namespace

bool veCheckXFile(const char* data, size_t size, std::string& problem)
{
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        problem = "not a DirectX .x file";
        return false;
    }
    if (std::memcmp(data + 8, "txt ", 4) != 0)
        return true;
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
        if (!isCounted(word))
            continue;
        // optional object name, then the opening brace, then the count
        size_t j = skipSpace(data, size, i);
        while (j < size && isWordChar(data[j]))
            ++j;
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
        if (digits == 0)
            continue;
        if (count > (size - j) / 2) {
            problem = word + " declares " + std::to_string(count) + " elements but the file is too short for them";
            return false;
        }
        i = j;
    }
    return true;
}
