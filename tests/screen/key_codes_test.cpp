/*
 * Checks that each key notation parses to exactly one expected code, that keyName output parses
 * back to the same key, and that an unknown bracketed name fails the whole parse.
 */
#include <gtest/gtest.h>

#include "screen/key_codes.h"

TEST(KeyCodes, LettersControlAndAlt) {
    struct Case { const char* notation; KeyCode code; } cases[] = {
        {"Y", 0x1559},     {"y", 0x1579},         {"<C-s>", 0x1F13},    {"<A-g>", 0x2200},
        {"<A-x>", 0x2D00}, {"<C-k>", 0x250B},     {"<C-q>", 0x1011},    {"<C-j>", Key::CtrlJ},
        {"<Enter>", 0x1C0D}, {"<Esc>", 0x011B},   {"<BS>", 0x0E08},     {"\x7f", 0x0E08},
        {" ", 0x3920},     {"1", 0x0231},         {"!", 0x0221},        {"<lt>", 0x333C},
        {"<F10>", 0x4400}, {"<C-PgDn>", 0x7600},  {"<0x0101>", 0x0101}, {"<KP9>", 0x4939},
        {"/", 0x352F},     {".", 0x342E},         {"<C-m>", Key::CtrlM},
    };
    for (const Case& c : cases) {
        const std::vector<KeyCode> keys = parseKeys(c.notation);
        ASSERT_EQ(keys.size(), 1u) << c.notation;
        EXPECT_EQ(keys[0], c.code) << c.notation;
        // Whatever name keyName gives must parse back to the same single key.
        EXPECT_EQ(parseKeys(keyName(c.code)), keys) << c.notation;
    }
    EXPECT_EQ(altKey('g') & 0xFF, 0);
    std::string error;
    // The valid leading a is not kept, because one bad name empties the result.
    EXPECT_TRUE(parseKeys("a<Bogus>", &error).empty());
    EXPECT_FALSE(error.empty());
}
