#pragma once

// Screenshot checks for rendering tests: a captured frame compared with a
// reference picture under tests/<dir>/reference/. The rendered pictures land
// in <build>/test-output/<dir>/ to be looked at.

#include "engine/FrameCapture.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

inline RgbaImage frameToImage(SVeFrameCapture&& frame)
{
    RgbaImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.pixels = std::move(frame.rgba);
    return image;
}

inline ::testing::AssertionResult matchesReference(const RgbaImage& image, const std::string& dir,
                                                   const std::string& name, int tolerance = 8,
                                                   double allowedFraction = 0.001)
{
    const std::string reference =
        std::string(VE_SOURCE_DIR) + "/tests/" + dir + "/reference/" + name + ".png";
    const std::string outDir = std::string(VE_BINARY_DIR) + "/test-output/" + dir;
    ImageComparison r =
        compareWithReference(image, reference, outDir, name, tolerance, allowedFraction);
    if (r.match)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << r.message;
}
