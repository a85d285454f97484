#include "surface/TextureLoading.h"

#include "app/Reporter.h"
#include "fs/FileLayer.h"
#include "surface/CVeCubeTexture.h"
#include "surface/CubeMapNames.h"

#include <irrlicht.h>

#include <map>

using namespace irr;

namespace {
std::string findThroughResourceSearch(const std::string& name)
{
    return findResourceFile(name.c_str());
}

VeTextureFinder gFinder = findThroughResourceSearch;
std::map<std::string, CVeCubeTexture*> gCubes;
} // namespace

void veSetTextureFinder(VeTextureFinder finder)
{
    gFinder = finder;
}

std::string veFindTexture(const std::string& name)
{
    return gFinder ? gFinder(name) : name;
}

VeNoMipMaps::VeNoMipMaps(video::IVideoDriver* driver)
    : driver_(driver), previous_(driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS))
{
    driver_->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
}

VeNoMipMaps::~VeNoMipMaps()
{
    driver_->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, previous_);
}

CVeCubeTexture* CubeMap(video::IVideoDriver* driver, const std::string& name)
{
    auto cached = gCubes.find(name);
    if (cached != gCubes.end())
        return cached->second;
    std::string base, extension;
    veSplitCubeMapName(name, base, extension);
    video::IImage* faces[6] = {};
    bool ok = true;
    for (int f = 0; f < 6 && ok; ++f) {
        const std::string face = veCubeFaceName(base, f, extension);
        faces[f] = driver->createImageFromFile(veFindTexture(face).c_str());
        if (!faces[f]) {
            reportError("CubeMap: Fail to load '%s'\n", face.c_str());
            ok = false;
        }
    }
    CVeCubeTexture* cube = nullptr;
    if (ok) {
        cube = CVeCubeTexture::create(driver, name, faces);
        if (!cube)
            reportError("Fail to create cube map for '%s'\n", name.c_str());
        else
            gCubes[name] = cube;
    }
    for (video::IImage* image : faces)
        if (image)
            image->drop();
    return cube;
}

void veReleaseCubeMaps()
{
    for (auto& entry : gCubes)
        entry.second->drop();
    gCubes.clear();
}

video::ITexture* veLoadR32fTexture(video::IVideoDriver* driver, const std::string& path)
{
    video::IImage* source = driver->createImageFromFile(path.c_str());
    if (!source)
        return nullptr;
    const core::dimension2d<u32> size = source->getDimension();
    video::IImage* image = driver->createImage(video::ECF_R32F, size);
    if (!image) {
        source->drop();
        return nullptr;
    }
    // 1.8's colour converter knows no float formats: copy the red channel.
    auto* out = static_cast<f32*>(image->lock());
    const u32 pitch = image->getPitch() / sizeof(f32);
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x)
            out[y * pitch + x] = f32(source->getPixel(x, y).getRed()) / 255.0f;
    image->unlock();
    source->drop();
    video::ITexture* texture;
    {
        VeNoMipMaps noMips(driver);
        texture = driver->addTexture((path + "r32f").c_str(), image);
    }
    image->drop();
    return texture;
}
