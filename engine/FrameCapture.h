#pragma once

#include <string>
#include <vector>

// The back buffer of one frame, read just before it is presented (the front
// buffer is not readable on every X server). Rows run top to bottom, 4 bytes
// (R, G, B, A) per pixel.
struct SVeFrameCapture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// Asks the next frame (Sync) to fill `out`. The request is dropped when the
// frame is skipped; `out` stays empty then.
void veRequestFrameCapture(SVeFrameCapture* out);

// Renders one frame with Sync and returns its back buffer: 0, or -1 when no
// frame was drawn.
int veCaptureFrame(SVeFrameCapture& out);

// Reads the current back buffer (called by the frame cycle).
void veReadBackBuffer(int width, int height, SVeFrameCapture& out);

// Writes a captured frame as an opaque PNG file through the engine's image
// writer: 0, or -1 when there is no frame, no engine or the file cannot be
// written (the caller reports).
int veWriteFramePng(const SVeFrameCapture& frame, const std::string& path);
