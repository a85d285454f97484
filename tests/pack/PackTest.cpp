/*
 * Packs small made-up scenes and demos into archives, program copies and data files, then reads
 * the results back with libzip and the unzip tool rather than the code under test alone. The
 * fixture builds a fresh program, scene and source files for each test, and its map of source
 * contents doubles as the expected archive contents. Success paths compare whole archives byte for
 * byte. Failure paths compare the return code, the captured log and a listing of the output
 * folder, so a leftover partial file fails the test as surely as a wrong result. The last tests
 * take a packed program apart again, first intact and then with its bytes altered.
 */
#include "pack/ExtractScene.h"
#include "pack/PackArchive.h"
#include "pack/PackDemo.h"
#include "pack/PackPatterns.h"
#include "pack/PackedArchive.h"
#include "platform/ExecutablePayload.h"
#include "tests/fs/FsTestFiles.h"
#include "tests/support/ReporterCapture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Entries = std::map<std::string, std::string>;

// Every entry of a ZIP, read back with libzip (which checks each CRC).
Entries readZip(const std::string& path)
{
    Entries out;
    int error = 0;
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory, so an
    // archive whose two records of an entry disagree fails to open here.
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(za, nullptr) << path << ": libzip error " << error;
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        // The buffer takes its length from the directory, so the first read must return exactly
        // that many bytes; an empty entry expects 0.
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(zip_fread(f, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
        // Reading exactly the stated size may stop just before the end of the stream, where libzip
        // compares the CRC. One more read forces that: 0 means a proper end, 1 means the entry is
        // longer than stated, and -1 an error such as a wrong CRC.
        char extra;
        EXPECT_EQ(zip_fread(f, &extra, 1), 0) << st.name << ": CRC or length mismatch";
        zip_fclose(f);
        out[st.name] = data;
    }
    // Discard closes the archive without writing, so reading back can't alter the file under test.
    zip_discard(za);
    return out;
}

// A second opinion from a tool that shares no code with libzip. It is false as well when the shell
// can't find unzip, and the path stands in single quotes, so it must not contain one.
bool unzipTestPasses(const std::string& path)
{
    const std::string cmd = "unzip -tqq '" + path + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Data that deflate can't shrink. The fixed seed gives the same bytes in each run, so a failure
// can be repeated.
std::string randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Exactly n bytes of repetitive text that deflates well. Whole lines such as "vertex 1 7" are
// added until n is reached, then the last is cut, so two results of different length share the
// same beginning.
std::string textBytes(std::size_t n)
{
    std::string s;
    for (int i = 0; s.size() < n; ++i)
        s += "vertex " + std::to_string(i % 977) + " " + std::to_string(i * 7 % 131) + "\n";
    s.resize(n);
    return s;
}

// The payload cut out of a program copy, as a file of its own.
std::string cutPayload(const std::string& program, const std::string& out)
{
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(platformReadPayload(program, VE_RESOURCE_DEMO, bytes));
    // The stream is a temporary: it is flushed and closed at the end of this statement, so callers
    // can open the file as soon as the path is returned.
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out;
}

// Holds a program, a scene and the files expected to be packed with it. Files written under the
// scene folder but left out of `sources` must stay out of the archive, which comparing the whole
// map proves.
class Pack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A stand-in for the running program: its bytes and run bit must
        // reach the copy.
        program = tmp.write("bin/vorn", "#!/bin/sh\necho program\n");
        ::chmod(program.c_str(), 0755);
        // The scene itself is not in `sources`, because it is packed under another name,
        // vorn.vorn; tests that compare whole archives add it themselves.
        scene = tmp.write("scene/town.vorn", textBytes(5000));
        sources = {
            {"house.x", textBytes(300000)},
            {"roof.XMORPH", textBytes(20000)},
            {"wall.png", randomBytes(70000, 1)},
            {"scene_backup/house.lwo", textBytes(9000)},
            {"scene_backup/town.lws", textBytes(3000)},
        };
        for (const auto& [name, data] : sources)
            tmp.write("scene/" + name, data);
        // Not packed: another kind, a sub-folder, a source outside scene_backup.
        tmp.write("scene/notes.txt", "no");
        tmp.write("scene/deeper/tree.x", "no");
        tmp.write("scene/stray.lwo", "no");
    }

    // Lists folders as well as files, relative to the given folder, so an empty result means that
    // not even a folder was made. Directory iteration has no set order, hence the sort before
    // comparing.
    std::vector<std::string> filesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(e.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder tmp;
    std::string program, scene;
    Entries sources;
};

} // namespace

