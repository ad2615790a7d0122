#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../support/screen_checks.h"
#include "screen/color_scheme.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/colour_dialog.h"
#include "ui/menu_bar.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

using screentest::paintPattern;
using screentest::textAt;
using screentest::WatchingConsole;

std::string repeat(const char* key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
}

// Each session starts from the colour defaults; the repaint the dialog is
// given counts its calls.
class ColourDialog : public ::testing::Test {
protected:
    int recolours = 0;
    const std::function<void()> repaint = [this] { ++recolours; };
};

}  // namespace

TEST(PickColour, KeysWrapAroundAndTheBlinkBit) {
    struct Case { std::uint16_t start; const char* keys; int result; std::uint16_t attribute; } cases[] = {
        {0x1F, "<Enter>", 0, 0x1F},
        {0x10, "<Left><Enter>", 0, 0x1F},   // foreground 0 wraps to 15, same background
        {0x1F, "<Right><Enter>", 0, 0x10},  // 15 wraps to 0
        {0x70, "<Down><Enter>", 0, 0x00},   // background 7 wraps to 0
        {0x05, "<Up><Enter>", 0, 0x75},     // 0 wraps to 7
        {0x34, "<Down><Right><Right><Up><Left><Enter>", 0, 0x35},
        {0x00, "<Up><Up><Up><Up><Up><Up><Up><Up><Enter>", 0, 0x00},  // a full round
        {0x9E, "<Enter>", 0, 0x1E},  // stored without the blink bit
        {0x1F, "<Right><Down><Esc>", 1, 0x1F},
        {0x9E, "<Esc>", 1, 0x9E},
        {0x4A, "x<F1><Tab><PgDn><Enter>", 0, 0x4A},  // other keys are ignored
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        paintPattern(ui);
        const TextScreen before = ui.video();
        std::uint16_t attribute = c.start;
        EXPECT_EQ(pickColour(ui, attribute, 12, 42, 0x1F), c.result) << c.keys;
        EXPECT_EQ(attribute, c.attribute) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(ui.video().cells, before.cells) << c.keys;
        EXPECT_EQ(ui.popupCount, 0);
    }
}

TEST(PickColour, GridAndCheckMark) {
    WatchingConsole console("<Left><Down><Esc>");
    Ui ui(console);
    std::uint16_t attribute = 0x9E;  // blinking yellow on blue
    EXPECT_EQ(pickColour(ui, attribute, 12, 42, 0x4F), 1);
    ASSERT_EQ(console.seen.size(), 3u);

    const TextScreen& grid = console.seen[0];
    EXPECT_EQ(textAt(grid, 12, 48, 6), "Colors");
    EXPECT_EQ(screentest::cp437At(grid, 12, 42), 0xDA);
    EXPECT_EQ(screentest::cp437At(grid, 21, 59), 0xD9);
    EXPECT_EQ(grid.attribute(12, 42), 0x4F);
    EXPECT_EQ(grid.attribute(21, 59), 0x4F);
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            const bool marked = background == 1 && foreground == 14;
            const int row = 13 + background;
            const int column = 43 + foreground;
            EXPECT_EQ(screentest::cp437At(grid, row, column), marked ? 0xFB : 0xF9) << background << "," << foreground;
            EXPECT_EQ(grid.attribute(row, column), marked ? 0x9E : foreground + 16 * background)
                << background << "," << foreground;
        }
    }
    // Moving gives the old cell its dot back, in the cell's own colour.
    const TextScreen& moved = console.seen[1];
    EXPECT_EQ(screentest::cp437At(moved, 14, 57), 0xF9);
    EXPECT_EQ(moved.attribute(14, 57), 0x1E);
    EXPECT_EQ(screentest::cp437At(moved, 14, 56), 0xFB);
    EXPECT_EQ(moved.attribute(14, 56), 0x1D);
    const TextScreen& down = console.seen[2];
    EXPECT_EQ(screentest::cp437At(down, 14, 56), 0xF9);
    EXPECT_EQ(screentest::cp437At(down, 15, 56), 0xFB);
    EXPECT_EQ(down.attribute(15, 56), 0x2D);
}

TEST(PickColour, NoRoomForTheGrid) {
    HeadlessConsole console("<Enter>");
    Ui ui(console);
    std::uint16_t attribute = 0x1F;
    // Rows 15 to 24: a popup cannot reach the last row.
    EXPECT_EQ(pickColour(ui, attribute, 15, 42, 0x1F), 1);
    EXPECT_EQ(attribute, 0x1F);
    EXPECT_EQ(console.keysLeft(), 1u);
}

