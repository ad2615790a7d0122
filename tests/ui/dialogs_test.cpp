/*
 * Checks askYesNo, showMessage and editForm by feeding scripted keys to a headless console over a
 * known screen pattern. Each case then checks the return value, how many keys were consumed, that
 * cells and cursor come back unchanged, the recorded tones and a popup count of zero.
 * WatchingConsole keeps one screen snapshot per key read, so layout checks index those snapshots
 * in key order. Box positions follow from text widths, and the comments on the checks trace that
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "../support/screen_checks.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/dialogs.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

// The cells' characters follow a formula the checks below compute again.
void paintPattern(Ui& ui) {
    TextScreen& screen = ui.video();
    for (int row = 0; row < TextScreen::rows; ++row) {
        for (int column = 0; column < TextScreen::columns; ++column) {
            // Characters cycle through 60 values from '0'; for example row 9, column 59 gives '0'
            // + (99 + 59) % 60 = '0' + 38, which the form layout test recomputes.
            screen.character(row, column) = static_cast<char32_t>('0' + (row * 11 + column) % 60);
            // Masking with 0x7F keeps the blink bit clear in every painted attribute.
            screen.attribute(row, column) = static_cast<std::uint8_t>((row * 5 + column * 7) & 0x7F);
        }
    }
}

using screentest::textAt;
using screentest::WatchingConsole;

// The exact tone list the console must record for a dialog that beeps, compared as a whole so
// order and count matter.
const std::vector<std::pair<int, int>> kBeep = {{250, 100}, {600, 100}};

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace

// Letters answer at once whatever button has the focus, Enter answers for the focused button,
// Cancel counts as No, and focus wraps in both directions.
TEST(AskYesNo, KeysAndResults) {
    struct Case { const char* keys; int result; } cases[] = {
        {"y", 1},
        {"Y", 1},
        {"<Tab><Tab>y", 1},  // whatever button has the focus
        {"n", 0},
        {"N", 0},
        {"c", 0},
        {"C", 0},
        {"<Esc>", 0},
        {"<Enter>", 1},
        {"<Tab><Enter>", 0},
        {"<Tab><Tab><Enter>", 0},  // Cancel answers as No does
        {"<Tab><Tab><Tab><Enter>", 1},
        {"<Space><Right><Down><Enter>", 1},
        {"<Left><Enter>", 0},  // Yes wraps to Cancel
        {"<Left><Left><Left><Enter>", 1},
        {"<Up><Up><Enter>", 0},
        {"x<F1><A-y><C-y><Enter>", 1},  // other keys are ignored
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        paintPattern(ui);
        // A cursor set away from the dialog lets the checks prove the cursor is put back
        // afterwards.
        setCursorPosition(ui, 7, 8);
        const auto before = ui.video().cells;
        EXPECT_EQ(askYesNo(ui, "Escape is pressed.", "Do you want to quit the program?", 0x4A), c.result) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(ui.video().cells, before) << c.keys;
        EXPECT_EQ(getCursorPosition(ui).row, 7) << c.keys;
        EXPECT_EQ(getCursorPosition(ui).column, 8) << c.keys;
        // Every case expects the beep, even one closed straight away with Esc.
        EXPECT_EQ(console.tones, kBeep) << c.keys;
        EXPECT_EQ(ui.popupCount, 0);
    }
}

// Width comes from the longer line: 32 characters make a box from column 22 to 60, and the second
// line starts at 22 + (39 - 32) / 2 = 25.
TEST(AskYesNo, GeometryButtonsAndFocus) {
    // Lines of 18 and 32 characters: columns 22 to 60, rows 14 to 21.
    WatchingConsole console("<Tab><Tab><Tab><Left><Enter>");
    Ui ui(console);
    paintPattern(ui);
    EXPECT_EQ(askYesNo(ui, "Escape is pressed.", "Do you want to quit the program?", 0x4A), 0);
    // Five keys are read, so there are five snapshots, each taken before its key is handled.
    ASSERT_EQ(console.seen.size(), 5u);
    const TextScreen& first = console.seen[0];
    EXPECT_EQ(screentest::cp437At(first, 14, 22), 0xDA);
    EXPECT_EQ(screentest::cp437At(first, 21, 60), 0xD9);
    EXPECT_EQ(first.attribute(14, 22), 0x4A);
    EXPECT_EQ(first.attribute(17, 40), 0x4A);
    EXPECT_EQ(first.attribute(22, 24), 0x07);  // shadow
    EXPECT_EQ(textAt(first, 15, 32, 18), "Escape is pressed.");  // 22 + (39 - 18) / 2
    EXPECT_EQ(textAt(first, 16, 25, 32), "Do you want to quit the program?");
    EXPECT_EQ(textAt(first, 19, 32, 3), "Yes");
    EXPECT_EQ(textAt(first, 19, 40, 2), "No");
    EXPECT_EQ(textAt(first, 19, 47, 6), "Cancel");
    EXPECT_EQ(textAt(first, 18, 30, 7), "\xC9\xCD\xCD\xCD\xCD\xCD\xBB");  // focused: double line
    EXPECT_EQ(textAt(first, 20, 38, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
    EXPECT_EQ(screentest::cp437At(first, 18, 45), 0xDA);
    EXPECT_EQ(screentest::cp437At(first, 20, 54), 0xD9);

    // Focus after each key: Yes, No, Cancel, Yes (three Tabs), Cancel (Left).
    const int labelColumns[] = {32, 40, 47, 32, 47};
    const int buttonLefts[] = {30, 38, 45};
    for (std::size_t i = 0; i < console.seen.size(); ++i) {
        const TextScreen& screen = console.seen[i];
        EXPECT_EQ(screen.cursorRow, 19) << i;
        EXPECT_EQ(screen.cursorColumn, labelColumns[i]) << i;
        for (int left : buttonLefts) {
            // A label starts two columns right of its button's left frame, so the button whose
            // left + 2 equals the cursor column is the focused one and must have the double-line
            // corner.
            const bool focused = left + 2 == labelColumns[i];
            EXPECT_EQ(screentest::cp437At(screen, 18, left), focused ? 0xC9 : 0xDA) << i << " button at " << left;
        }
    }
}

// A 27-character line returns 0 with no beep and no key read, while a 28-character one shows the
// dialog and takes the key.
TEST(AskYesNo, ShortOrTooWideQuestions) {
    {
        // Lines of 27 and 26 characters: nothing shown, no beep, no key read.
        HeadlessConsole console("y");
        Ui ui(console);
        setCursorPosition(ui, 2, 3);
        EXPECT_EQ(askYesNo(ui, "123456789012345678901234567", "12345678901234567890123456", 0x4A), 0);
        EXPECT_TRUE(console.tones.empty());
        EXPECT_TRUE(console.delays.empty());
        EXPECT_EQ(console.keysLeft(), 1u);
        EXPECT_EQ(console.row(14), spaces(80));
        EXPECT_EQ(getCursorPosition(ui).row, 2);
    }
    {
        // 28 characters is enough.
        HeadlessConsole console("y");
        Ui ui(console);
        EXPECT_EQ(askYesNo(ui, "1234567890123456789012345678", "", 0x4A), 1);
    }
    {
        // Too wide for the screen: the popup cannot be opened, the answer is No.
        HeadlessConsole console("y");
        Ui ui(console);
        setCursorPosition(ui, 2, 3);
        // A 76-character line cannot fit, so the answer is 0 and the pending "y" stays unread.
        EXPECT_EQ(askYesNo(ui, std::string(76, 'w'), "x", 0x4A), 0);
        EXPECT_EQ(console.keysLeft(), 1u);
        EXPECT_EQ(getCursorPosition(ui).row, 2);
        EXPECT_EQ(ui.popupCount, 0);
    }
}

TEST(ShowMessage, BoxTitleButtonAndAnyKey) {
    for (const char* key : {"<Esc>", "<F10>", "<F1>", "a", "<Enter>", "<A-x>", "<C-PgDn>"}) {
        // The trailing "z" must stay unread, which proves exactly one key, of any kind, closes the
        // message.
        WatchingConsole console(std::string(key) + "z");
        Ui ui(console);
        paintPattern(ui);
        setCursorPosition(ui, 5, 6);
        const auto before = ui.video().cells;
        // A 30-character text gives a 35-column box, and the title is centred at 23 + (35 - 9) / 2
        // = 36.
        const std::string text = "123456789012345678901234567890";  // 30 characters: columns 23 to 57
        showMessage(ui, text, 0x4A);
        EXPECT_EQ(console.keysLeft(), 1u) << key;  // one key, consumed
        EXPECT_EQ(ui.video().cells, before) << key;
        EXPECT_EQ(getCursorPosition(ui).row, 5) << key;
        EXPECT_EQ(getCursorPosition(ui).column, 6) << key;
        EXPECT_EQ(console.tones, kBeep) << key;
        ASSERT_EQ(console.seen.size(), 1u);
        const TextScreen& up = console.seen[0];
        // The cursor is hidden while the message is up.
        EXPECT_FALSE(up.cursorVisible()) << key;
        EXPECT_EQ(screentest::cp437At(up, 16, 23), 0xDA);
        EXPECT_EQ(screentest::cp437At(up, 21, 57), 0xD9);
        EXPECT_EQ(up.attribute(16, 23), 0x4A);
        EXPECT_EQ(up.attribute(20, 30), 0x4A);
        std::string title, line, ok;
        for (int i = 0; i < 9; ++i) title += static_cast<char>(screentest::cp437At(up, 16, 36 + i));  // 23 + (35 - 9) / 2
        for (int i = 0; i < 32; ++i) line += static_cast<char>(screentest::cp437At(up, 17, 24 + i));
        for (int i = 0; i < 6; ++i) ok += static_cast<char>(screentest::cp437At(up, 19, 38 + i));
        EXPECT_EQ(title, " Message ");
        EXPECT_EQ(line, " " + text + " ");  // one blank after the frame line
        EXPECT_EQ(ok, "\xBA OK \xBA");
        EXPECT_EQ(screentest::cp437At(up, 18, 38), 0xC9);
        EXPECT_EQ(screentest::cp437At(up, 20, 43), 0xBC);
    }
}

// Even when the box cannot fit, the beep still sounds, but nothing is drawn and no key is read.
TEST(ShowMessage, TooWideReturnsAtOnce) {
    HeadlessConsole console("a");
    Ui ui(console);
    setCursorPosition(ui, 5, 6);
    showMessage(ui, std::string(78, 'm'), 0x4A);
    EXPECT_EQ(console.keysLeft(), 1u);
    EXPECT_EQ(console.tones, kBeep);
    EXPECT_EQ(console.row(17), spaces(80));
    EXPECT_EQ(getCursorPosition(ui).row, 5);
}

namespace {

std::vector<std::string> graphLabels() { return {"Main title", "X axis", "Y axis title"}; }
// Values start as 30 blanks because a field is only as wide as its value, so these give three
// 30-column fields.
std::vector<std::string> paddedValues() { return {spaces(30), spaces(30), spaces(30)}; }

}  // namespace

// Enter and Down move to the next field and wrap from the third to the first, Up wraps the other
// way, F10 returns 0 and Esc returns 1. Esc does not undo typing. Tracing case four: Down goes to
// field 2 and types m, Up Up wraps to field 3 and types n, Enter wraps to field 1 and types o.
TEST(EditForm, FieldMovementAndResults) {
    struct Case { const char* keys; int result; const char* first; const char* second; const char* third; } cases[] = {
        {"ab<Enter>cd<Enter>ef<F10>", 0, "ab", "cd", "ef"},
        {"<Down><Down><Down>zz<F10>", 0, "zz", "", ""},  // Down on the third field goes to the first
        {"<Up>q<F10>", 0, "", "", "q"},                 // Up on the first goes to the third
        {"<Down>m<Up><Up>n<Enter>o<F10>", 0, "o", "m", "n"},
        {"xy<Esc>", 1, "xy", "", ""},  // the changes stay
        {"<Down>k<F10>", 0, "", "k", ""},
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        paintPattern(ui);
        setCursorPosition(ui, 1, 2);
        const auto before = ui.video().cells;
        const std::vector<std::string> labels = graphLabels();
        std::vector<std::string> values = paddedValues();
        EXPECT_EQ(editForm(ui, {labels, values}, 8, " Titles ", {0x1F, 0x1A, 0x70, 0}, 0x4F), c.result) << c.keys;
        const char* expected[] = {c.first, c.second, c.third};
        for (int i = 0; i < 3; ++i) {
            std::string padded = expected[i];
            // Typing overwrites in place, so a value keeps its 30-character length and the
            // expected text is padded to match.
            padded.resize(30, ' ');
            EXPECT_EQ(values[static_cast<std::size_t>(i)], padded) << c.keys << " field " << i;
        }
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(ui.video().cells, before) << c.keys;
        EXPECT_EQ(getCursorPosition(ui).row, 1) << c.keys;
        EXPECT_EQ(getCursorPosition(ui).column, 2) << c.keys;
        // Unlike the other dialogs, the form never beeps.
        EXPECT_TRUE(console.tones.empty());
    }
}

// Seventeen letters are typed into a 15-character value, but only the first 14 land; the 15th
// character '5' survives. There are 18 snapshots: one per letter plus F10.
TEST(EditForm, LayoutAndFieldWidth) {
    // L = 12, V = 15: half = (12 + 15 + 7) / 2 = 17, columns 23 to 59, rows 3 to 8.
    WatchingConsole console("abcdefghijklmnopq<F10>");
    Ui ui(console);
    paintPattern(ui);
    const std::vector<std::string> labels = {"Main title", "Y axis title"};
    std::vector<std::string> values = {"123456789012345", "vw"};
    EXPECT_EQ(editForm(ui, {labels, values}, 3, " Titles ", {0x1F, 0x1A, 0x70, 1}, 0x4F), 0);
    EXPECT_EQ(values[0], "abcdefghijklmn5");  // the field is as wide as the value: 14 characters edited
    EXPECT_EQ(values[1], "vw");
    ASSERT_EQ(console.seen.size(), 18u);
    const TextScreen& form = console.seen[0];
    auto text = [&](int row, int column, int n) {
        std::string result;
        for (int i = 0; i < n; ++i) result += static_cast<char>(screentest::cp437At(form, row, column + i));
        return result;
    };
    EXPECT_EQ(screentest::cp437At(form, 3, 23), 0xC9);
    EXPECT_EQ(screentest::cp437At(form, 8, 59), 0xBC);
    // The cell below the bottom-right corner still holds the painted pattern character.
    EXPECT_EQ(screentest::cp437At(form, 9, 59), '0' + (9 * 11 + 59) % 60);  // nothing below the frame but the shadow
    EXPECT_EQ(form.attribute(3, 23), 0x1A);
    EXPECT_EQ(text(3, 37, 8), " Titles ");  // 23 + (37 - 8) / 2
    EXPECT_EQ(text(4, 25, 33), "Press F10 to return, ESC to abort");
    EXPECT_EQ(form.attribute(4, 25), 0x1F);
    EXPECT_EQ(text(5, 24, 35), spaces(35));
    EXPECT_EQ(text(6, 26, 10), "Main title");
    // The colon sits at the label width plus 3, and the value starts at the label width plus 5,
    // counted from the frame's left edge.
    EXPECT_EQ(text(6, 39, 1), ":");  // column L + 3
    EXPECT_EQ(text(6, 41, 15), "123456789012345");  // column L + 5
    EXPECT_EQ(form.attribute(6, 41), 0x4F);
    EXPECT_EQ(form.attribute(6, 26), 0x1F);
    EXPECT_EQ(form.attribute(6, 39), 0x1F);
    EXPECT_EQ(text(7, 26, 12), "Y axis title");
    EXPECT_EQ(text(7, 41, 2), "vw");
    // Editing starts with the cursor at the start of the first value.
    EXPECT_EQ(form.cursorRow, 6);
    EXPECT_EQ(form.cursorColumn, 41);
}

TEST(EditForm, CannotOpen) {
    HeadlessConsole console("x<F10>");
    Ui ui(console);
    const std::vector<std::string> labels = graphLabels();
    std::vector<std::string> values = paddedValues();
    // Starting at row 21, three fields would put the bottom edge on row 24, so the form refuses,
    // reads no key and leaves the values as they were.
    EXPECT_EQ(editForm(ui, {labels, values}, 21, " Titles ", {0x1F, 0x1A, 0x70, 0}, 0x4F), 1);  // bottom row 24
    EXPECT_EQ(values, paddedValues());
    EXPECT_EQ(console.keysLeft(), 2u);
    std::vector<std::string> none;
    // An empty field list also returns 1 without reading keys.
    EXPECT_EQ(editForm(ui, {{}, none}, 3, " Titles ", {0x1F, 0x1A, 0x70, 0}, 0x4F), 1);
    EXPECT_EQ(console.keysLeft(), 2u);
}