TEST_F(Pack, WriterStoresEveryFileAsStandardDeflate)
{
    // Empty, incompressible, larger than one read chunk, and many small ones.
    CVePackArchive list;
    // The sizes matter: 3 << 20 is 3 MiB of text, and the forty files below run from 100 bytes to
    // 100 + 997 * 39 = 38983, so workers finish them at differing times.
    std::map<std::string, std::string> want = {
        {"empty.bin", ""},
        {"noise.bin", randomBytes(300000, 7)},
        {"big/text.txt", textBytes(3 << 20)},
    };
    for (int i = 0; i < 40; ++i)
        want["many/f" + std::to_string(i) + ".txt"] = textBytes(100 + 997 * i);
    for (const auto& [name, data] : want)
        ASSERT_TRUE(list.add(name, tmp.write("in/" + name, data), data.size()));
    // The reader looks names up without regard to case: one name, one file.
    EXPECT_FALSE(list.add("BIG/Text.TXT", tmp.write("in/other", "other"), 5));

    const std::string zip = tmp.path() + "/out.zip";
    // One worker and several must give the same contents. Both passes use the same path, so the
    // second also has to replace an existing archive.
    for (int workers : {1, 3}) {
        SVePackStats stats;
        ASSERT_EQ(vePackWrite(list, zip, &stats, nullptr, workers), 0);
        EXPECT_EQ(readZip(zip), Entries(want.begin(), want.end())) << workers << " workers";
        EXPECT_TRUE(unzipTestPasses(zip));
        // 43 files: three named ones and forty small ones. The refused add above must not be
        // counted.
        EXPECT_EQ(stats.files, want.size());
        EXPECT_EQ(stats.bytesIn, list.totalBytes());
        EXPECT_EQ(stats.bytesOut, fs::file_size(zip));
        // About 4.2 MB go in, of which only the 300000 bytes of noise can't shrink, so staying
        // under half shows that the text was really compressed and not just stored.
        EXPECT_LT(stats.bytesOut, stats.bytesIn / 2);
    }
}

TEST_F(Pack, WriterFailingPartWayLeavesNothing)
{
    CVePackArchive list;
    list.add("a.txt", tmp.write("in/a.txt", textBytes(1000)), 1000);
    // Listed with a size of 10 but never created, so the list accepts it and the failure comes
    // only while writing. It stands between two good files so that there is work before and after
    // it.
    list.add("gone.txt", tmp.path() + "/in/gone.txt", 10);
    list.add("c.txt", tmp.write("in/c.txt", textBytes(1000)), 1000);
    ReporterCapture log;
    const std::string zip = tmp.path() + "/out/archive.zip";
    fs::create_directories(tmp.path() + "/out");
    EXPECT_EQ(vePackWrite(list, zip, nullptr, nullptr), -1);
    EXPECT_TRUE(log.contains("gone.txt")) << log.all();
    // Neither the archive nor any temporary file may remain in the folder.
    EXPECT_TRUE(filesIn(tmp.path() + "/out").empty());
}

TEST_F(Pack, EmptyArchiveIsWrittenWholeOrNotAtAll)
{
    const CVePackArchive none;
    fs::create_directories(tmp.path() + "/out");
    const std::string zip = tmp.path() + "/out/empty.zip";
    SVePackStats stats;
    ASSERT_EQ(vePackWrite(none, zip, &stats, nullptr), 0);
    EXPECT_TRUE(readZip(zip).empty());
    EXPECT_EQ(stats.bytesOut, fs::file_size(zip));
    EXPECT_EQ(filesIn(tmp.path() + "/out"), std::vector<std::string>{"empty.zip"});

    // A folder in the way: the archive cannot take its name.
    const std::string blocked = tmp.path() + "/out/blocked.zip";
    // The folder is given something inside because an empty one could be removed to make way; a
    // folder with contents can't be replaced by a rename.
    fs::create_directories(blocked + "/inside");
    ReporterCapture log;
    EXPECT_EQ(vePackWrite(none, blocked, nullptr, nullptr), -1);
    EXPECT_TRUE(log.contains("Failed to write archive " + blocked)) << log.all();
    // The blocked folder keeps its contents, no temporary file is left beside it, and the archive
    // from the first half is untouched.
    EXPECT_EQ(filesIn(tmp.path() + "/out"), (std::vector<std::string>{"blocked.zip", "blocked.zip/inside", "empty.zip"}));
}

