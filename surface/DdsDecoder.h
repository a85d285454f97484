#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes the top level of a DDS file into 32-bit pixels laid out like
// Irrlicht's ECF_A8R8G8B8 (0xAARRGGBB per pixel, rows top to bottom).
// Handles uncompressed RGB(A) / luminance formats described by bit masks and
// the block formats DXT1, DXT3 and DXT5. Further mip levels and cube faces
// are ignored: the driver makes its own mip maps.
struct SVeDdsImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};

// False with a reason in `error` when the data is not a DDS image this
// decoder understands or is cut short; never reads past `size`.
bool veDecodeDds(const uint8_t* data, size_t size, SVeDdsImage& out, std::string& error);

// True when the data starts with the DDS magic.
bool veIsDds(const uint8_t* data, size_t size);
