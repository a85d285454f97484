// The packed program as a user meets it: the example demo (or a scene)
// packed with -demoexe and -demodat, copied alone into an empty folder and
// recorded frame by frame under the test's own display, against the loose
// frames. The copy must need nothing of this source tree, the engine's own
// shaders included.
#include "pack/PackedArchive.h"
#include "platform/ExecutablePayload.h"
#include "tests/fs/FsTestFiles.h"
#include "tests/support/Image.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/ShellRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

ShellOutcome shell(const std::string& folder, const std::string& command) { return runInFolder(folder, command); }

const std::string VORN = std::string("'") + VE_VORN_EXE + "'";
const std::string DEMO = std::string(VE_SOURCE_DIR) + "/examples/demo";
const std::string CAPTURE = " -capture frames/ -capturefps 2 -capturesize 160x120";

// Runs command in folder and, where strace works here, fails the test for
// every file the program tried to reach inside the source or build tree.
ShellOutcome shellOutsideTheTree(const std::string& folder, const std::string& command)
{
    static const bool traced = shell("/", "strace -f -qq -o /dev/null true").code == 0;
    if (!traced)
        return shell(folder, command);
    const std::string log = folder + "/.files.trace";
    // LeakSanitizer stops threads through ptrace, which strace already holds;
    // the untraced runs of the same program still check for leaks.
    ShellOutcome o = shell(folder, "strace -f -qq -e trace=%file -o '" + log +
                                  "' env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " + command);
    const std::string trace = readText(log);
    std::remove(log.c_str());
    EXPECT_FALSE(trace.empty()) << "strace wrote nothing";
    for (const std::string& tree : {std::string(VE_SOURCE_DIR) + "/", std::string(VE_BINARY_DIR) + "/"}) {
        std::size_t at = trace.find(tree);
        if (at != std::string::npos) {
            const std::size_t start = trace.rfind('\n', at) + 1;
            ADD_FAILURE() << "the packed program reached into " << tree << ":\n"
                          << trace.substr(start, trace.find('\n', at) - start);
        }
    }
    return o;
}

void expectSameFrames(const std::string& got, const std::string& expected,
                      std::initializer_list<const char*> frames)
{
    for (const char* frame : frames) {
        RgbaImage a, b;
        ASSERT_TRUE(readPng(got + "/" + frame, a)) << got << "/" << frame;
        ASSERT_TRUE(readPng(expected + "/" + frame, b)) << expected << "/" << frame;
        // The same scene renders the same pixels in every run, packed or not.
        const ImageComparison r = compareImages(a, b, 0, 0.0);
        EXPECT_TRUE(r.match) << frame << ": " << r.differingPixels << " pixels differ, by up to "
                             << r.maxChannelDifference;
    }
}

} // namespace

