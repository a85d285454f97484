#pragma once

// An open file, whatever serves it: the C library on disk, or the engine's
// file system (loose files and mounted archives alike). Loaders read through
// this so that a demo behaves the same packed or unpacked.

#include <cstddef>
#include <string>

class FileStream {
public:
    virtual ~FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // origin is SEEK_SET, SEEK_CUR or SEEK_END. Returns 0, or -1 on failure.
    virtual int seek(long offset, int origin) = 0;
    // Reads up to size * count bytes; returns the number of whole items read.
    virtual size_t read(void* buffer, size_t size, size_t count) = 0;
    // The next byte (0..255), or -1 at the end of the file.
    virtual int getChar() = 0;
    // Position from the start, or -1 on failure.
    virtual long tell() = 0;
    // Releases the file; later calls fail. The destructor closes as well.
    virtual void close() = 0;

    // One line up to and including its line break (the last line may have
    // none). False, with line empty, when the end was reached before any byte.
    bool getLine(std::string& line);

protected:
    FileStream() = default;
};
