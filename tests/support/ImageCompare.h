#pragma once

#include "tests/support/Image.h"

#include <string>

// Compares a rendered picture with a reference PNG, channel by channel
// (R, G, B; alpha is ignored: back buffers may have none).
//
// A pixel differs when one of its channels is off by more than `tolerance`;
// the pictures match when at most `allowedFraction` of the pixels differ.
// The rendered picture is always written to `<outDir>/<name>.png` so it can be
// looked at; on a mismatch a difference picture `<name>.diff.png` follows
// (differing pixels in red over a dimmed copy of the reference). A missing
// reference fails, unless VE_UPDATE_REFERENCES=1 is set: then the rendered
// picture becomes the reference.
struct ImageComparison {
    bool match = false;
    int differingPixels = 0;
    int maxChannelDifference = 0;
    std::string message; // why it failed, with the paths to look at
};

ImageComparison compareWithReference(const RgbaImage& actual, const std::string& referencePath,
                                     const std::string& outDir, const std::string& name,
                                     int tolerance = 8, double allowedFraction = 0.001);

// The same between two pictures in memory (no files written).
ImageComparison compareImages(const RgbaImage& actual, const RgbaImage& expected, int tolerance,
                              double allowedFraction, RgbaImage* diff = nullptr);