TEST(PackedDemoProcess, PlaysFrameForFrameLikeTheLooseDemo)
{
    TempFolder tmp;
    ShellOutcome o = shell(DEMO, VORN + " vorn-demo.demo.ini -capture '" + tmp.path() +
                                "/loose/' -capturefps 2 -capturesize 160x120");
    ASSERT_EQ(o.code, 0) << o.output;

    struct Form {
        const char* option;
        std::vector<std::string> files; // what the pack writes and the user copies
    };
    const Form forms[] = {{"-demoexe", {"party"}}, {"-demodat", {"party", "party.dat"}}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.option);
        const std::string made = tmp.path() + "/made" + form.option;
        const std::string alone = tmp.path() + "/alone" + form.option;
        fs::create_directories(made);
        fs::create_directories(alone);
        o = shell(made, VORN + " " + form.option + " party '" + DEMO + "/vorn-demo.demo.ini'");
        ASSERT_EQ(o.code, 0) << o.output;
        EXPECT_NE(o.output.find("Packed "), std::string::npos) << o.output;
        for (const std::string& f : form.files)
            fs::copy_file(made + "/" + f, alone + "/" + f);

        // Standard tools read the archive, cut out of the program or beside it.
        std::string zip = alone + "/party.dat";
        if (form.files.size() == 1) {
            std::vector<unsigned char> bytes;
            ASSERT_TRUE(platformReadPayload(alone + "/party", VE_RESOURCE_DEMO, bytes));
            zip = tmp.path() + "/cut.zip";
            std::ofstream(zip, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        EXPECT_EQ(shell(tmp.path(), "unzip -tqq '" + zip + "'").code, 0);
        // The engine's own shaders travel with the demo.
        EXPECT_EQ(shell(tmp.path(), "unzip -l '" + zip + "' | grep -q ' shaders/LppFinalPass.hlsl$'").code, 0);

        o = shellOutsideTheTree(alone, "./party" + CAPTURE);
        ASSERT_EQ(o.code, 0) << o.output;
        EXPECT_EQ(o.output.find("ERROR"), std::string::npos) << o.output;
        for (const char* frame : {"frame_000010.png", "frame_000026.png", "frame_000060.png"})
            EXPECT_EQ(readText(alone + "/frames/" + frame), readText(tmp.path() + "/loose/" + frame))
                << frame;
    }
}

TEST(PackedDemoProcess, PackedSceneShowsLikeTheLooseSceneAndGivesItsSourcesBack)
{
    TempFolder tmp;
    // The example scenes with the LightWave sources an artist keeps beside them.
    const std::string scenes = tmp.path() + "/scenes";
    fs::copy(std::string(VE_SOURCE_DIR) + "/examples/scenes", scenes);
    tmp.write("scenes/scene_backup/room.lws", "LWSC\n3\n");
    tmp.write("scenes/scene_backup/crate.lwo", "FORM LWO2");
    ShellOutcome o = shell(scenes, VORN + " room.vorn -capture '" + tmp.path() +
                                  "/loose/' -capturefps 2 -capturesize 160x120");
    ASSERT_EQ(o.code, 0) << o.output;
    EXPECT_NE(o.output.find("Captured 21 frames"), std::string::npos) << o.output;

    const std::string alone = tmp.path() + "/alone";
    fs::create_directories(alone);
    o = shell(tmp.path(), VORN + " -demoexe room '" + scenes + "/room.vorn'");
    ASSERT_EQ(o.code, 0) << o.output;
    fs::copy_file(tmp.path() + "/room", alone + "/room");
    o = shellOutsideTheTree(alone, "./room" + CAPTURE);
    ASSERT_EQ(o.code, 0) << o.output;
    EXPECT_EQ(o.output.find("ERROR"), std::string::npos) << o.output;
    expectSameFrames(alone + "/frames", tmp.path() + "/loose",
                     {"frame_000000.png", "frame_000010.png", "frame_000020.png"});

    o = shell(alone, "./room -extract");
    ASSERT_EQ(o.code, 0) << o.output;
    EXPECT_EQ(readText(alone + "/ExeExtract/Scenes/room.lws"), "LWSC\n3\n");
    EXPECT_EQ(readText(alone + "/ExeExtract/Objects/crate.lwo"), "FORM LWO2");
    EXPECT_EQ(readText(alone + "/ExeExtract/Images/tiles.png"), readText(scenes + "/tiles.png"));
    // The engine's shaders are no source of the scene.
    EXPECT_FALSE(fs::exists(alone + "/ExeExtract/Images/LppFinalPass.hlsl"));
}

TEST(PackedDemoProcess, ShaderPackHoldsTheEngineShadersAndRunsNothing)
{
    TempFolder tmp;
    ShellOutcome o = shell(tmp.path(), VORN + " -exersc viewer");
    ASSERT_EQ(o.code, 0) << o.output;
    EXPECT_NE(fs::status(tmp.path() + "/viewer").permissions() & fs::perms::owner_exec, fs::perms::none);
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(platformReadPayload(tmp.path() + "/viewer", VE_RESOURCE_DEMO, bytes));
    ASSERT_TRUE(platformReadPayload(tmp.path() + "/viewer", VE_RESOURCE_SHADERS, bytes));
    const std::string zip = tmp.path() + "/shaders.zip";
    std::ofstream(zip, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(shell(tmp.path(), "unzip -tqq shaders.zip").code, 0);
    o = shell(tmp.path(), "unzip -Z1 shaders.zip");
    for (const char* entry : {"shaders/LppFinalPass.hlsl", "shaders/UberShader.hlsl"})
        EXPECT_NE(o.output.find(entry), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("shadersCache/"), std::string::npos) << o.output;
    // Nothing reads the shader pack: the copy is a plain program, which
    // opens the file it is given.
    o = shell(tmp.path(), "./viewer missing.vorn");
    EXPECT_EQ(o.code, 255) << o.output;
    EXPECT_NE(o.output.find("Cannot open 'missing.vorn'"), std::string::npos) << o.output;
}

TEST(PackedDemoProcess, AMissingEngineFileIsNamed)
{
    TempFolder tmp;
    fs::copy_file(VE_VORN_EXE, tmp.path() + "/vorn");
    const ShellOutcome o = shell(std::string(VE_SOURCE_DIR) + "/examples/scenes",
                            "'" + tmp.path() + "/vorn' room.vorn -capture '" + tmp.path() +
                                "/frames/' -capturefps 1 -capturesize 160x120");
    EXPECT_NE(o.output.find("Missing engine file LppDepthClear.hlsl"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find(tmp.path()), std::string::npos) << o.output;
}

TEST(PackedDemoProcess, ADemoThatFailsToLoadIsReportedAsSuch)
{
    TempFolder tmp;
    const std::string zip = tmp.path() + "/bad.zip";
    makeZip(zip, {{"vorn.demo.ini", "[setup]\nmusicdirectory=music\n"}});
    fs::copy_file(VE_VORN_EXE, tmp.path() + "/party");
    const std::string bytes = readText(zip);
    ASSERT_TRUE(platformAppendPayload(tmp.path() + "/party", VE_RESOURCE_DEMO, bytes.data(), bytes.size()));
    const ShellOutcome o = shell(tmp.path(), "./party" + CAPTURE);
    EXPECT_EQ(o.code, 255) << o.output;
    EXPECT_NE(o.output.find("No parts!"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("failed to play"), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("damaged"), std::string::npos) << o.output;
}
