/*
 * Maps each of the 256 code page 437 bytes to its Unicode character through one table, and back
 * through a sorted copy built on first use. It also encodes byte strings as UTF-8 through the same
 * table.
 */
#include "screen/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Row by row, 16 bytes a line.
constexpr char32_t kGlyphs[257] =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

}  // namespace

// A uint8_t always indexes within the 256 glyphs; the 257th entry is the string's terminator.
char32_t cp437ToUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

int unicodeToCp437(char32_t character) {
    // Byte 0 also shows as a blank, and answering here keeps 0x20 as the result.
    if (character == U' ') return 0x20;
    // The characters of bytes 1-255 sorted, for a binary search: tests read
    // every cell of the screen back this way.
    static const std::array<std::pair<char32_t, std::uint8_t>, 255> sorted = [] {
        // Byte 0 is left out, so a blank can only ever be found as 0x20.
        std::array<std::pair<char32_t, std::uint8_t>, 255> pairs{};
        for (int byte = 1; byte < 256; ++byte) {
            pairs[static_cast<std::size_t>(byte - 1)] = {kGlyphs[byte], static_cast<std::uint8_t>(byte)};
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }();
    // Pairing the character with byte 0 finds the first pair holding that character, which is its
    // lowest byte.
    const auto found = std::lower_bound(sorted.begin(), sorted.end(), std::pair<char32_t, std::uint8_t>{character, 0});
    if (found == sorted.end() || found->first != character) return -1;
    return found->second;
}

std::string cp437ToUtf8(std::string_view bytes) {
    std::string text;
    // This is only a lower bound, because characters from 0x80 up take two or three bytes.
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const char32_t u = cp437ToUnicode(static_cast<std::uint8_t>(c));
        if (u < 0x80) {
            text += static_cast<char>(u);
        } else if (u < 0x800) {
            // For example, U+00E9 gives C3 A9.
            text += static_cast<char>(0xC0 | (u >> 6));
            text += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Every character in the table lies below 0x10000, so three bytes are the most needed:
            // U+2502 gives E2 94 82.
            text += static_cast<char>(0xE0 | (u >> 12));
            text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return text;
}
