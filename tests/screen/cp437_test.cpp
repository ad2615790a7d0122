/*
 * Checks the screen's byte-to-character table for code page 437: single bytes, a round trip
 * through unicodeToCp437 for every byte but zero, and whole strings converted to UTF-8.
 */
#include <gtest/gtest.h>

#include <set>

#include "screen/cp437.h"

TEST(Cp437, Glyphs) {
    struct Case { int byte; char32_t character; } cases[] = {
        {0x00, U' '},    {0x01, U'☺'},    {0x07, U'•'},    {0x0D, U'♪'},    {0x10, U'►'},    {0x18, U'↑'},
        {0x19, U'↓'},    {0x1A, U'→'},    {0x1B, U'←'},    {0x1F, U'▼'},    {0x20, U' '},    {0x41, U'A'},
        {0x7E, U'~'},    {0x7F, U'⌂'},    {0x80, U'Ç'},    {0x82, U'é'},    {0x9E, U'₧'},    {0xB0, U'░'},
        {0xB1, U'▒'},    {0xB2, U'▓'},    {0xB3, U'│'},    {0xC4, U'─'},    {0xC9, U'╔'},    {0xCD, U'═'},
        {0xDA, U'┌'},    {0xDB, U'█'},    {0xE1, U'ß'},    {0xE6, U'µ'},    {0xF8, U'°'},    {0xFB, U'√'},
        {0xFE, U'■'},    {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c.byte)), c.character) << std::hex << c.byte;
    }
}

// Every byte shows a character of its own, and reading it back gives the byte.
TEST(Cp437, RoundTrip) {
    // Byte 0 is left out because it shows the same blank as 0x20, whose character reads back as
    // 0x20.
    std::set<char32_t> seen;
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t u = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(seen.insert(u).second) << std::hex << byte;
        EXPECT_EQ(unicodeToCp437(u), byte) << std::hex << byte;
    }
    EXPECT_EQ(unicodeToCp437(U' '), 0x20);
    // A character that has no byte in the page gives -1.
    EXPECT_EQ(unicodeToCp437(U'€'), -1);
}

TEST(Cp437, Utf8Text) {
    EXPECT_EQ(cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
    EXPECT_EQ(cp437ToUtf8("ab\x18\xFB\x82"), "ab↑√é");
    // The explicit length keeps the zero byte, which becomes a blank; byte 0xFF becomes U+00A0,
    // which takes two bytes in UTF-8.
    EXPECT_EQ(cp437ToUtf8(std::string_view("\x00\xFF", 2)), " \xC2\xA0");
}
