// Code page 437, the PC character set the program's own texts, frames,
// arrows and shades are written in: every byte as the Unicode character it
// shows (0x00-0x1F and 0x7F as the PC glyphs), and back.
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
