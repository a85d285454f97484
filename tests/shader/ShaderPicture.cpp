/*
 * Takes a picture of what has been drawn and judges it against a stored reference. The pixels are
 * read through GL into an Irrlicht image, which is then written to disk before the reference is
 * looked for, so the picture can be inspected when the reference is missing or differs. Alpha is
 * set to opaque on capture and is not compared.
 */
#include "tests/shader/ShaderPicture.h"

#include <GL/gl.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

irr::video::IImage* captureBackBuffer(irr::IrrlichtDevice* device)
{
    irr::video::IVideoDriver* driver = device->getVideoDriver();
    irr::core::dimension2du size = driver->getScreenSize();
    std::vector<unsigned char> rows(size.Width * size.Height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.Width, size.Height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, size);
    for (irr::u32 y = 0; y < size.Height; ++y)
        for (irr::u32 x = 0; x < size.Width; ++x) {
            // GL delivers the bottom row first while an Irrlicht image starts at the top: at
            // height 256, y = 0 reads row 255.
            const unsigned char* p = &rows[((size.Height - 1 - y) * size.Width + x) * 4];
            image->setPixel(x, y, irr::video::SColor(255, p[0], p[1], p[2]));
        }
    return image;
}

std::string compareWithReference(irr::IrrlichtDevice* device, irr::video::IImage* picture, const std::string& name,
                                 int channelTolerance, double maxDifferingShare)
{
    irr::video::IVideoDriver* driver = device->getVideoDriver();
    std::string actualPath = std::string(VE_BINARY_DIR) + "/tests/shader/" + name + ".png";
    driver->writeImageToFile(picture, actualPath.c_str());
    std::string referencePath = std::string(VE_SOURCE_DIR) + "/tests/shader/data/" + name + ".png";
    irr::video::IImage* reference = driver->createImageFromFile(referencePath.c_str());
    if (!reference)
        return "no reference " + referencePath + " (the picture is in " + actualPath + ")";
    std::string problem;
    if (reference->getDimension() != picture->getDimension()) {
        problem = "size differs from " + referencePath;
    } else {
        irr::core::dimension2du size = picture->getDimension();
        size_t differing = 0;
        for (irr::u32 y = 0; y < size.Height; ++y)
            for (irr::u32 x = 0; x < size.Width; ++x) {
                irr::video::SColor a = picture->getPixel(x, y), b = reference->getPixel(x, y);
                int d = std::max({std::abs(int(a.getRed()) - int(b.getRed())),
                                  std::abs(int(a.getGreen()) - int(b.getGreen())),
                                  std::abs(int(a.getBlue()) - int(b.getBlue()))});
                // The comparison is strict: with a tolerance of 8, a channel off by 8 still
                // matches and one off by 9 counts the pixel once.
                differing += d > channelTolerance;
            }
        // For 256 x 256 pixels and a share of 0.002 the limit is 131.07, so 131 differing pixels
        // pass and 132 fail.
        if (differing > maxDifferingShare * size.Width * size.Height)
            problem = std::to_string(differing) + " pixels differ from " + referencePath + " (see " + actualPath + ")";
    }
    // The loaded reference is owned here; the picture stays with the caller.
    reference->drop();
    return problem;
}
