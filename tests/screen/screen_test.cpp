/*
 * Tests the screen helpers against a HeadlessConsole, which keeps each cell's character and
 * attribute and hands out keys from a script. Each test builds a fresh console and a Screen over
 * it, calls the helpers, then reads cells back through the console's text, character and attribute
 * accessors. Rows run 0 to 24 and columns 0 to 79. The input tests also check that every scripted
 * key was taken.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_util.h"

// Column -1 centres the text at 40 minus half its length, rounded down, so "abcd" starts at 40 - 2
// = 38 and an 80-character string at 0; text past column 79 carries on at column 0 of the next
// row.
TEST(PutString, PlacementCentringAndWrap) {
    struct Case { const char* text; int column; int row; int expectedColumn; } cases[] = {
        {"abc", -1, 3, 39},  // 40 - 3 / 2
        {"abcd", -1, 3, 38},
        {"xy", 5, 10, 5},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        Screen screen(console);
        putString(screen, c.text, 0x1E, c.row, c.column);
        EXPECT_EQ(console.text(c.row, c.expectedColumn, static_cast<int>(std::strlen(c.text))), c.text) << c.text;
        EXPECT_EQ(console.attribute(c.row, c.expectedColumn), 0x1E);
        // The blank cell left of the start shows that centring writes no padding before the text.
        EXPECT_EQ(console.character(c.row, c.expectedColumn - 1), ' ');
    }
    HeadlessConsole console;
    Screen screen(console);
    putString(screen, std::string(80, 'x'), 0x07, 2, -1);
    EXPECT_EQ(console.row(2), std::string(80, 'x'));
    // 78 + 5 passes 80, so two characters land on row 5 and the other three begin row 6.
    putString(screen, "12345", 0x07, 5, 78);  // runs on into the next row
    EXPECT_EQ(console.text(5, 78, 2), "12");
    EXPECT_EQ(console.text(6, 0, 3), "345");
    // Row 24 is the last row, so once column 79 is written the rest of the string is dropped.
    putString(screen, "tail", 0x07, 24, 78);  // nothing past the last cell
    EXPECT_EQ(console.text(24, 78, 2), "ta");
}

// putStringLimited writes at most n - 1 characters, and none when n is 0 or 1; the blank cell just
// after the run shows that the limit stopped it, not the 60-character string.
TEST(PutString, LimitedWritesAtMostNMinusOne) {
    struct Case { int n; int written; } cases[] = {{39, 38}, {1, 0}, {0, 0}, {5, 4}};
    for (const Case& c : cases) {
        HeadlessConsole console;
        Screen screen(console);
        putStringLimited(screen, std::string(60, 'a'), 0x07, 1, 0, c.n);
        EXPECT_EQ(console.text(1, 0, c.written), std::string(static_cast<std::size_t>(c.written), 'a')) << c.n;
        EXPECT_EQ(console.character(1, c.written), ' ') << c.n;
    }
}

// Style 4 puts one character in every border cell, corners included, and leaves the inside blank;
// fillAttributes sets 0x4E over the whole screen first, so the unchanged attributes show that
// drawFrame writes characters only.
TEST(DrawFrame, StylesChangeOnlyCharacters) {
    HeadlessConsole console;
    Screen screen(console);
    fillAttributes(screen, 0x4E, 0, 0, 24, 79);
    drawFrame(screen, 2, 3, 6, 10, 4);
    for (int column = 3; column <= 10; ++column) {
        EXPECT_EQ(console.character(2, column), 0xB0);
        EXPECT_EQ(console.character(6, column), 0xB0);
    }
    EXPECT_EQ(console.character(4, 3), 0xB0);
    EXPECT_EQ(console.character(4, 10), 0xB0);
    EXPECT_EQ(console.character(4, 5), ' ');
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) ASSERT_EQ(console.attribute(row, column), 0x4E);

    drawFrame(screen, 10, 10, 11, 11, 1);  // no horizontal or vertical pieces
    EXPECT_EQ(console.text(10, 10, 2), "\xC9\xBB");
    EXPECT_EQ(console.text(11, 10, 2), "\xC8\xBC");
    // With style 2 a four-column frame has two horizontal pieces between its corners and two
    // blanks between the side pieces.
    drawFrame(screen, 13, 0, 15, 3, 2);
    EXPECT_EQ(console.text(13, 0, 4), "\xD5\xCD\xCD\xB8");
    EXPECT_EQ(console.text(14, 0, 4), "\xB3  \xB3");
}

// Rectangle bounds are inclusive; fillAttributes changes only attributes, fillCharacters only
// characters, clearRect both.
TEST(Rectangles, FillsKeepTheOtherByte) {
    HeadlessConsole console;
    Screen screen(console);
    putString(screen, "hello", 0x1F, 3, 0);
    fillAttributes(screen, 0x70, 3, 1, 3, 3);
    EXPECT_EQ(console.text(3, 0, 5), "hello");
    EXPECT_EQ(console.attribute(3, 0), 0x1F);
    EXPECT_EQ(console.attribute(3, 1), 0x70);
    EXPECT_EQ(console.attribute(3, 4), 0x1F);
    fillCharacters(screen, '*', 3, 0, 3, 1);
    EXPECT_EQ(console.text(3, 0, 5), "**llo");
    EXPECT_EQ(console.attribute(3, 0), 0x1F);
    clearRect(screen, 3, 1, 3, 2, 0x4A);
    EXPECT_EQ(console.text(3, 0, 5), "*  lo");
    EXPECT_EQ(console.attribute(3, 1), 0x4A);
    // Without an attribute argument, clearRect gives the cleared cell 0x07.
    clearRect(screen, 3, 0, 3, 0);
    EXPECT_EQ(console.attribute(3, 0), 0x07);
}

// The stack holds nine screens: pushScreen returns 0 while there is room and 1 when full, and the
// depth stays 9. restoreScreen with true pops the copy it restores, and with false keeps it; on an
// empty stack it returns 3.
TEST(ScreenStack, NineDeepAndRestoreWithoutPop) {
    HeadlessConsole console;
    Screen screen(console);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(pushScreen(screen), 0) << i;
    EXPECT_EQ(pushScreen(screen), 1);
    EXPECT_EQ(screenStackDepth(screen), 9);
    EXPECT_EQ(restoreScreen(screen, true), 0);
    EXPECT_EQ(pushScreen(screen), 0);
    clearScreenStack(screen);
    EXPECT_EQ(restoreScreen(screen, true), 3);

    putString(screen, "before", 0x07, 0, 0);
    ASSERT_EQ(pushScreen(screen), 0);
    putString(screen, "after!", 0x07, 0, 0);
    // Restoring without popping leaves the same copy for the popping restore below, which brings
    // back "before" a second time and empties the stack.
    EXPECT_EQ(restoreScreen(screen, false), 0);
    EXPECT_EQ(console.text(0, 0, 6), "before");
    putString(screen, "again!", 0x07, 0, 0);
    EXPECT_EQ(restoreScreen(screen, true), 0);
    EXPECT_EQ(console.text(0, 0, 6), "before");
    EXPECT_EQ(screenStackDepth(screen), 0);
}

TEST(ScreenStack, UserScreenComesBackWithCursor) {
    HeadlessConsole console;
    Screen screen(console);
    putString(screen, "user", 0x07, 0, 0);
    setCursorPosition(screen, 7, 9);
    setCursorShape(screen, 0, 7);
    // The saved user screen carries the text, cursor position and cursor shape, so the restore
    // must undo the clear, the hidden cursor and the new shape.
    saveUserScreen(screen);
    clearRect(screen, 0, 0, 24, 79, 0x1F);
    hideCursor(screen);
    setCursorShape(screen, 6, 7);
    restoreUserScreen(screen);
    EXPECT_EQ(console.text(0, 0, 4), "user");
    EXPECT_EQ(getCursorPosition(screen).row, 7);
    EXPECT_EQ(getCursorPosition(screen).column, 9);
    EXPECT_EQ(getCursorShape(screen).start, 0);
}

// A field of width w holds w - 1 characters because the buffer keeps a terminator. The cursor
// stops on the last of them, so Right stops at 3 for width 5. A typed character replaces the one
// under the cursor, as 'b' replaces 'a' after two Lefts.
TEST(InputLine, ExitKeysAndLimits) {
    using enum LineExit;
    struct Case { const char* keys; int width; LineExit result; const char* buffer; int cursorDuring; } cases[] = {
        {"ab<Enter>", 6, enter, "ab   ", -1},
        {"ab<Esc>", 6, escape, "ab   ", -1},
        {"abc<BS>x<F10>", 6, f10, "abx  ", -1},
        {"abcdefg<Enter>", 6, enter, "abcde", -1},  // width 6 holds five characters
        {"abcde<Up>", 5, up, "abcd", -1},       // the fifth letter is ignored
        {"<BS>z<Down>", 5, down, "z   ", -1},     // Backspace at 0 does nothing
        {"<Right><Right><Right><Right><Right>q<Enter>", 5, enter, "   q", -1},  // Right stops at 3
        {"a<Left><Left>b<Enter>", 5, enter, "b   ", -1},
        {"a\x7f<F1><0x0001>b<Enter>", 5, enter, "b   ", -1},  // DEL is Backspace; F1 and control codes do nothing
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Screen screen(console);
        // The cursor is parked away from the field so that the check after inputLine shows it is
        // put back.
        setCursorPosition(screen, 20, 20);
        char buffer[16];
        fillBlanks(buffer, c.width);
        putString(screen, buffer, 0x4F, 10, 5);
        EXPECT_EQ(inputLine(screen, buffer, 0x4F, {10, 5, c.width}), c.result) << c.keys;
        EXPECT_STREQ(buffer, c.buffer) << c.keys;
        EXPECT_EQ(console.text(10, 5, c.width - 1), c.buffer) << c.keys;
        EXPECT_EQ(getCursorPosition(screen).row, 20) << c.keys;  // put back on leaving
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
    }
}

// Only printable ASCII is entered. 0x7F acts as Backspace, which does nothing at the start. 0x01,
// 0x1F and 0x80 are refused, and 0x1E7E, with 0x7E in its low byte, gives '~'.
TEST(InputLine, CharacterRangeIsPrintableAscii) {
    HeadlessConsole console;
    Screen screen(console);
    for (KeyCode key : {KeyCode{0x0E7F}, KeyCode{0x0001}, KeyCode{0x001F}, KeyCode{0x0080}, KeyCode{0x1E7E}})
        console.addKey(key);
    console.addKeys("<Enter>");
    char buffer[6];
    fillBlanks(buffer, 6);
    EXPECT_EQ(inputLine(screen, buffer, 0x07, {0, 0, 6}), LineExit::enter);
    EXPECT_STREQ(buffer, "~    ");
}

// trimRight drops trailing blanks but keeps one when the text is all blanks. One table checks both
// the char array and the std::string overloads.
TEST(TextUtilities, TrimCentreBlanksRepeat) {
    struct Trim { const char* in; const char* out; } trims[] = {
        {"", ""}, {" ", " "}, {"a", "a"}, {"ab  ", "ab"}, {"    ", " "}, {" a ", " a"}};
    for (const Trim& t : trims) {
        char buffer[16];
        std::strcpy(buffer, t.in);
        trimRight(buffer);
        EXPECT_STREQ(buffer, t.out) << '"' << t.in << '"';
        std::string s = t.in;
        trimRight(s);
        EXPECT_EQ(s, t.out);
    }
    // centreText puts 40 minus half the length on each side: "abcd" gets 38 and 38 for 80
    // characters, and "abcde" 38 and 38 for 81.
    EXPECT_EQ(centreText("abcd"), std::string(38, ' ') + "abcd" + std::string(38, ' '));
    EXPECT_EQ(centreText("abcde").size(), 81u);
    EXPECT_EQ(centreText("abcde").substr(38, 5), "abcde");

    char buffer[64];
    // Filling with 'x' first makes a missing terminator show up as extra characters.
    std::memset(buffer, 'x', sizeof buffer);
    // fillBlanks writes n - 1 blanks and a terminator and returns n - 1; for 0 it returns -1 and
    // writes nothing.
    EXPECT_EQ(fillBlanks(buffer, 42), 41);
    EXPECT_EQ(std::string(buffer), std::string(41, ' '));
    EXPECT_EQ(fillBlanks(buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'x';
    EXPECT_EQ(fillBlanks(buffer, 0), -1);
    EXPECT_EQ(buffer[0], 'x');

    // repeatChar caps its result at 255 characters, and a negative count gives 255 as well.
    EXPECT_EQ(repeatChar('-', 300).size(), 255u);
    EXPECT_EQ(repeatChar('-', -1).size(), 255u);
    EXPECT_EQ(repeatChar('-', 0), "");
    EXPECT_EQ(repeatChar('=', 3), "===");
}

// readKey returns 0x1E61 for the scripted "a", with 'a' in the low byte. An empty script throws
// KeyScriptExhausted instead of waiting, and an unknown key name throws std::invalid_argument.
TEST(HeadlessConsole, EmptyScriptFailsInsteadOfHanging) {
    HeadlessConsole console("a");
    Screen screen(console);
    EXPECT_EQ(readKey(screen), 0x1E61);
    EXPECT_THROW(readKey(screen), KeyScriptExhausted);
    EXPECT_THROW(console.addKeys("<Nope>"), std::invalid_argument);
}