TEST_F(Pack, PatternsMatchOneFolderIgnoringCase)
{
    tmp.write("base/Music/Theme.MP3", "m");
    tmp.write("base/Music/intro.mp3", "m");
    tmp.write("base/Music/cover.jpg", "j");
    tmp.write("base/Music/old/older.mp3", "o");
    tmp.write("base/top.mp3", "t");
    struct Case {
        const char* folder;
        const char* pattern;
        std::vector<std::string> names;
    };
    // Entries keep the spelling on disk, with the folder in front. "Music" and "Music/" give the
    // same single slash, an empty folder gives no leading slash, and a pattern or folder that
    // finds nothing is success with no entries.
    const Case cases[] = {
        {"Music", "*.mp3", {"Music/Theme.MP3", "Music/intro.mp3"}},
        {"Music/", "*.jpg", {"Music/cover.jpg"}},
        {"", "*.mp3", {"top.mp3"}},
        {"Music", "*.ogg", {}},
        {"NoSuchFolder", "*.mp3", {}},
    };
    for (const Case& c : cases) {
        CVePackArchive list;
        EXPECT_EQ(addPattern(list, tmp.path() + "/base/", c.folder, c.pattern), 0);
        std::vector<std::string> names;
        for (const SVePackEntry& e : list.entries())
            names.push_back(e.name);
        // The vectors are compared in order, so Theme.MP3 must come before intro.mp3, as it does
        // when names are sorted by byte value (capital T before small i).
        EXPECT_EQ(names, c.names) << c.folder << " " << c.pattern;
    }
}

TEST_F(Pack, AddFileToArchiveInPlace)
{
    const std::string zip = tmp.path() + "/a.zip";
    // The first call has to create the archive; the third uses a name already in it and must
    // replace that entry, leaving two entries and not three.
    ASSERT_EQ(addFileToArchive(zip, "one.txt", tmp.write("1", "first")), 0);
    ASSERT_EQ(addFileToArchive(zip, "dir/two.txt", tmp.write("2", textBytes(5000))), 0);
    ASSERT_EQ(addFileToArchive(zip, "one.txt", tmp.write("3", "replaced")), 0);
    EXPECT_EQ(readZip(zip), (Entries{{"one.txt", "replaced"}, {"dir/two.txt", textBytes(5000)}}));

    ReporterCapture log;
    EXPECT_EQ(addFileToArchive(zip, "x", tmp.path() + "/missing"), -1);
    EXPECT_TRUE(log.contains("Failed to add file " + tmp.path() + "/missing to archive " + zip))
        << log.all();
    // A failed add leaves the archive readable with its two earlier entries.
    EXPECT_EQ(readZip(zip).size(), 2u);
}

TEST_F(Pack, SceneIntoProgramCopyAndDataFile)
{
    // A copy, as the fixture's map lacks the scene. Being a full comparison, it also fails if
    // notes.txt, deeper/tree.x or stray.lwo gets in.
    Entries want = sources;
    want["vorn.vorn"] = readText(scene);
    const std::string exe = tmp.path() + "/out/party";
    fs::create_directories(tmp.path() + "/out");

    // With false the archive is appended to the program copy; with true, further down, the copy
    // stays plain and the archive goes into a file beside it.
    ASSERT_EQ(packDemo(exe, scene, false, program), 0);
    EXPECT_TRUE(fs::status(exe).permissions() == fs::perms(0755));
    EXPECT_EQ(findPackedArchive(exe).kind, PackedArchiveKind::Resource);
    // The cut archive is written outside the out folder so that it doesn't show up in the listing
    // below.
    const std::string cut = cutPayload(exe, tmp.path() + "/cut.zip");
    EXPECT_EQ(readZip(cut), want);
    EXPECT_TRUE(unzipTestPasses(cut));
    EXPECT_EQ(filesIn(tmp.path() + "/out"), std::vector<std::string>{"party"});

    const std::string exe2 = tmp.path() + "/out/party2.bin";
    ASSERT_EQ(packDemo(exe2, scene, true, program), 0);
    EXPECT_EQ(readText(exe2), readText(program)); // a plain copy
    EXPECT_TRUE(fs::status(exe2).permissions() == fs::perms(0755));
    // The data file's name comes from the output's, with the extension replaced: party2.bin gives
    // party2.dat, not party2.bin.dat.
    EXPECT_EQ(readZip(tmp.path() + "/out/party2.dat"), want);
    EXPECT_TRUE(unzipTestPasses(tmp.path() + "/out/party2.dat"));
    EXPECT_EQ(findPackedArchive(exe2).kind, PackedArchiveKind::DataFile);
}

