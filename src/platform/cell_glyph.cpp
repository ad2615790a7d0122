/*
 * Chooses what a terminal is sent for a cell's code point, either by a width test or by a code
 * page 437 lookup.
 */
#include "platform/cell_glyph.h"

#include <cstdint>
#include <cwchar>

#include "platform/cp437.h"

wchar_t terminalCharacter(char32_t character) {
    const auto wide = static_cast<wchar_t>(character);
    if (character < 0x80) return wide;
    return wcwidth(wide) == 1 ? wide : static_cast<wchar_t>(0xFFFD);
}

NarrowGlyph narrowGlyph(char32_t character) {
    const int byte = unicodeToCp437(character);
    // A negative result means no code page 437 byte exists for the character.
    if (byte < 0) return {0, '?'};
    const auto b = static_cast<std::uint8_t>(byte);
    return {cp437LineDrawing(b), cp437AsciiFallback(b)};
}
