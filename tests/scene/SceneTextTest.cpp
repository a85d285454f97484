/*
 * Checks that binary scenes and their text form convert into each other without losing a byte.
 * sceneBytes makes a binary scene from readable text, dumpSceneText writes it out as text, and
 * buildSceneText turns that text back into bytes to compare with the first ones. The inputs are
 * hand-written fixtures, a scene with one very long chunk, and random payloads. Other tests pass
 * in broken text or a cut file and look for the expected words in the error. The last test takes
 * the same path through the vornscene program and files on disk.
 */
#include "scene/SceneFile.h"
#include "scene/SceneText.h"
#include "scene/SceneWriter.h"
#include "tests/scene/SceneFixtures.h"
#include "tests/support/ReporterCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string dumpOf(const std::vector<unsigned char>& bytes)
{
    // EXPECT is used because ASSERT needs a function that returns void. After a failure the error
    // is reported and the caller still gets whatever text there is.
    std::string text, error;
    EXPECT_TRUE(dumpSceneText(bytes, "t.vorn", text, error)) << error;
    return text;
}

// dump -> build gives back the same bytes, and the dump of those is the same text.
void expectRoundTrip(const std::vector<unsigned char>& bytes)
{
    const std::string text = dumpOf(bytes);
    std::vector<unsigned char> again;
    std::string error;
    // A failure here leaves only this helper, so the calling test goes on with its next fixture.
    ASSERT_TRUE(buildSceneText(text, again, error)) << error << "\n" << text;
    EXPECT_EQ(again, bytes) << text;
}

// The first entry is also the input of the command-line tool test, so its place matters. Its
// 0x7fc00001 is a NaN with a payload bit set, and its -0 has a sign bit. Both come back only if
// the text keeps the exact bits.
const char* const FIXTURES[] = {
    // every readable form
    R"(FORM VORN
SCEN { NAME "a \"quoted\" \\ name" FNAM "C:\\scenes\\x.lws"
  PRPS { PROP int "frameEnd" -5 PROP float "fps" 29.97 PROP string "s" "" PROP vec "v" 1 -0 1e-30
         PROP int2 "r" 640 480 PROP float2 "q" 0x7fc00001 -inf }
  CHAN { NAME "renderCamera" TYPE 2 VALS { VRUN 3 0.1 VDAT 0 : VDAT 9 : 1 2 3 4 5 6 7 8 9 } } }
)",
    // legacy layout, with a chunk before SCEN that keeps 4-byte sizes
    R"(FORM VORN legacy
CGRP { NAME "early" }
SCEN { NAME "old" PRPS { PROP int "frameEnd" 10 } }
OBJE { NAME "Box" }
)",
    // unknown chunks, odd ids, non-canonical leaves, trailing bytes
    R"(FORM VORN
XXXX raw < 01 02 03 >
"\x01A B" raw < >
OBJE { NAME "A" PROP raw < 00 00 00 07 61 00 > PRPS { NAME "in PRPS" } TYPE raw < 01 > }
LIGH { VALS raw < 00 > CHAN { NAME raw < 41 00 ff > } }
CGRP { CHAN { VALS { VRUN raw < 00 00 00 01 00 00 00 00 ff ff > } } }
trailing < 00 00 >
)",
};

} // namespace

TEST(SceneText, FixturesRoundTripByteForByte)
{
    ReporterCapture capture;
    for (const char* fixture : FIXTURES)
        expectRoundTrip(sceneBytes(fixture));
}

