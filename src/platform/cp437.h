// Code page 437, the character set of the cells, as the terminal shows it:
// every byte as its Unicode character (0x00-0x1F and 0x7F as the PC glyphs),
// and stand-ins for terminals that cannot show Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character the byte shows. 0x00 shows as a blank.
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte that shows the character; -1 when none does. A blank gives 0x20,
// never 0x00.
int unicodeToCp437(char32_t character);

// The bytes as UTF-8 text.
std::string cp437ToUtf8(std::string_view bytes);

// For terminals without Unicode: the VT100 line-drawing letter that draws the
// byte's glyph (box pieces, shades, blocks, arrows, degree, plus-minus, ...),
// or 0 when there is none.
char cp437LineDrawing(std::uint8_t byte);
// An ASCII character that stands in for the byte (itself for 0x20-0x7E).
char cp437AsciiFallback(std::uint8_t byte);
