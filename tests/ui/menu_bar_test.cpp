/*
 * Checks the menu bar against a watching console: registering menus, drawing the bar and each
 * pull-down, and running key sessions through runMenu. Each test registers menus into the
 * fixture's Ui, queues keys with type and calls runMenu inside a box opened as the command loop
 * opens it. It then reads cells and attributes from the screens the console captured in
 * console.seen. runMenu returns an item number counted over all menus, or -1 when nothing is
 * chosen, and leaves the menu last open in its state argument. The Ui keeps its menus and each
 * menu's selected item from one run to the next within a test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands.h"
#include "screen/headless_console.h"
#include "../support/screen_checks.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/menu_bar.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

// Attributes passed to setMenuStyle for the bar, the highlight on the current title and item, and
// the pull-down; the checks compare cell attributes against these values.
constexpr std::uint8_t kBar = 0x5E;
constexpr std::uint8_t kSelect = 0x3E;
constexpr std::uint8_t kPullDown = 0x4F;

using Cells = TextScreen::Cells;

std::uint8_t characterIn(const Cells& cells, int row, int column) { return screentest::cp437At(cells, row, column); }
// Cells are stored row by row, so a cell's index is row * TextScreen::columns + column.
std::uint8_t attributeIn(const Cells& cells, int row, int column) {
    return cells[static_cast<std::size_t>(row * TextScreen::columns + column)].attribute;
}
// Reads n characters along one row with no bounds check, so callers keep column + n inside the
// row.
std::string textIn(const Cells& cells, int row, int column, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>(characterIn(cells, row, column + i));
    return text;
}

// A session whose menus are styled as the command loop styles them, and the
// box the loop opens around the bar for each run. The keys of each run are
// typed into the one console; its records start afresh with them.
class MenuBarRun : public ::testing::Test {
protected:
    // The 5 is the bar's row, which is where BarTitlesAndHighlight reads the titles; pull-downs
    // then hang from row 6.
    void SetUp() override { setMenuStyle(ui, 5, kBar, kSelect, kPullDown); }

    void type(const char* keys) {
        // Clearing the records here means console.seen holds only the screens of the run that
        // follows.
        console.seen.clear();
        console.addKeys(keys);
    }

    // Opens the box, runs the menu in it and closes it again, so every run ends with no popup
    // open; closing after runMenu is what gives back the screen that EscLeavesTheScreenAsBefore
    // compares.
    int runInBox(std::int16_t& menuState) {
        PopupHandle box = openPopup(ui, {4, 0, 6, 79}, {kBar, 0x5F, 0x5F, -1, false});
        EXPECT_TRUE(box);
        const int result = runMenu(ui, menuState);
        closePopup(box);
        return result;
    }

    // Declared before ui so it is built first, since Ui is constructed from it.
    screentest::WatchingConsole console;
    Ui ui{console};
};

// Start column of each program menu's title in the bar.
constexpr int kTitleColumns[8] = {7, 14, 23, 30, 37, 45, 54, 64};
// Each title starts three columns after the previous one ends: File at 7 ends at 10, so Window
// starts at 14, and Math at 64 ends at 67, so the bar text is 61 columns from column 7.
constexpr const char* kTitles[8] = {"File", "Window", "Edit", "Goto", "Block", "Search", "Options", "Math"};

}  // namespace

TEST_F(MenuBarRun, RegisterMakesHotCharactersUpperCaseAndChecksItsLimits) {
    const std::vector<std::string> items{"alpha", "beta gamma", "x"};
    // A position is applied only when it falls inside its item, so "x" with position 3 keeps its
    // text.
    const std::vector<std::int16_t> positions{0, 5, 3};  // the last lies outside its text
    EXPECT_EQ(registerMenu(ui, "One", items, positions), 0);
    ASSERT_EQ(registeredMenuCount(ui), 1);
    EXPECT_EQ(ui.menuBar.menus[0].menuItems, (std::vector<std::string>{"Alpha", "beta Gamma", "x"}));
    EXPECT_EQ(items[0], "alpha") << "the caller's texts stay as they were";
    // The width is the longest item plus 3: "beta gamma" has 10 characters, giving 13.
    EXPECT_EQ(ui.menuBar.menus[0].menuWidth, 13);

    EXPECT_EQ(registerMenu(ui, "Empty", {}, positions), 1);
    // An item may be at most 76 characters, because its length plus 3 may not pass 79.
    EXPECT_EQ(registerMenu(ui, "Long", {std::string(77, 'a')}, positions), 1) << "77 + 3 > 79";
    EXPECT_EQ(registeredMenuCount(ui), 1) << "nothing stored on failure";
    EXPECT_EQ(registerMenu(ui, "Long", {std::string(76, 'a')}, positions), 0);
    // Items without a position given have no hot key.
    EXPECT_EQ(registerMenu(ui, "Short", {"ab", "cd"}, {1}), 0);
    // Index 2, because the 76-character "Long" menu was stored at index 1.
    EXPECT_EQ(ui.menuBar.menus[2].menuItems, (std::vector<std::string>{"aB", "cd"}));
    EXPECT_EQ(ui.menuBar.menus[2].hotKeyPositions, (std::vector<std::int16_t>{1, -1}));

    // Menus 3 up to maxMenus - 1 fill the table, so the next registration has no room.
    for (int i = 3; i < maxMenus; ++i) EXPECT_EQ(registerMenu(ui, "More", items, positions), 0) << i;
    EXPECT_EQ(registerMenu(ui, "Eleventh", items, positions), 1);
    EXPECT_EQ(registeredMenuCount(ui), maxMenus);

    clearMenus(ui);
    EXPECT_EQ(registeredMenuCount(ui), 0);
}

TEST_F(MenuBarRun, ProgramMenusShowTheirTextsAndHotLetters) {
    ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
    EXPECT_EQ(registeredMenuCount(ui), 8);
    // Each menu's pull-down as shown: its items with the hot letter in upper
    // case, from screen column x + 1.
    const std::vector<std::vector<std::string>> shown = {
        {"Open File   ", "Close File  ", "Save as text", "View Index  ", "Help        ", "sHell       ",
         "Quit        "},
        {"Previous", "Next    ", "Goto    ", "Resize  ", "Move    "},
        {"Cut field           ", "Paste field         ", "Edit current record ", "Append record       ",
         "change Order        ", "Delete/recall record"},
        {"Goto any record ", "Top of file     ", "Bottom of file  ", "toP of screen   ", "bottoM of screen"},
        {"mark Beginning block", "mark Ending block   ", "mark All records    ", "Hide/display block  ",
         "Delete marked block ", "Recall marked block ", "Copy marked block   ", "Print marked block  "},
        {"Sort file      ", "sEarch file    ", "seArch next    ", "Filter file    ", "fIlter next    ",
         "sHow expression"},
        {"Get info      ", "Print info    ", "Copy structure", "cHange color  ", "Load config   ",
         "Save config   "},
        {"Calculator          ", "Max & min           ", "Sum & mean          ", "sTd. dev. & variance",
         "Mode                ", "cHange graph title  ", "draw Line graph     ", "draw Bar graph      ",
         "draw stAck graph    ", "draw HILO graph     ", "draw cubic sPline  "},
    };
    // Esc alone shows the pull-down of menu m once and leaves without a choice, giving one
    // captured screen.
    for (int m = 0; m < 8; ++m) {
        type("<Esc>");
        std::int16_t state = static_cast<std::int16_t>(m);
        EXPECT_EQ(runInBox(state), -1);
        ASSERT_EQ(console.seen.size(), 1u);
        const Cells& cells = console.seen[0].cells;
        // This is the same width rule as menuWidth: the first item's padded text plus 3.
        const int width = static_cast<int>(shown[static_cast<std::size_t>(m)][0].size()) + 3;
        // The pull-down starts two columns left of its title and shifts left until x + width + 1
        // is at most 78. For Math, width 23 gives x = 62, which shifts to 54 and puts the frame at
        // 53 to 78.
        int x = kTitleColumns[m] - 2;
        while (x + width + 1 > 78) --x;
        for (std::size_t i = 0; i < shown[static_cast<std::size_t>(m)].size(); ++i) {
            const std::string& text = shown[static_cast<std::size_t>(m)][i];
            EXPECT_EQ(textIn(cells, 7 + static_cast<int>(i), x + 1, static_cast<int>(text.size())), text)
                << kTitles[m] << " item " << i;
        }
        // Items fill rows 7 onward, so the bottom frame line is on row 7 + item count; File's 7
        // items put it on row 14.
        EXPECT_EQ(characterIn(cells, 6 + static_cast<int>(shown[static_cast<std::size_t>(m)].size()) + 1, x - 1),
                  0xC0)
            << kTitles[m] << ": the bottom frame line follows the last item";
    }
}

TEST_F(MenuBarRun, BarTitlesAndHighlight) {
    ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
    // Starting on Options (6), Right moves to Math and Esc leaves, so the run captures two
    // screens, one before each key.
    type("<Right><Esc>");
    std::int16_t state = 6;
    EXPECT_EQ(runInBox(state), -1);
    EXPECT_EQ(state, 7);
    ASSERT_EQ(console.seen.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const Cells& cells = console.seen[static_cast<std::size_t>(k)].cells;
        EXPECT_EQ(textIn(cells, 5, 7, 61), "File   Window   Edit   Goto   Block   Search   Options   Math");
        for (int m = 0; m < 8; ++m) {
            const int length = static_cast<int>(std::string(kTitles[m]).size());
            EXPECT_EQ(textIn(cells, 5, kTitleColumns[m], length), kTitles[m]);
            // At step k the highlighted title is menu 6 + k: Options first, then Math.
            const std::uint8_t want = m == 6 + k ? kSelect : kBar;
            for (int column = kTitleColumns[m]; column < kTitleColumns[m] + length; ++column) {
                EXPECT_EQ(attributeIn(cells, 5, column), want) << "step " << k << " " << kTitles[m];
            }
        }
        EXPECT_EQ(attributeIn(cells, 5, 7 + 61), kBar) << "the cell after the bar is the box's";
    }
    // The cursor is parked off the screen while the menu runs, and put back.
    EXPECT_EQ(console.seen[0].cursorRow, 25) << "hidden by the list";
    // The cursor stays parked after a run whose cursor was already parked before it began.
    EXPECT_EQ(ui.video().cursorRow, 25);
    type("<Esc>");
    // With a visible cursor set before the run, the run must put it back at row 3, column 4.
    setCursorPosition(ui, 3, 4, 0);
    runInBox(state);
    EXPECT_EQ(ui.video().cursorRow, 3);
    EXPECT_EQ(ui.video().cursorColumn, 4);
}

TEST_F(MenuBarRun, PullDownsHangUnderTheirTitlesAndStayLeftOfColumn79) {
    ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
    // The right frame is the left frame plus width + 2, and the bottom frame is 7 + item count.
    // Options gives 51 + 17 + 2 = 70.
    struct Case {
        int menu;
        int left, right, bottom;  // the pull-down's frame
    } cases[] = {
        {0, 4, 21, 14},   // two columns left of "File", 7 items of 12
        {2, 20, 45, 13},  // "Edit": 6 items of 20
        {6, 51, 70, 13},  // "Options": 6 items of 14, still in place
        {7, 53, 78, 18},  // "Math" at 64: 11 items of 20, moved left to end at 78
    };
    for (const Case& c : cases) {
        type("<Esc>");
        std::int16_t state = static_cast<std::int16_t>(c.menu);
        runInBox(state);
        ASSERT_EQ(console.seen.size(), 1u);
        const Cells& cells = console.seen[0].cells;
        EXPECT_EQ(characterIn(cells, 6, c.left), 0xDA) << kTitles[c.menu];
        EXPECT_EQ(characterIn(cells, 6, c.right), 0xBF) << kTitles[c.menu];
        EXPECT_EQ(characterIn(cells, c.bottom, c.left), 0xC0) << kTitles[c.menu];
        EXPECT_EQ(characterIn(cells, c.bottom, c.right), 0xD9) << kTitles[c.menu];
        EXPECT_EQ(attributeIn(cells, 6, c.left), kPullDown) << kTitles[c.menu];
        // Each menu opens on its stored item, which is the first one in a fresh registration.
        EXPECT_EQ(attributeIn(cells, 7, c.left + 1), kSelect) << "the first item is highlighted";
        EXPECT_EQ(attributeIn(cells, 8, c.left + 1), kPullDown);
    }
}

// Item numbers run on over the menus to the left. Math's first item is 7 + 5 + 6 + 5 + 8 + 6 + 6 =
// 43, and Options' second is 37 + 1 = 38.
TEST_F(MenuBarRun, LeftAndRightWrapAndItemsAreNumberedOverAllMenus) {
    ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
    struct Case {
        int start;
        const char* keys;
        int result;
        int stateAfter;
    } cases[] = {
        {0, "<Enter>", 0, 0},
        {7, "<Right><Enter>", 0, 0},             // after the last menu the first
        {0, "<Left><Enter>", 43, 7},             // before the first the last
        {0, "<Left><Left><Down><Enter>", 38, 6},  // "print info"
        {1, "<Down><Down><Enter>", 9, 1},
        {4, "<Up><Enter>", 30, 4},               // wraps to the last item
        {4, "<C-PgDn><Down><Enter>", 23, 4},     // and back to the first
        {7, "<PgDn><Enter>", 53, 7},
        {3, "<Right><Right><End><Esc>", -1, 5},  // Esc: no choice, the menu is kept
        {3, "<F10>", -1, 3},
        {9, "<Enter>", 0, 0},  // a state naming no menu opens the first
    };
    for (const Case& c : cases) {
        // Registering afresh for each case drops the item each menu remembered from the previous
        // case.
        clearMenus(ui);
        ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
        type(c.keys);
        std::int16_t state = static_cast<std::int16_t>(c.start);
        EXPECT_EQ(runInBox(state), c.result) << c.start << " " << c.keys;
        EXPECT_EQ(state, c.stateAfter) << c.start << " " << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.start << " " << c.keys;
    }
}

TEST_F(MenuBarRun, GlobalNumberCountsTheMenusToTheLeft) {
    const std::vector<std::int16_t> positions{0, 0, 0, 0, 0, 0};
    // With 6 items in the first menu, the third item of the second menu is 6 + 2 = 8.
    ASSERT_EQ(registerMenu(ui, "First", {"a1", "a2", "a3", "a4", "a5", "a6"}, positions), 0);
    ASSERT_EQ(registerMenu(ui, "Second", {"b1", "b2", "b3", "b4"}, positions), 0);
    type("<Right><Down><Down><Enter>");
    std::int16_t state = 0;
    EXPECT_EQ(runInBox(state), 8);
    EXPECT_EQ(state, 1);
}

TEST_F(MenuBarRun, HotKeysChooseTheFirstMatchingItem) {
    ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
    struct Case {
        int menu;
        const char* key;
        int result;
    } cases[] = {
        {0, "o", 0},  {0, "C", 1},  {0, "s", 2},  {0, "v", 3},  {0, "h", 4},   // "help" before "shell"
        {0, "q", 6},  {1, "p", 7},  {1, "n", 8},  {1, "g", 9},  {1, "r", 10},  {1, "m", 11},
        {2, "c", 12}, {2, "p", 13}, {2, "e", 14}, {2, "a", 15}, {2, "o", 16},  {2, "d", 17},
        {3, "g", 18}, {3, "t", 19}, {3, "b", 20}, {3, "p", 21}, {3, "m", 22},  {4, "b", 23},
        {4, "e", 24}, {4, "a", 25}, {4, "h", 26}, {4, "d", 27}, {4, "r", 28},  {4, "c", 29},
        {4, "P", 30}, {5, "s", 31}, {5, "e", 32}, {5, "a", 33}, {5, "f", 34},  {5, "i", 35},
        {5, "h", 36}, {6, "g", 37}, {6, "p", 38}, {6, "c", 39}, {6, "h", 40},  {6, "l", 41},
        {6, "s", 42}, {7, "c", 43}, {7, "m", 44}, {7, "s", 45}, {7, "t", 46},  // "max & min" before "mode"
        {7, "h", 48}, {7, "l", 49}, {7, "b", 50}, {7, "a", 51}, {7, "i", 52},  {7, "p", 53},
    };
    for (const Case& c : cases) {
        type(c.key);
        std::int16_t state = static_cast<std::int16_t>(c.menu);
        EXPECT_EQ(runInBox(state), c.result) << kTitles[c.menu] << " " << c.key;
        EXPECT_EQ(state, c.menu);
    }
}

TEST_F(MenuBarRun, HotKeyMovesTheSelectionAndOtherKeysAreIgnored) {
    ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
    {
        // Keys that match no item (another letter, Ctrl and Alt letters, a
        // function key) leave the pull-down open and the selection where it was.
        type("<Down>z<C-q><A-q><F1><Home><Enter>");
        std::int16_t state = 0;
        EXPECT_EQ(runInBox(state), 1);
    }
    {
        // A hot key chooses its item at once, with no Enter needed.
        type("v");
        std::int16_t state = 0;
        EXPECT_EQ(runInBox(state), 3);
    }
    {
        // The next run opens on the item chosen by the hot key.
        type("<Enter>");
        std::int16_t state = 0;
        EXPECT_EQ(runInBox(state), 3);
    }
    {
        // Each menu keeps its own item, also when left with Esc or switched.
        type("<Down><Down><Right><Down><Left><Enter>");
        std::int16_t state = 0;
        EXPECT_EQ(runInBox(state), 5);
    }
    {
        // Window remembers the item 1 chosen above, so Right then Enter gives 7 + 1 = 8.
        type("<Right><Enter>");
        std::int16_t state = 0;
        EXPECT_EQ(runInBox(state), 8);
    }
}

TEST_F(MenuBarRun, EscLeavesTheScreenAsBefore) {
    ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
    type("<Right><Right><Down><Esc>");
    for (int row = 0; row < TextScreen::rows; ++row) {
        // Filling every row with distinct text makes any cell not restored after the run show up
        // in the comparison.
        putString(ui, std::string(80, static_cast<char>('a' + row)), 0x17, row, 0);
    }
    const Cells before = ui.video().cells;
    std::int16_t state = 0;
    EXPECT_EQ(runInBox(state), -1);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(ui.video().cells, before);
    EXPECT_EQ(ui.popupCount, 0);
}

TEST_F(MenuBarRun, NothingToRunOrNoRoomForThePullDown) {
    {
        // With no menus registered, runMenu returns -1 without reading a key and leaves the state
        // alone.
        HeadlessConsole idle("<Enter>");
        Ui withoutMenus(idle);
        std::int16_t state = 3;
        EXPECT_EQ(runMenu(withoutMenus, state), -1);
        EXPECT_EQ(state, 3);
        EXPECT_EQ(idle.keysLeft(), 1u);
    }
    ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
    // With the bar on row 15, Math's frame would run from row 16 to 16 + 11 + 1 = 28. The run
    // gives up before reading Enter.
    setMenuStyle(ui, 15, kBar, kSelect, kPullDown);  // "Math" would end at row 28
    type("<Enter>");
    std::int16_t state = 7;
    EXPECT_EQ(runMenu(ui, state), -1);
    EXPECT_EQ(state, 7);
    EXPECT_EQ(console.keysLeft(), 1u);
    // This reads the live console rather than a captured screen, since no key wait happened.
    EXPECT_EQ(console.text(15, 7, 4), "File") << "the bar is left drawn in the caller's box";
    EXPECT_EQ(console.attribute(15, 64), kBar) << "without a highlight";
    EXPECT_EQ(ui.popupCount, 0);
}
