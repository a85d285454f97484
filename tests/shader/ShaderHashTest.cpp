/*
 * Pins down how shader macros become cache keys: a macro list is sorted and joined into one text,
 * and a text is turned into a key of 32 symbols. The fixed keys guard the mapping itself, because
 * a changed hash would no longer find entries stored under the old keys. The base-32 step is also
 * tested alone, with whole, partial and empty input.
 */
#include "shader/ShaderHash.h"

#include <gtest/gtest.h>

TEST(ShaderHash, KeysOfKnownMacroTexts)
{
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"", "3ZVJB5AZ5AKM63EVB1PCZVS9VHG93B7P"},
        {"USE_TEX_COLOR ~", "3ENWY4AQVMNAHCHNV441QNTY421XWUQH"},
        {"USE_DISTANT ~", "B9WJ5B3FG36DPDFTRMYMQ7TVATBKN32S"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shaderCacheKey(c.text), c.key) << '"' << c.text << '"';
}

TEST(ShaderHash, EveryTailLengthChangesTheKey)
{
    // Texts of 4n+0..3 bytes go through each tail branch; no two may collide.
    std::vector<std::string> keys;
    // Lengths 4 to 8 leave remainders 0, 1, 2, 3 and 0, and each text extends the one before it.
    for (const char* t : {"ABCD", "ABCDE", "ABCDEF", "ABCDEFG", "ABCDEFGH"})
        keys.push_back(shaderCacheKey(t));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].size(), 32u);
        for (size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_NE(keys[i], keys[j]);
    }
}

TEST(ShaderHash, Base32OfPartialGroups)
{
    const uint8_t ones[3] = {0xFF, 0xFF, 0xFF};
    // 24 bits -> ceil(24/5) = 5 symbols; all-ones bits map to the last symbol
    // and the zero padding shows in the last one.
    EXPECT_EQ(cacheBase32(ones, 3), "ZZZZY");
    const uint8_t zero[5] = {0, 0, 0, 0, 0};
    // 40 bits fill exactly eight 5-bit symbols, so nothing is padded; zero maps to '1'.
    EXPECT_EQ(cacheBase32(zero, 5), "11111111");
    EXPECT_EQ(cacheBase32(zero, 0), "");
}

TEST(ShaderHash, MacrosSortIntoTheSameText)
{
    std::vector<SShaderMacro> a = {{"USE_TEX_COLOR", ""}, {"USE_BLEND_ADD", ""}};
    std::vector<SShaderMacro> b = {{"USE_BLEND_ADD", ""}, {"USE_TEX_COLOR", ""}};
    sortShaderMacros(a);
    sortShaderMacros(b);
    EXPECT_EQ(shaderMacroText(a), "USE_BLEND_ADD ~USE_TEX_COLOR ~");
    EXPECT_EQ(shaderMacroText(a), shaderMacroText(b));

    // A name sorts before a longer one that it begins, and equal names are ordered by value.
    std::vector<SShaderMacro> prefix = {{"USE_AB", ""}, {"USE_A", "2"}, {"USE_A", "1"}};
    sortShaderMacros(prefix);
    EXPECT_EQ(shaderMacroText(prefix), "USE_A 1~USE_A 2~USE_AB ~");
}
