#pragma once

#include <cstddef>
#include <string>

// A look at a .x file before Irrlicht's loader reads it. The loader trusts the
// file: a damaged element count (hundreds of millions of vertices in a small
// file) makes it reserve memory for them and stall, and a file cut short
// crashes it. So the text form must have paired braces and counts that the
// rest of the file can hold (two characters per element at the least), and
// every token of the binary form must lie inside the file with its braces
// paired. Compressed files are passed on unchecked.
// Returns false with the problem in `problem` when the file is to be refused.
bool veCheckXFile(const char* data, size_t size, std::string& problem);
