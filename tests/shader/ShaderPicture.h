#pragma once

#include <string>

namespace irr {
class IrrlichtDevice;
namespace video {
class IImage;
}
} // namespace irr

// Reads the back buffer (call before endScene: under Xvfb the front buffer
// reads black). The caller drops the image.
irr::video::IImage* captureBackBuffer(irr::IrrlichtDevice* device);

// Writes the picture beside the test binary as <name>.png and compares it
// with tests/shader/data/<name>.png: a pixel differs when a channel is off by
// more than channelTolerance; at most maxDifferingShare of them may differ.
// Returns an empty string when they match, else what went wrong.
std::string compareWithReference(irr::IrrlichtDevice* device, irr::video::IImage* picture, const std::string& name,
                                 int channelTolerance = 8, double maxDifferingShare = 0.002);
