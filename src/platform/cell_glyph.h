// What the terminal is sent for a cell's character.
#pragma once

// On a UTF-8 terminal: the character itself when the terminal shows it in
// one column (under the current locale), U+FFFD otherwise, so that wide and
// zero-width characters cannot shift the columns after them.
wchar_t terminalCharacter(char32_t character);

// On a terminal without Unicode: the VT100 line-drawing letter for the
// character's PC glyph (0 when none), and an ASCII stand-in ('?' for a
// character code page 437 lacks).
struct NarrowGlyph {
    char lineDrawing;
    char ascii;
};
NarrowGlyph narrowGlyph(char32_t character);
