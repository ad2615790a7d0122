#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/line_cursor.h"

// The graphics screen's line editor on the first four characters of a
// longer text: what each key does to the text and the cursor, which keys are
// refused (a beep), and that the characters past the edited ones never move.
TEST(GraphLineCursor, KeysOnTheEditedCharacters) {
    struct Case {
        const char* label;
        std::vector<KeyCode> keys;
        bool insert;
        const char* text;  // afterwards
        std::size_t position;
        bool refused;  // the last key
    } cases[] = {
        {"typed over", {keyForChar('z')}, false, "zbcdxy", 1, false},
        {"inserted, the fourth falls off", {keyForChar('z')}, true, "zabcxy", 1, false},
        {"Backspace pulls the rest left", {Key::Right, Key::Backspace}, false, "bcd xy", 0, false},
        {"Del pulls the rest left", {Key::Right, Key::Del}, false, "acd xy", 1, false},
        {"Backspace at the start", {Key::Backspace}, false, "abcdxy", 0, true},
        {"Left at the start", {Key::Left}, false, "abcdxy", 0, true},
        {"End goes past the last character", {Key::End}, false, "abcdxy", 4, false},
        {"Right at the end", {Key::End, Key::Right}, false, "abcdxy", 4, true},
        {"Del at the end", {Key::End, Key::Del}, false, "abcdxy", 4, true},
        {"typing at the end", {Key::End, keyForChar('z')}, true, "abcdxy", 4, true},
        {"Home", {Key::End, Key::Home}, false, "abcdxy", 0, false},
        {"a Ctrl letter", {ctrlKey('A')}, false, "abcdxy", 0, true},
        {"a function key", {Key::F1}, false, "abcdxy", 0, true},
    };
    for (const Case& c : cases) {
        GraphLineCursor cursor("abcdxy", 4, c.insert);
        LineKeyEffect effect;
        for (const KeyCode key : c.keys) effect = cursor.press(key);
        EXPECT_EQ(cursor.text(), c.text) << c.label;
        EXPECT_EQ(cursor.position(), c.position) << c.label;
        EXPECT_EQ(effect.refused, c.refused) << c.label;
    }
    GraphLineCursor cursor("abcd", 4, true);
    cursor.press(Key::Ins);
    EXPECT_FALSE(cursor.insert());
    cursor.press(keyForChar('z'));
    EXPECT_EQ(cursor.text(), "zbcd");
}