TEST_F(Pack, FailedPackWritesNothing)
{
    fs::create_directories(tmp.path() + "/out");
    ReporterCapture log;
    // A scene that is not there, and a program that is not there.
    EXPECT_EQ(packDemo(tmp.path() + "/out/a", tmp.path() + "/scene/none.vorn", false, program), -1);
    // With a data file there are two outputs, so a program that can't be copied must leave no .dat
    // behind either.
    EXPECT_EQ(packDemo(tmp.path() + "/out/b", scene, true, tmp.path() + "/bin/none"), -1);
    EXPECT_TRUE(log.contains("none.vorn")) << log.all();
    EXPECT_TRUE(log.contains("Failed to copy " + tmp.path() + "/bin/none")) << log.all();
    EXPECT_TRUE(filesIn(tmp.path() + "/out").empty());
}

TEST_F(Pack, AnOutputThatCannotBeWrittenIsRefusedBeforeAnyWork)
{
    fs::create_directories(tmp.path() + "/out");
    struct Case {
        std::string output, says;
    };
    // In order: the parent folder is missing, the parent is a regular file, and the output path is
    // itself a folder.
    const Case cases[] = {
        {tmp.path() + "/none/party", "the folder " + tmp.path() + "/none is not there"},
        {scene + "/party", scene + " is not a folder"},
        {tmp.path() + "/out", "it is a folder"},
    };
    for (const Case& c : cases) {
        for (bool dataFile : {false, true}) {
            SCOPED_TRACE(c.output);
            // A new capture in each round keeps a message from an earlier case from satisfying
            // this one.
            ReporterCapture log;
            // The input is missing too: only the output may be named, as the
            // listing must not have begun.
            EXPECT_EQ(packDemo(c.output, tmp.path() + "/scene/none.vorn", dataFile, program), -1);
            EXPECT_TRUE(log.contains("Cannot write " + c.output + ": " + c.says)) << log.all();
            EXPECT_FALSE(log.contains("none.vorn")) << log.all();
        }
    }
    ReporterCapture log;
    EXPECT_EQ(packShaders(tmp.path() + "/none/shaders", program), -1);
    EXPECT_TRUE(log.contains("Cannot write " + tmp.path() + "/none/shaders")) << log.all();
    EXPECT_TRUE(filesIn(tmp.path() + "/out").empty());
}

