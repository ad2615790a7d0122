#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/field_cursor.h"
#include "table/code_page.h"

// Word keys on a UTF-8 text field, whose characters take one or two bytes:
// what a deleted two-byte character leaves at the end is blanks, so the
// bytes still make up the field's length.
TEST(TextFieldCursor, WordKeysOnCharactersOfSeveralBytes) {
    const CodePage utf8 = *CodePage::named("UTF-8");
    const KeyCode ctrlT = ctrlKey('T');
    struct Case {
        const char* label;
        const char* stored;
        std::vector<KeyCode> keys;
        const char32_t* shown;  // the field afterwards, a cell a character
        std::size_t index;      // the cursor afterwards
        bool leaves;            // the last key left the field
    } cases[] = {
        {"Ctrl-T deletes the word and the blank after it", "ab \xC3\xA9\xC3\xA9 ", {ctrlT}, U"\u00E9\u00E9      ", 0,
         false},
        {"Ctrl-T on a run of blanks", "a   b", {Key::Right, ctrlT}, U"ab   ", 1, false},
        {"Ctrl-T on the last word", "ab cd", {Key::Right, Key::Right, Key::Right, ctrlT}, U"ab   ", 3, false},
        {"Ctrl-T on a word of two-byte characters", "\xC3\xA9\xC3\xA9 ab ", {ctrlT}, U"ab      ", 0, false},
        {"Ctrl-Right over two-byte characters", "\xC3\xA9\xC3\xA9 ab ", {Key::CtrlRight}, U"\u00E9\u00E9 ab   ",
         3, false},
        {"Ctrl-Right past the last word leaves", "ab \xC3\xA9\xC3\xA9 ", {Key::CtrlRight, Key::CtrlRight},
         U"ab \u00E9\u00E9   ", 6, true},
        {"Ctrl-Left to the word's start", "ab \xC3\xA9\xC3\xA9 ", {Key::End, Key::CtrlLeft}, U"ab \u00E9\u00E9   ",
         3, false},
        {"Ctrl-Left from a word's start to the word before", "ab \xC3\xA9\xC3\xA9 ",
         {Key::CtrlRight, Key::CtrlLeft}, U"ab \u00E9\u00E9   ", 0, false},
        {"Ctrl-Left on the first position leaves", "ab cd", {Key::CtrlLeft}, U"ab cd", 0, true},
    };
    for (const Case& c : cases) {
        TextFieldCursor cursor(utf8, c.stored);
        TextKeyEffect effect;
        for (const KeyCode key : c.keys) effect = cursor.press(key, false);
        EXPECT_EQ(cursor.shown(), std::u32string(c.shown)) << c.label;
        EXPECT_EQ(cursor.index(), c.index) << c.label;
        EXPECT_EQ(effect.leaves, c.leaves) << c.label;
        EXPECT_EQ(cursor.bytes().size(), std::string(c.stored).size()) << c.label;
    }
}
