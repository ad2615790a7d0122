// Unicode text for the screen: UTF-8 to characters and back, and the
// character a cell shows for any character put into it.
#pragma once

#include <string>
#include <string_view>

// The characters of UTF-8 text. A byte that does not begin a well-formed
// character (a stray continuation byte, an overlong or cut-short sequence, a
// surrogate) gives U+FFFD and decoding goes on with the next byte.
std::u32string decodeUtf8(std::string_view text);

// Appends the character's UTF-8 bytes; a value that is no character (a
// surrogate, above U+10FFFF) appends U+FFFD.
void appendUtf8(std::string& text, char32_t character);
std::string encodeUtf8(std::u32string_view text);

// The UTF-8 bytes of the characters that fit in `bytes` bytes, whole
// characters only: what a field or buffer of that size holds of the text.
std::string utf8Prefix(std::u32string_view text, std::size_t bytes);

// What a cell shows for a character: control characters (U+0000-U+001F,
// U+007F) as the PC glyphs of those bytes, C1 controls, surrogates and
// values above U+10FFFF as U+FFFD, anything else as itself.
char32_t shownCharacter(char32_t character);

// Characters of text (CP437 bytes) as the cells show them.
std::u32string cp437Text(std::string_view bytes);
