#include "app/DisplayDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Runs under its own X server; the first test plays a machine without one.
TEST(DisplayDialog, CancelledWhenNoOneCanAnswer)
{
    setenv("VORN_NO_MESSAGE_BOXES", "1", 1);
    DisplaySettings d;
    d.width = 1024;
    EXPECT_EQ(askDisplayMode(d), -1);
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.vsync, -1);
    // Nothing confirmed yet: the kept copy is all zero.
    const DisplaySettings& last = lastDisplayMode();
    EXPECT_EQ(last.width, 0);
    EXPECT_EQ(last.windowed, 0);
    EXPECT_EQ(last.stereo, 0);
    EXPECT_EQ(last.centered, 0);
}

TEST(DisplayDialog, ConfirmFillsTheResultAndKeepsACopy)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    unsetenv("VORN_NO_MESSAGE_BOXES");
    DisplaySettings d;
    d.width = 1280;
    d.height = 720;
    d.bits = 32;
    d.windowed = 0;
    d.windowX = 7;
    d.antialias = 1;
    d.stereo = 1;
    ASSERT_EQ(askDisplayMode(d), 0);
    setenv("VORN_NO_MESSAGE_BOXES", "1", 1);
    EXPECT_EQ(d.width, 1280);
    EXPECT_EQ(d.height, 720);
    EXPECT_EQ(d.bits, 32);
    EXPECT_EQ(d.windowed, 0);
    EXPECT_EQ(d.windowX, 7); // window position is not the dialog's
    EXPECT_EQ(d.vsync, 1);
    EXPECT_EQ(d.fps, -1);
    EXPECT_EQ(d.antialias, -1);
    EXPECT_EQ(d.shaders, -1);
    EXPECT_EQ(d.stereo, -1);
    EXPECT_EQ(d.centered, 0);
    EXPECT_EQ(lastDisplayMode().width, 1280);
    EXPECT_EQ(lastDisplayMode().vsync, 1);
}
