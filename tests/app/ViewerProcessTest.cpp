// The object and scene viewers as a user starts them, under the test's own
// display: a file they cannot show ends the program with the failure status
// and a message naming it.
#include "tests/support/ShellRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

ShellOutcome vorn(const fs::path& dir, const std::string& args)
{
    return runInFolder(dir.string(), "'" + std::string(VE_VORN_EXE) + "' " + args);
}

} // namespace

TEST(ViewerProcess, FilesTheViewersCannotShowEndWithTheFailureStatus)
{
    char tmpl[] = "/tmp/ve_viewer_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    std::ofstream(dir / "vorn-setup.ini") << "[Setup]\ndisplay=160 120 32\nvsync=0\n";
    // A mesh whose vertex list ends early, and a scene cut after its header.
    std::ofstream(dir / "cut.x") << "xof 0303txt 0032\nMesh {\n 3;\n 0;0;0;,\n";
    std::ofstream(dir / "cut.vorn") << "FORM";
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"cut.x", "Failed to load object cut.x"},
        {"cut.vorn", "Failed to load scene "},
        {"cut.vorn -capture frames/", "Failed to load scene "},
    };
    for (const Case& c : cases) {
        const ShellOutcome o = vorn(dir, c.args);
        EXPECT_EQ(o.code, 255) << c.args << "\n" << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
    }
    EXPECT_FALSE(fs::exists(dir / "frames")) << "a capture that never started leaves no folder";
    fs::remove_all(dir);
}
