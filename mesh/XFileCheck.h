#pragma once

#include <cstddef>
#include <string>

// A look at a .x file before Irrlicht's loader reads it. The loader trusts the
// element counts of the text form and reserves memory for them up front, so a
// damaged count (hundreds of millions of vertices in a small file) stalls or
// exhausts the process. A count is plausible when the rest of the file can
// hold that many elements at two characters each at the least.
// Binary and compressed files are passed on unchecked.
// Returns false with the problem in `problem` when the file is to be refused.
bool veCheckXFile(const char* data, size_t size, std::string& problem);
