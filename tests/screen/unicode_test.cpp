// Unicode on the screen: UTF-8 text, what a cell shows, characters typed as
// keys, and the line editor taking UTF-8 names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/headless_console.h"
#include "screen/key_codes.h"
#include "screen/screen.h"
#include "screen/unicode.h"

TEST(Utf8, DecodeAndEncode) {
    struct Case { std::string bytes; std::u32string characters; } cases[] = {
        {"caf\xC3\xA9", U"café"},
        {"\xD0\x9F\xE2\x82\xAC\xF0\x9F\x98\x80", U"П€😀"},
        {"a\xC3", U"a\uFFFD"},               // cut short
        {"\x80z", U"\uFFFDz"},               // a stray continuation byte
        {"\xC0\xAF", U"\uFFFD\uFFFD"},       // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.characters) << c.bytes;
    EXPECT_EQ(encodeUtf8(U"café П€😀"), "caf\xC3\xA9 \xD0\x9F\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8Prefix(U"aéé", 4), "a\xC3\xA9");  // a whole character or none
}

// Characters put as text show in their cells; controls as their PC glyphs,
// C1 controls as U+FFFD. The program's own bytes still go in as CP437.
TEST(PutText, CellsShowTheCharacters) {
    HeadlessConsole console;
    Screen screen(console);
    putText(screen, U"Мир ö\u0001\u0085", 0x1E, 3, 10);
    EXPECT_EQ(console.utf8Text(3, 10, 7), "Мир ö☺\xEF\xBF\xBD");
    EXPECT_EQ(console.attribute(3, 16), 0x1E);
    putString(screen, "\xC9\x94", 0x07, 4, 0);
    EXPECT_EQ(console.codePoint(4, 0), U'╔');
    EXPECT_EQ(console.codePoint(4, 1), U'ö');
    // Read back as CP437 bytes, '?' for a character code page 437 lacks.
    EXPECT_EQ(console.text(3, 10, 5), "??? \x94");
    EXPECT_EQ(console.character(3, 14), 0x94);
}

TEST(KeyCodes, CharactersBeyondAscii) {
    EXPECT_EQ(parseKeys("aö<Enter>Ж"), (std::vector<KeyCode>{0x1E61, unicodeKey(U'ö'), Key::Enter, unicodeKey(U'Ж')}));
    struct Case { KeyCode key; char32_t typed; } cases[] = {
        {0x1E61, U'a'},  {Key::Space, U' '},    {Key::Keypad7, U'7'}, {unicodeKey(U'ő'), U'ő'},
        {0x0094, U'ö'},  {Key::Enter, 0},       {ctrlKey('T'), 0},    {altKey('X'), 0},
        {Key::F1, 0},    {0x0E7F, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(typedCharacter(c.key), c.typed) << keyName(c.key);
    EXPECT_EQ(keyName(unicodeKey(U'ő')), "ő");
    // A Unicode key has no character in its low byte for letter tests to find.
    EXPECT_EQ(unicodeKey(U'Ł') & 0xFF, 0u);
}

// The line editor of name prompts takes any character and keeps the buffer
// UTF-8, refusing (with a tone) what its bytes cannot hold.
TEST(InputLine, Utf8Names) {
    struct Case { const char* keys; LineText text; const char* buffer; const char* shown; int tones; } cases[] = {
        {"café<Enter>", LineText::utf8, "caf\xC3\xA9", "café ", 0},
        {"cafés<Enter>", LineText::utf8, "caf\xC3\xA9", "café ", 1},   // the s does not fit the 5 bytes
        {"жж<Left>x<Enter>", LineText::utf8, "\xD0\xB6x  ", "жx   ", 0},
        {"ab<BS>é<Enter>", LineText::utf8, "a\xC3\xA9  ", "aé   ", 0},
        {"café<Enter>", LineText::ascii, "caf  ", "caf  ", 0},         // ASCII prompts as before
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Screen screen(console);
        char buffer[6];
        std::memset(buffer, ' ', 5);
        buffer[5] = '\0';
        EXPECT_EQ(inputLine(screen, buffer, 0x1F, {10, 5, 6}, c.text), LineExit::enter) << c.keys;
        EXPECT_EQ(std::string(buffer), c.buffer) << c.keys;
        EXPECT_EQ(console.utf8Text(10, 5, 5), c.shown) << c.keys;
        EXPECT_EQ(static_cast<int>(console.tones.size()), c.tones) << c.keys;
    }
}
