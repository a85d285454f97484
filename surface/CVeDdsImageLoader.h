#pragma once

#include <irrlicht.h>

// Image loader for DDS files, registered with the video driver so that every
// texture road (surfaces, shader texture lines, effects) reads DDS like any
// other image format.
class CVeDdsImageLoader : public irr::video::IImageLoader {
public:
    // The driver owns the loader once registered; the loader keeps a plain
    // pointer back to make its images.
    explicit CVeDdsImageLoader(irr::video::IVideoDriver* driver);

    bool isALoadableFileExtension(const irr::io::path& filename) const override;
    bool isALoadableFileFormat(irr::io::IReadFile* file) const override;
    irr::video::IImage* loadImage(irr::io::IReadFile* file) const override;

private:
    irr::video::IVideoDriver* driver_;
};

// Creates the loader and hands it to the driver.
void veRegisterDdsLoader(irr::video::IVideoDriver* driver);