TEST_F(ColourDialog, ListAndLeavingAtOnce) {
    WatchingConsole console("<Esc>");
    Ui ui(console);
    paintPattern(ui);
    const TextScreen before = ui.video();
    runColourDialog(ui, repaint);
    ASSERT_EQ(console.seen.size(), 1u);
    const TextScreen& list = console.seen[0];
    EXPECT_EQ(textAt(list, 5, 19, 8), " Colors ");
    const char* labels[] = {"Normal Text  ", "Marked Block ", "Current Line ", "Prompt Line  ", "Prompt Frame ",
                            "Entry Line   ", "Error Message", "Menu Text    ", "Menu Select  ", "Menu Frame   ",
                            "Logo Text    ", "Logo Frame   ", "Header Line  ", "Footer Line  ", "Help Line    "};
    for (int item = 0; item < 15; ++item) {
        EXPECT_EQ(textAt(list, 6 + item, 17, 13), labels[item]) << item;
        EXPECT_EQ(list.attribute(6 + item, 16), item == 0 ? 0x3E : 0x1F) << item;  // Menu Select bar on item 0
    }
    EXPECT_EQ(list.attribute(5, 15), 0x1A);
    EXPECT_EQ(list.attribute(21, 31), 0x1A);

    EXPECT_EQ(ui.video().cells, before.cells);
    EXPECT_EQ(ui.colors.toBytes(), ColorScheme::colourDefaults().toBytes());
    EXPECT_EQ(recolours, 1);
    EXPECT_EQ(ui.popupCount, 0);
}

TEST_F(ColourDialog, EachRoleAndItsPreview) {
    // Which screen cells show the role at once: (row, left, right) bands.
    struct Band { int row; int left; int right; };
    struct Case { int item; int word; std::vector<Band> bands; } cases[] = {
        {0, 7, {}},  {1, 8, {}},  {2, 9, {}},  {3, 4, {}},  {5, 6, {}},  {6, 3, {}},  {7, 12, {}},
        {8, 13, {}}, {9, 14, {}},
        {10, 1, {{1, 1, 78}, {2, 1, 78}}},
        {11, 2, {{0, 0, 79}, {3, 0, 79}, {1, 0, 0}, {2, 0, 0}, {1, 79, 79}, {2, 79, 79}}},
        {12, 10, {{4, 0, 79}}},
        {13, 11, {{24, 0, 79}}},
        {14, 15, {{23, 0, 79}}},
    };
    for (const Case& c : cases) {
        const std::uint16_t old = ColorScheme::colourDefaults().word(c.word);
        const auto expected = static_cast<std::uint16_t>((old & 0x70) | ((old + 1) & 0x0F));
        WatchingConsole console(repeat("<Down>", c.item) + "<Enter><Right><Enter><Esc>");
        Ui ui(console);
        paintPattern(ui);
        const TextScreen before = ui.video();
        runColourDialog(ui, repaint);
        EXPECT_EQ(console.keysLeft(), 0u) << c.item;
        EXPECT_EQ(ui.colors.word(c.word), expected) << c.item;

        // In the list again after the grid: the dialog's own rows untouched,
        // the previewed bands in the new colour, every other band as it was.
        ASSERT_EQ(console.seen.size(), static_cast<std::size_t>(c.item + 4));
        const TextScreen& back = console.seen.back();
        EXPECT_EQ(back.attribute(6 + c.item, 16), 0x3E) << c.item;  // the bar stays on the role
        for (int row : {0, 1, 2, 3, 4, 23, 24}) {
            for (int column = 0; column < 80; ++column) {
                std::uint8_t want = before.attribute(row, column);
                for (const Band& band : c.bands) {
                    if (band.row == row && column >= band.left && column <= band.right) want = attr(expected);
                }
                if (c.item == 11 && (row == 1 || row == 2) && column >= 1 && column <= 78) {
                    want = attr(ui.colors.logoText);
                }
                ASSERT_EQ(back.attribute(row, column), want) << c.item << " at " << row << "," << column;
                // The screen after the dialog closed keeps the preview.
                ASSERT_EQ(ui.video().attribute(row, column), want) << c.item << " at " << row << "," << column;
                ASSERT_EQ(ui.video().character(row, column), before.character(row, column));
            }
        }
        EXPECT_EQ(ui.popupCount, 0);
    }
}