TEST(SceneText, DumpIsReadable)
{
    ReporterCapture capture;
    const std::string text = dumpOf(sceneBytes(R"(FORM VORN
OBJE { NAME "Box" PRPS { PROP float "x" 0.1 } }
CGRP { CHAN { VALS { VRUN 1001 0 VDAT 2 : 0.5 1 } } }
)"));
    EXPECT_EQ(text, "FORM VORN\n"
                    "OBJE {\n"
                    "  NAME \"Box\"\n"
                    "  PRPS {\n"
                    "    PROP float \"x\" 0.1\n"
                    "  }\n"
                    "}\n"
                    "CGRP {\n"
                    "  CHAN {\n"
                    "    VALS {\n"
                    "      VRUN 1001 0\n"
                    "      VDAT 2 : 0.5 1\n"
                    "    }\n"
                    "  }\n"
                    "}\n");
}

TEST(SceneText, LargeAndRandomFilesRoundTrip)
{
    ReporterCapture capture;
    // 20000 floats take 80000 bytes, more than a 16-bit size can count. Most of the sevenths have
    // no exact float value, so the dump must print enough digits to give the same float back.
    std::vector<float> values(20000);
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = float(k) / 7.0f;
    CVeSceneWriter w;
    w.open(veChunkId("SCEN"));
    w.string(veChunkId("NAME"), "big");
    w.close();
    w.open(veChunkId("CGRP"));
    w.open(veChunkId("CHAN"));
    w.open(veChunkId("VALS"));
    w.vdat(values);
    w.close();
    w.close();
    w.close();
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(w.finish(bytes));
    expectRoundTrip(bytes);

    // Random property payloads where the reader skips them: whatever the dump
    // decodes must re-encode exactly.
    std::srand(7);
    for (int round = 0; round < 300; ++round) {
        CVeSceneWriter r;
        r.open(veChunkId("OBJE"));
        for (int k = 0; k < 4; ++k) {
            std::vector<unsigned char> payload(size_t(std::rand() % 24));
            // About one byte in three is zero, far more than evenly random bytes would give.
            for (auto& b : payload)
                b = std::rand() % 3 == 0 ? 0 : uint8_t(std::rand());
            if (payload.size() >= 4)
                payload[3] = uint8_t(1 + std::rand() % 6), payload[0] = payload[1] = payload[2] = 0;
            // The length can be 0, and data() may then be null.
            r.raw(veChunkId("PROP"), payload.data(), payload.size());
        }
        r.close();
        std::vector<unsigned char> out;
        ASSERT_TRUE(r.finish(out));
        const std::string text = dumpOf(out);
        std::vector<unsigned char> again;
        std::string error;
        // This ASSERT stands in the test body, so the first text that does not build ends all the
        // rounds, unlike the one in expectRoundTrip.
        ASSERT_TRUE(buildSceneText(text, again, error)) << error << "\n" << text;
        EXPECT_EQ(again, out) << text;
    }
}

TEST(SceneText, BuildReportsTheLineOfAMistake)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"FORM VORN\nOBJE {\n  NAME \"x\"\n", "'{' is never closed"},
        {"FORM VORN\nOBJE { PRPS {\n PROP double \"x\" 1 } }", "line 3: unknown property type 'double'"},
        {"FORM VORN\nCGRP { CHAN { VALS {\nVDAT 3 : 1 2 } } }", "line 3"},
        {"FORM VORN\nOBJE { NAME \"unclosed }\n", "line 2: string is not closed"},
        {"FORM VORN\nTOOLONG { }", "four-character chunk id"},
        {"FORM VORN\nXXXX raw < 0g >", "not hex"},
        {"FORM AIFF\n", "expected VORN"},
        {"FORM VORN\nOBJE { TYPE 99999999999 }", "not a 32-bit integer"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> out;
        std::string error;
        EXPECT_FALSE(buildSceneText(c.text, out, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(SceneText, DumpRefusesMalformedFiles)
{
    ReporterCapture capture;
    std::vector<unsigned char> bytes = sceneBytes("FORM VORN\nOBJE { NAME \"abc\" }\n");
    // With the last two bytes gone, the stored chunk sizes promise more data than the file holds.
    bytes.resize(bytes.size() - 2);
    std::string text, error;
    EXPECT_FALSE(dumpSceneText(bytes, "cut.vorn", text, error));
    EXPECT_NE(error.find("cut.vorn"), std::string::npos) << error;
}

TEST(SceneText, ToolBuildsAndDumpsFiles)
{
    const std::string tool = std::string(VE_BINARY_DIR) + "/tools/vornscene/vornscene";
    const std::string dir = std::string(VE_BINARY_DIR) + "/tests/scene";
    {
        // The inner scope closes the stream, so the text is on disk before the tool reads it.
        std::ofstream out(dir + "/tool.txt");
        out << FIXTURES[0];
    }
    ASSERT_EQ(std::system((tool + " build " + dir + "/tool.txt -o " + dir + "/tool.vorn").c_str()), 0);
    ASSERT_EQ(std::system((tool + " dump " + dir + "/tool.vorn -o " + dir + "/tool2.txt 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((tool + " build " + dir + "/tool2.txt -o " + dir + "/tool2.vorn").c_str()), 0);
    std::ifstream a(dir + "/tool.vorn", std::ios::binary), b(dir + "/tool2.vorn", std::ios::binary);
    std::string x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
    // Two files that could not be read would also compare equal, as two empty strings.
    EXPECT_FALSE(x.empty());
    EXPECT_EQ(x, y);
    EXPECT_NE(std::system((tool + " dump " + dir + "/tool.txt 2>/dev/null >/dev/null").c_str()), 0)
        << "a text file is not a scene";
    EXPECT_NE(std::system((tool + " build " + dir + "/missing.txt -o " + dir + "/x.vorn 2>/dev/null").c_str()), 0);
}