TEST_F(Pack, ADemoNamingFilesItsFoldersDoNotHoldPacksWithAWarningForEach)
{
    tmp.write("demo/scenes/here.vorn", "FORM");
    tmp.write("demo/music/tune.mp3", "mp3");
    tmp.write("demo/fx/glow.hlsl", "hlsl");
    // The program's own shaders are packed too, but not from a sub-folder.
    tmp.write("bin/shaders/Gamma.hlsl", "hlsl");
    tmp.write("bin/shaders/fx/deep.hlsl", "hlsl");
    // The file names are joined to their directories: tune.mp3 with musicdirectory gives
    // music/tune.mp3. Four names lead nowhere: gone.hlsl, gone.vorn, gone.mp3, and here.vorn
    // looked up in the folder "nowhere".
    const std::string demo = tmp.write("demo/show.demo.ini",
                                       "[setup]\nmusicdirectory=music\nshadersdirectory=fx\n"
                                       "[part.1]\ntime=0\nmusic=tune.mp3\ndirectory=scenes\nfilename=here.vorn\n"
                                       "shader.0.name=glow.hlsl\nshader.1.name=gone.hlsl\n"
                                       "extra.0.directory=scenes\nextra.0.filename=gone.vorn\n"
                                       "[part.2]\ntime=100\nmusic=gone.mp3\ndirectory=nowhere\nfilename=here.vorn\n"
                                       "[part.end]\ntime=200\n");
    fs::create_directories(tmp.path() + "/out");
    ReporterCapture log;
    // Missing files only cause warnings: the pack still returns 0.
    ASSERT_EQ(packDemo(tmp.path() + "/out/show", demo, false, program), 0) << log.all();
    const char* const missing[] = {"[part.1] shader.1.name names fx/gone.hlsl, which is not there",
                                   "[part.1] extra.0.filename names scenes/gone.vorn, which is not there",
                                   "[part.2] music names music/gone.mp3, which is not there",
                                   "[part.2] filename names nowhere/here.vorn, which is not there"};
    for (const char* m : missing)
        EXPECT_TRUE(log.contains(m)) << m << "\n" << log.all();
    // The folder is part of the text searched for, since "nowhere/here.vorn" is rightly in the log
    // while "scenes/here.vorn" must not be.
    for (const char* present : {"scenes/here.vorn,", "music/tune.mp3", "fx/glow.hlsl"})
        EXPECT_FALSE(log.contains(present)) << present << "\n" << log.all();

    // A shader of the program's own folder is packed with them; one in a
    // sub-folder of theirs is not.
    log.clear();
    // The demo's own folder has no "shaders" folder, so Gamma.hlsl can only be found in the one
    // beside the program. fx/deep.hlsl does exist there, yet it counts as missing because it isn't
    // packed.
    const std::string engine = tmp.write("demo/engine.demo.ini",
                                         "[setup]\nshadersdirectory=shaders\n[part.1]\ntime=0\n"
                                         "shader.0.name=Gamma.hlsl\nshader.1.name=fx/deep.hlsl\n"
                                         "[part.end]\ntime=100\n");
    ASSERT_EQ(packDemo(tmp.path() + "/out/engine", engine, false, program), 0) << log.all();
    EXPECT_FALSE(log.contains("Gamma.hlsl")) << log.all();
    EXPECT_TRUE(log.contains("[part.1] shader.1.name names shaders/fx/deep.hlsl, which is not there")) << log.all();
}

TEST_F(Pack, ExtractGivesTheSceneSourcesBack)
{
    const std::string exe = tmp.path() + "/party";
    ASSERT_EQ(packDemo(exe, scene, false, program), 0);
    const std::string work = tmp.path() + "/work";
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    // Extraction writes to ExeExtract under the current folder, so the test moves into an empty
    // one and goes back before checking anything.
    fs::current_path(work);
    const int first = extractPackedScene(exe);
    // Starts after the first run, so the log holds messages of the second run only.
    ReporterCapture log;
    // A second run meets its own files: nothing is overwritten.
    tmp.write("work/ExeExtract/Objects/house.lwo", "edited by the artist");
    const int second = extractPackedScene(exe);
    fs::current_path(before);

    EXPECT_EQ(first, 0);
    EXPECT_EQ(readText(work + "/ExeExtract/Images/wall.png"), sources["wall.png"]);
    EXPECT_EQ(readText(work + "/ExeExtract/Scenes/town.lws"), sources["scene_backup/town.lws"]);
    // Every top-level file but meshes and the scene counts as a picture.
    EXPECT_EQ(filesIn(work), (std::vector<std::string>{
                                 "ExeExtract", "ExeExtract/Images", "ExeExtract/Images/roof.XMORPH",
                                 "ExeExtract/Images/wall.png",
                                 "ExeExtract/Objects", "ExeExtract/Objects/house.lwo",
                                 "ExeExtract/Scenes", "ExeExtract/Scenes/town.lws"}));
    // The second run fails as a whole, and the edited file keeps its text.
    EXPECT_EQ(second, -1);
    EXPECT_TRUE(log.contains("already there")) << log.all();
    EXPECT_EQ(readText(work + "/ExeExtract/Objects/house.lwo"), "edited by the artist");
}

