#pragma once

#include "surface/IVeTextureManager.h"

#include <irrlicht.h>

#include <string>

class CVeCubeTexture;

// The texture service effects resolve their texture parameters through. It
// keeps nothing but the device's services: textures live in the driver's cache, cube
// textures in the cube-map cache.
class CVeTextureManager : public IVeTextureManager {
public:
    CVeTextureManager(irr::video::IVideoDriver* driver, irr::io::IFileSystem* fileSystem);

    // The driver's texture for the path (loaded and cached), or null.
    irr::video::ITexture* getTexture(const std::string& path) override;
    // The cube made of the six faces of a face name ("sky00.png": sky00.png
    // to sky05.png), named path + "_cube"; null when the name does not
    // follow the rule or a face is missing.
    CVeCubeTexture* getCubeTexture(const std::string& path) override;
    // A complete cube set as a cube texture; otherwise the path as a plain
    // texture without mip maps. One of the two results is set at most.
    void getTextureOrCube(const std::string& path, irr::video::ITexture** texture, CVeCubeTexture** cube) override;
    // One-channel float texture, or null.
    irr::video::ITexture* getR32fTexture(const std::string& path) override;

private:
    irr::video::IVideoDriver* driver_;
    irr::io::IFileSystem* fs_;
};
