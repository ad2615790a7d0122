/*
 * Checks the code page 437 fallbacks for output without Unicode. cp437LineDrawing gives a
 * line-drawing character, or 0 when a byte has none. cp437AsciiFallback gives an ASCII character
 * for every byte.
 */
#include <gtest/gtest.h>

#include "platform/cp437.h"

TEST(Cp437, StandInsWithoutUnicode) {
    struct Case { int byte; char lineDrawing; char ascii; } cases[] = {
        {0xDA, 'l', '+'}, {0xC9, 'l', '+'}, {0xBF, 'k', '+'}, {0xBB, 'k', '+'}, {0xC0, 'm', '+'},
        {0xBC, 'j', '+'}, {0xC4, 'q', '-'}, {0xCD, 'q', '='}, {0xB3, 'x', '|'}, {0xBA, 'x', '|'},
        {0xC5, 'n', '+'}, {0xCC, 't', '+'}, {0xB9, 'u', '+'}, {0xCA, 'v', '+'}, {0xCB, 'w', '+'},
        {0xB0, 'a', '#'}, {0xDB, '0', '#'}, {0x18, '-', '*'}, {0xF8, 'f', 'o'}, {0x82, 0, 'e'},
        {0x41, 0, 'A'},   {0x00, 0, ' '},   {0xFF, 0, ' '},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437LineDrawing(static_cast<std::uint8_t>(c.byte)), c.lineDrawing) << std::hex << c.byte;
        EXPECT_EQ(cp437AsciiFallback(static_cast<std::uint8_t>(c.byte)), c.ascii) << std::hex << c.byte;
    }
    // All 256 bytes, control bytes included, must fall back to a printable character from space to
    // tilde.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = cp437AsciiFallback(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << std::hex << byte;
    }
}
