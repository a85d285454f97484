#pragma once

#include "mesh/XFileData.h"

#include <cstddef>
#include <string>
#include <vector>

// Reads a whole .x file held in memory: text, binary, or either of them
// MSZIP-compressed ("tzip", "bzip"). Every count is checked against what the
// rest of the file can hold and every index against what it names, and
// nothing is read past `size`. Returns false with the problem (and, for text,
// its line) in `problem`; `out` is then undefined. Meshes `out` holds from
// an earlier file lend their lists' memory to the new ones.
bool veReadXFile(const unsigned char* data, size_t size, SVeXFile& out, std::string& problem);

// Bytes of a file that another thread is still reading in, in order.
class IVeXByteFeed {
public:
    // Waits until more than `have` of the file's first bytes are in, or no
    // more will come; returns how many are in. Fewer than the file holds,
    // and no more than `have`: the rest cannot be read.
    virtual size_t waitBeyond(size_t have) = 0;

protected:
    ~IVeXByteFeed() = default;
};

// The same for a file of `size` bytes of which the first `ready` are in
// `data` so far and `feed` brings the rest: a text file is read while it
// arrives, never looking past the bytes in.
bool veReadXFile(const unsigned char* data, size_t size, size_t ready, IVeXByteFeed* feed, SVeXFile& out,
    std::string& problem);

// Unpacks the body of an MSZIP-compressed .x file (the bytes after the
// 16-byte header): a 32-bit unpacked size, then blocks of a 16-bit unpacked
// size, a 16-bit packed size, "CK" and raw deflate data, each block using
// the previous block's output as its dictionary.
bool veInflateMsZip(const unsigned char* data, size_t size, std::vector<unsigned char>& out, std::string& problem);