// Program copies whose payload was damaged on the way, and archives made to
// reach out of the extraction folder: each is refused with its reason, and
// nothing is written.
TEST_F(Pack, DamagedOrHostilePayloadsAreRefused)
{
    const std::string good = tmp.path() + "/good";
    ASSERT_EQ(packDemo(good, scene, false, program), 0);
    const std::string goodBytes = readText(good);
    // Needed to find the payload from the end of the file: it lies right before a trailer of 24
    // bytes.
    const std::size_t payloadSize = readText(cutPayload(good, tmp.path() + "/p.zip")).size();

    // Overwrites the last 8 bytes of the trailer, the payload length, lowest byte first: a length
    // of 0x1234 is written as 34 12 followed by six zeros.
    auto withLength = [&](std::uint64_t length) {
        std::string b = goodBytes;
        for (int i = 0; i < 8; ++i)
            b[b.size() - 8 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        return b;
    };
    // Builds a program copy with a well-formed payload whose third entry has the given name or,
    // with `link`, is marked as a symbolic link.
    auto hostile = [&](const std::string& name, bool link) {
        const std::string zip = tmp.path() + "/hostile.zip";
        makeZip(zip, {{"vorn.vorn", "scene"}, {"scene_backup/a.lws", "s"}, {name, "x"}});
        if (link) {
            int error = 0;
            zip_t* za = zip_open(zip.c_str(), 0, &error);
            // Index 2 is the third entry, so this relies on makeZip keeping the order of the list.
            // ZIP keeps the Unix mode in the upper 16 bits of the attributes, hence the shift:
            // 0xA1FF becomes 0xA1FF0000.
            zip_file_set_external_attributes(za, 2, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
            zip_close(za);
        }
        std::string b = readText(program);
        const std::string z = readText(zip);
        std::string file = tmp.path() + "/h";
        // The temporary stream closes here, before the payload is appended to the same file; the
        // default mode also empties what an earlier call left.
        std::ofstream(file, std::ios::binary) << b;
        platformAppendPayload(file, VE_RESOURCE_DEMO, z.data(), z.size());
        return readText(file);
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // Cutting 5 bytes leaves 19 of the trailer, enough to tell that it was cut short; cutting 20
    // leaves 4, which is reported like a trailer that is gone. A length equal to the whole file
    // can't fit, as the trailer takes 24 bytes of it. Seven bytes too many still fit, because the
    // program in front has 23, so that case has to be caught by the archive's contents.
    const std::vector<Case> cases = {
        {"trailer cut by 5", goodBytes.substr(0, goodBytes.size() - 5), "cut short"},
        {"trailer cut by 20", goodBytes.substr(0, goodBytes.size() - 20), "trailer is missing or cut"},
        {"trailer gone", goodBytes.substr(0, goodBytes.size() - 24), "trailer is missing or cut"},
        {"length past the start", withLength(goodBytes.size()), "only"},
        {"length too long", withLength(payloadSize + 7), "is damaged"},
        {"length too short", withLength(payloadSize - 7), "is damaged"},
        {"garbage archive", [&] {
             std::string b = goodBytes;
             // Overwrites the second half of the payload, where a ZIP keeps its central directory,
             // and leaves the trailer and its length intact.
             for (std::size_t i = b.size() - 24 - payloadSize / 2; i < b.size() - 24; ++i)
                 b[i] = static_cast<char>(i * 13);
             return b;
         }(), "is damaged"},
        {"climbing name", hostile("scene_backup/../../evil.lwo", false), "\"..\""},
        {"absolute name", hostile("/tmp/scene_backup/evil.lwo", false), "absolute"},
        {"link entry", hostile("scene_backup/evil.lwo", true), "link"},
    };
    const std::string work = tmp.path() + "/work";
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    for (const Case& c : cases) {
        const std::string exe = tmp.path() + "/bad";
        std::ofstream(exe, std::ios::binary | std::ios::trunc) << c.bytes;
        ReporterCapture log;
        // Even with its trailer cut or gone, the copy must count as carrying a demo, so that
        // extraction can give the reason instead of treating it as a plain program.
        EXPECT_TRUE(hasPackedDemo(exe)) << c.what;
        fs::current_path(work);
        const int result = extractPackedScene(exe);
        fs::current_path(before);
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_TRUE(log.contains(c.message)) << c.what << ": " << log.all();
        EXPECT_TRUE(log.contains(exe)) << c.what << ": " << log.all();
        // The archives with a bad third entry also hold a harmless scene_backup/a.lws, so an empty
        // folder shows that the refusal came before the first write, or that nothing written was
        // left.
        EXPECT_TRUE(filesIn(work).empty()) << c.what;
    }
}
