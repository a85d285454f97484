// The loading screen's three looks, each one whole frame drawn by itself.
#include "engine/Engine.h"
#include "engine/FrameCapture.h"
#include "render/LoadingScreen.h"
#include "tests/support/EngineRig.h"
#include "tests/support/ReporterCapture.h"
#include "tests/support/RigHooks.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Gives each test its own engine run in a freshly emptied folder that is also the working
// directory, because the tests write the picture and the shader under relative names.
class LoadingScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = rigDataFolder("loading_screen");
        // Clears out a loading.png or loading.hlsl left by an earlier test, which could change the
        // look that gets drawn.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override
    {
        // The engine stops while its folder is still the working directory; only then is the old
        // directory restored.
        rigStopEngine();
        fs::current_path(previous_);
    }
    void start()
    {
        SVeRigSetup setup;
        setup.folder = folder_.string();
        ASSERT_EQ(rigStartEngine(rigPlainRendererHooks(), setup), 0);
    }
    template <class Draw> RgbaImage frame(Draw draw)
    {
        SVeFrameCapture capture;
        veRequestFrameCapture(&capture);
        draw();
        // The capture is a local object, so the engine's pointer to it is cleared before this
        // function returns.
        veContext().pendingCapture = nullptr;
        return frameToImage(std::move(capture));
    }
    // A 64 x 32 picture: red left half, green right half.
    void writeImage()
    {
        irr::video::IImage* image = veDriver()->createImage(irr::video::ECF_A8R8G8B8,
                                                            irr::core::dimension2d<irr::u32>(64, 32));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                image->setPixel(x, y, irr::video::SColor(255, x < 32 ? 255 : 0, x < 32 ? 0 : 255, 0));
        veDriver()->writeImageToFile(image, "loading.png");
        // createImage hands over a reference that the caller must drop, here once the file is
        // written.
        image->drop();
    }

    fs::path folder_, previous_;
    ReporterCapture log_;
};

TEST_F(LoadingScreen, BuiltInShaderDrawsTheCrossedBars)
{
    start();
    prepareLoadingScreen();
    ASSERT_TRUE(loadingShaderReady()) << log_.all();
    EXPECT_TRUE(matchesReference(frame([] { drawLoadingFrame(60); }), "render", "loading_shader_60"));
    // Past 120 the picture has faded out to black.
    RgbaImage gone = frame([] { drawLoadingFrame(125); });
    int lit = 0;
    // Steps four bytes per pixel and sums the first three, so alpha is ignored and a single
    // non-zero colour channel makes the pixel count as lit.
    for (size_t i = 0; i < gone.pixels.size(); i += 4)
        lit += gone.pixels[i] + gone.pixels[i + 1] + gone.pixels[i + 2] > 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(LoadingScreen, LooseDemoShowsTheBarAndThePercentage)
{
    start();
    writeImage(); // not used by the loose form
    EXPECT_TRUE(matchesReference(frame([] { showLoadingProgress(40); }), "render", "loading_bar_40"));
}

TEST_F(LoadingScreen, WithoutAShaderTheImageSitsAboveTheBar)
{
    start();
    writeImage();
    prepareLoadingScreen();
    // The first prepare ran with no loading.hlsl in the folder; the reset comes before the second
    // one, which runs with the broken file in place.
    resetLoadingScreen();
    // A shader that does not compile leaves the image-and-bar form.
    std::FILE* f = std::fopen("loading.hlsl", "w");
    std::fputs("this is not a shader", f);
    // Closing flushes the buffered text, so the file is complete before the next prepare.
    std::fclose(f);
    prepareLoadingScreen();
    EXPECT_FALSE(loadingShaderReady());
    EXPECT_TRUE(matchesReference(frame([] { drawLoadingFrame(75); }), "render", "loading_image_75"));
}

} // namespace
