// The object and scene viewers as a user starts them, under the test's own
// display: a file they cannot show ends the program with the failure status
// and a message naming it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code = -1;
    std::string output;
};

Outcome vorn(const fs::path& dir, const std::string& args)
{
    const std::string cmd = "cd '" + dir.string() + "' && SDL_AUDIODRIVER=dummy VORN_NO_MESSAGE_BOXES=1 '" +
                            std::string(VE_VORN_EXE) + "' " + args + " 2>&1";
    Outcome o;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), p))
            o.output += buffer;
        const int status = pclose(p);
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return o;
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
        const Outcome o = vorn(dir, c.args);
        EXPECT_EQ(o.code, 255) << c.args << "\n" << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
    }
    EXPECT_FALSE(fs::exists(dir / "frames")) << "a capture that never started leaves no folder";
    fs::remove_all(dir);
}
