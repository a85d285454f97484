#pragma once

#include <string>
#include <vector>

// An 8-bit RGBA picture, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    const unsigned char* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

// PNG files (libpng). Both return false and fill `error` on failure.
bool writePng(const std::string& path, const RgbaImage& image, std::string* error = nullptr);
bool readPng(const std::string& path, RgbaImage& image, std::string* error = nullptr);
