// Runs the built program the way a user does and checks exit codes and what
// it prints. The child never has a display.

#include "platform/ExecutablePayload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code = -1;
    std::string output; // standard output and standard error together
};

Outcome run(const std::string& exe, const std::vector<std::string>& args, const fs::path& cwd)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
            env.emplace_back(*e);
    }
    env.emplace_back("VORN_NO_MESSAGE_BOXES=1");

    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        dup2(pipeFd[1], 2);
        close(pipeFd[0]);
        close(pipeFd[1]);
        if (chdir(cwd.c_str()) != 0)
            _exit(120);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(121);
    }
    close(pipeFd[1]);
    Outcome out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof(buf))) > 0)
        out.output.append(buf, static_cast<std::size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

class VornProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ve_vorn_XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::ofstream(dir_ / "run.lua") << "-- script\n";
        std::ofstream(dir_ / "stops.lua") << "-- script\nve.Sync()\n";
        std::ofstream(dir_ / "scene.vorn") << "FORM";
        std::ofstream(dir_ / "intro.demo.ini") << "[setup]\n";
        fs::create_directory(dir_ / "objects.x");
        std::ofstream(dir_ / "cube.x") << "xof 0303txt 0032\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A copy of the program, as a packer would leave it.
    std::string copyProgram(const char* name)
    {
        fs::path to = dir_ / name;
        fs::copy_file(VE_VORN_EXE, to);
        return to.string();
    }

    fs::path dir_;
};

} // namespace

TEST_F(VornProcess, ExitCodesAndMessages)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
        const char* neverSays = nullptr;
    };
    const Case cases[] = {
        {{"notes.txt"}, 255, "ERROR : File format of 'notes.txt' is not supported"},
        {{"noext"}, 255, "File format of 'noext' is not supported"},
        {{"a.DEMO.INI"}, 255, "File format of 'a.DEMO.INI' is not supported"},
        {{"-userlog", "notes.txt"}, 255, "ERROR : File format of 'notes.txt' is not supported"},
        {{"-windowpos", "10", "20"}, 255, "File format of '20' is not supported"},
        {{"missing.vorn"}, 255, "missing.vorn"},
        {{"--help"}, 0, "-windowpos X,Y"},
        // Only chunk scenes can be read, so the help names no other scene type.
        {{"--help"}, 0, "*.vorn shows a", ".lws.ini"},
        {{"-h"}, 0, "Usage: vorn"},
        {{"--version"}, 0, "vorn " VE_VERSION},
        // No file and no display to ask for one: the usage, and the dialog's "cancelled".
        {{}, 255, "Usage: vorn"},
        {{"-nomusic"}, 255, "Usage: vorn"},
        // A script runs to its end; one that stops on an error names its line.
        {{"run.lua"}, 0, "", "run.lua"},
        {{"stops.lua"}, 255, "stops.lua:2: calling 'Sync' without Setup first"},
        // Scene viewer: the engine cannot come up without a display.
        {{"scene.vorn", "-framestart"}, 255, "Switch -framestart needs a value"},
        {{"scene.vorn"}, 255, "Setup failed"},
        // -binary converts without a window: a good scene passes, a bad one fails.
        {{"-binary", VE_SOURCE_DIR "/examples/scenes/room.vorn"}, 0, "Vorn Engine scene viewer started", "ERROR"},
        {{"-binary", "scene.vorn"}, 255, "Failed to load scene"},
        {{"-binary", "missing.vorn"}, 255, "missing.vorn': the file cannot be read"},
        // Objects and scripts run until they are ended: nothing to record frame by frame.
        {{"run.lua", "-capture", "frames/"}, 255, "-capture records a demo or a scene; 'run.lua' is a script"},
        {{"cube.x", "-capture", "out.mp4"}, 255, "-capture records a demo or a scene; 'cube.x' is an object"},
        // A folder opens for reading on Linux: it is refused before any window.
        {{"objects.x"}, 255, "Cannot open 'objects.x': it is a folder, not a file"},
        // A demo with no settings file asks for a mode first; no one can answer.
        {{"intro.demo.ini", "-display", "800x600"}, 255, "", "Setup failed"},
        // Long values are cut in the message, never overflow it.
        {{std::string(5000, 'a') + ".txt"}, 255, "ERROR : File format of 'aaaaaaaa"},
        {{"-display", std::string(5000, '8'), "scene.vorn"}, 255, "Setup failed"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += " " + a;
        SCOPED_TRACE(line.substr(0, 80));
        Outcome o = run(VE_VORN_EXE, c.args, dir_);
        EXPECT_EQ(o.code, c.code) << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << o.output;
        if (c.neverSays) {
            EXPECT_EQ(o.output.find(c.neverSays), std::string::npos) << o.output;
        }
    }
}

TEST_F(VornProcess, PackedDemoTakesOver)
{
    // The arguments name a file that does not exist: a program carrying a
    // demo ignores it and runs what it carries (here an empty archive, which
    // it reports, ending with a failure status); a plain copy reports it.
    const std::string plain = copyProgram("plain");
    Outcome o = run(plain, {"missing.vorn"}, dir_);
    EXPECT_EQ(o.code, 255) << o.output;

    const std::string packed = copyProgram("party");
    const std::string emptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    ASSERT_TRUE(platformAppendPayload(packed, 500, emptyZip.data(), emptyZip.size()));
    struct Run {
        std::vector<std::string> args;
        const char* says;
    };
    const Run runs[] = {
        {{"missing.vorn"}, "nothing to run"},
        {{}, "nothing to run"},
        {{"-extract"}, "only unpacks the sources of a packed scene"},
        {{"-extract", "missing.vorn"}, "nothing to run"},
    };
    for (const Run& r : runs) {
        o = run(packed, r.args, dir_);
        EXPECT_EQ(o.code, 255) << o.output;
        EXPECT_NE(o.output.find(r.says), std::string::npos) << o.output;
        EXPECT_EQ(o.output.find("missing.vorn"), std::string::npos) << o.output;
    }

    const std::string withData = copyProgram("party2.bin");
    std::ofstream(dir_ / "party2.dat") << "PK";
    o = run(withData, {"missing.vorn"}, dir_);
    EXPECT_EQ(o.code, 255) << o.output;
    EXPECT_NE(o.output.find("party2.dat' is damaged"), std::string::npos) << o.output;
}