TEST_F(ColourDialog, PromptFrameRecoloursTheDialogItself) {
    // Prompt Line first (yellow on blue 0x1F becomes 0x10), then Prompt Frame.
    WatchingConsole console("<Down><Down><Down><Enter><Right><Enter><Down><Enter><Right><Enter><Esc>");
    Ui ui(console);
    paintPattern(ui);
    runColourDialog(ui, repaint);
    EXPECT_EQ(ui.colors.promptLine, 0x10);
    EXPECT_EQ(ui.colors.promptFrame, 0x1B);
    ASSERT_EQ(console.seen.size(), 11u);

    // The second grid is drawn in the new Prompt Line colour.
    EXPECT_EQ(console.seen[8].attribute(12, 42), 0x10);
    EXPECT_EQ(console.seen[8].attribute(13, 43), 0x00);  // the grid's own cells keep their colours

    // The frame and title take the new Prompt Frame; the interior keeps the
    // Prompt Line of the dialog's start, the bar on Prompt Frame.
    const TextScreen& back = console.seen[10];
    for (int column = 15; column <= 31; ++column) {
        EXPECT_EQ(back.attribute(5, column), 0x1B) << column;
        EXPECT_EQ(back.attribute(21, column), 0x1B) << column;
    }
    for (int row = 6; row <= 20; ++row) {
        EXPECT_EQ(back.attribute(row, 15), 0x1B) << row;
        EXPECT_EQ(back.attribute(row, 31), 0x1B) << row;
        EXPECT_EQ(back.attribute(row, 20), row == 10 ? 0x3E : 0x1F) << row;
    }
}

TEST_F(ColourDialog, EscapeInTheGridKeepsTheRoleButPreviews) {
    WatchingConsole console(repeat("<Down>", 12) + "<Enter><Right><Down><Esc><Esc>");
    Ui ui(console);
    paintPattern(ui);
    runColourDialog(ui, repaint);
    EXPECT_EQ(ui.colors.headerLine, 0x0E);
    for (int column = 0; column < 80; ++column) EXPECT_EQ(ui.video().attribute(4, column), 0x0E) << column;
}

TEST_F(ColourDialog, OtherListExitsActOnTheRole) {
    struct Case { const char* keys; std::uint16_t markedBlock; } cases[] = {
        {"<Down><F10><Right><Enter><Esc>", 0x1E},
        {"<Down><Left><Right><Enter><Esc>", 0x1E},
        {"<Down><Right><Right><Enter><Esc>", 0x1E},
        {"<Down><Enter><Left><Enter><Enter><Left><Enter><Esc>", 0x1B},  // twice, from the same item
        {"<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Enter><Right><Enter><Esc>", 0x1E},
        {"x<F1><Down><Esc>", 0x1D},
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        runColourDialog(ui, repaint);
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(ui.colors.markedBlock, c.markedBlock) << c.keys;
    }
}

TEST_F(ColourDialog, ClosingRecoloursMenusAndTableWindows) {
    // Menu Text, Menu Select and Menu Frame each one foreground on.
    WatchingConsole console(repeat("<Down>", 7) + "<Enter><Right><Enter><Down><Enter><Right><Enter>" +
                            "<Down><Enter><Right><Enter><Esc>");
    Ui ui(console);
    ASSERT_EQ(registerMenu(ui, "File", {"open"}, {0}), 0);
    ASSERT_EQ(registerMenu(ui, "Edit", {"cut"}, {0}), 0);
    runColourDialog(ui, repaint);
    EXPECT_EQ(ui.colors.menuText, 0x5F);
    EXPECT_EQ(ui.colors.menuSelect, 0x3F);
    EXPECT_EQ(ui.colors.menuFrame, 0x5F);
    EXPECT_EQ(recolours, 1);

    console.seen.clear();
    console.addKeys("<Esc>");
    std::int16_t state = 0;
    EXPECT_EQ(runMenu(ui, state), -1);
    ASSERT_EQ(console.seen.size(), 1u);
    const TextScreen& menu = console.seen[0];
    EXPECT_EQ(textAt(menu, 5, 7, 4), "File");
    EXPECT_EQ(menu.attribute(5, 7), 0x3F);    // the open menu's title
    EXPECT_EQ(menu.attribute(5, 14), 0x5F);   // the other title
    EXPECT_EQ(menu.attribute(7, 5), 0x3F);    // the pull-down's bar
    EXPECT_EQ(menu.attribute(6, 4), 0x5F);    // its frame
}
