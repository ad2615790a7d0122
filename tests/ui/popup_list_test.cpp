#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

// "Item 00" ... with the null entry at the end.
class Items {
public:
    explicit Items(int count) {
        for (int i = 0; i < count; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "Item %02d", i);
            texts_.emplace_back(text);
        }
        for (const std::string& text : texts_) pointers_.push_back(text.c_str());
        pointers_.push_back(nullptr);
    }
    const char* const* get() const { return pointers_.data(); }
    const std::string& operator[](int i) const { return texts_[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::string> texts_;
    std::vector<const char*> pointers_;
};

constexpr std::uint8_t kText = 0x1F;
constexpr std::uint8_t kHighlight = 0x70;

// The interior shows items firstVisible... at interior column 1, blank rows
// after the last item, and the highlight bar over the whole row of the
// selection only.
void expectListShown(const HeadlessConsole& console, const PopupWindow& window, const Items& items, int count,
                     int selection, const std::string& label) {
    const int innerWidth = window.rect.width() - 2;
    for (int row = 0; row < window.rect.height() - 2; ++row) {
        const int index = window.firstVisible + row;
        const int screenRow = window.rect.top + 1 + row;
        std::string expected(static_cast<std::size_t>(innerWidth), ' ');
        if (index < count) expected.replace(1, items[index].size(), items[index]);
        EXPECT_EQ(console.text(screenRow, window.rect.left + 1, innerWidth), expected) << label << " row " << row;
        const std::uint8_t attribute = index == selection ? kHighlight : kText;
        for (int column = window.rect.left + 1; column < window.rect.right; ++column) {
            ASSERT_EQ(console.attribute(screenRow, column), attribute) << label << " row " << row << " col " << column;
        }
    }
}

}  // namespace

TEST(RunList, MovingScrollingPagingAndWrapping) {
    // 25 items in a window of 12 rows: 10 visible.
    struct Case {
        const char* keys;
        int first;  // firstVisible before running
        int selection;
        int result;
        int selectionAfter;
        int firstAfter;
    } cases[] = {
        {"<Down><Enter>", 0, 9, 10, 10, 1},  // scrolls by one line
        {"<Down><Down><Enter>", 0, 3, 5, 5, 0},
        {"<C-PgDn><Enter>", 0, 0, 24, 24, 15},
        {"<C-PgDn><Down><Enter>", 0, 0, 0, 0, 0},  // wraps to the first
        {"<Up><Enter>", 0, 0, 24, 24, 15},         // wraps to the last
        {"<Up><Enter>", 10, 10, 9, 9, 9},           // scrolls down by one line
        {"<Up><Up><Enter>", 10, 15, 13, 13, 10},
        {"<PgDn><Enter>", 10, 13, 23, 23, 15},  // firstVisible stops at 15, not 20
        {"<KP3><Enter>", 10, 13, 23, 23, 15},
        {"<PgDn><Enter>", 0, 4, 14, 14, 10},
        {"<PgDn><PgDn><PgDn><Enter>", 0, 0, 24, 24, 15},
        {"<PgUp><Enter>", 15, 23, 13, 13, 5},
        {"<KP9><Enter>", 15, 23, 13, 13, 5},
        {"<PgUp><Enter>", 3, 7, 0, 0, 0},
        {"<C-PgUp><Enter>", 15, 20, 0, 0, 0},
        {"<Esc>", 0, 4, listResult(ListExit::escape), 4, 0},
        {"<Left>", 0, 4, listResult(ListExit::left), 4, 0},
        {"<Right>", 0, 4, listResult(ListExit::right), 4, 0},
        {"<Down><F10>", 0, 4, listResult(ListExit::f10), 5, 0},
        {"x<F1><Enter>", 0, 4, 4, 4, 0},  // other keys are ignored without a handler
        {"<Enter>", 0, 20, 20, 20, 20},    // a selection below the window is shown on the first row
        {"<Up><Enter>", 0, 20, 19, 19, 19},
    };
    const Items items(25);
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        setCursorPosition(ui, 3, 4);
        PopupHandle window = openPopup(ui, {2, 20, 13, 50}, {kText, 0x1A, kHighlight, 0, false});
        ASSERT_TRUE(window);
        fillList(ui, *window, items.get(), c.first);
        EXPECT_EQ(window->itemCount, 25);
        int selection = c.selection;
        EXPECT_EQ(runList(ui, *window, selection), c.result) << c.keys;
        EXPECT_EQ(selection, c.selectionAfter) << c.keys;
        EXPECT_EQ(window->firstVisible, c.firstAfter) << c.keys;
        expectListShown(console, *window, items, 25, c.selectionAfter, c.keys);
        EXPECT_EQ(getCursorPosition(ui).row, 3) << c.keys;  // put back on every exit key
        EXPECT_EQ(getCursorPosition(ui).column, 4) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
    }
}

TEST(RunList, ShortListAndEmptyList) {
    const Items items(5);
    {
        HeadlessConsole console("<PgDn><Enter>");
        Ui ui(console);
        PopupHandle window = openPopup(ui, {2, 20, 13, 50}, {kText, 0x1A, kHighlight, 0, false});
        ASSERT_TRUE(window);
        fillList(ui, *window, items.get(), 0);
        int selection = 1;
        EXPECT_EQ(runList(ui, *window, selection), 4);
        EXPECT_EQ(window->firstVisible, 0);
        expectListShown(console, *window, items, 5, 4, "short");
    }
    {
        HeadlessConsole console("<C-PgDn><Up><PgUp><PgDn><Down><Enter>");
        Ui ui(console);
        PopupHandle window = openPopup(ui, {2, 20, 13, 50}, {kText, 0x1A, kHighlight, 0, false});
        ASSERT_TRUE(window);
        const char* const none[] = {nullptr};
        fillList(ui, *window, none, 0);
        EXPECT_EQ(window->itemCount, 0);
        int selection = 0;
        EXPECT_EQ(runList(ui, *window, selection), 0);  // never a negative exit code for Enter
        EXPECT_EQ(selection, 0);
    }
}

TEST(RunList, KeyHandler) {
    const Items items(25);
    struct Case { const char* keys; int result; int selection; bool cursorHidden; } cases[] = {
        {"<Down>x", 2, 5, true},       // handler's result, selection as it was when the key came
        {"<Down>q<Down><Enter>", 6, 6, false},  // negative: the key is ignored
        {"<F2><Enter>", 4, 4, false},
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        setCursorPosition(ui, 3, 4);
        PopupHandle window = openPopup(ui, {2, 20, 13, 50}, {kText, 0x1A, kHighlight, 0, false});
        ASSERT_TRUE(window);
        fillList(ui, *window, items.get(), 0);
        std::vector<std::pair<KeyCode, int>> seen;
        const ListKeyHandler handler = [&](KeyCode key, int current) {
            seen.emplace_back(key, current);
            return (key & 0xFF) == 'x' ? 2 : -1;
        };
        int selection = 4;
        EXPECT_EQ(runList(ui, *window, selection, handler), c.result) << c.keys;
        EXPECT_EQ(selection, c.selection) << c.keys;
        ASSERT_EQ(seen.size(), 1u) << c.keys;
        EXPECT_EQ(seen[0].second, c.keys[1] == 'D' ? 5 : 4) << c.keys;
        EXPECT_EQ(!ui.video().cursorVisible(), c.cursorHidden) << c.keys;
    }
}

TEST(RunList, ScrollBarFollowsTheSelection) {
    const Items items(51);
    struct Case { const char* keys; int thumb; } cases[] = {
        {"<Enter>", 1}, {"<C-PgDn><Enter>", 11}, {"<C-PgDn><PgUp><PgUp><Enter>", 5}};  // item 24: 24 * 10 / 50 + 1
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        PopupHandle window = openPopup(ui, {3, 10, 17, 40}, {kText, 0x1A, kHighlight, 0, true});  // height 15
        ASSERT_TRUE(window);
        fillList(ui, *window, items.get(), 0);
        int selection = 0;
        runList(ui, *window, selection);
        EXPECT_EQ(window->thumbRow, c.thumb) << c.keys;
        EXPECT_EQ(console.character(4 + c.thumb, 40), 0xB0) << c.keys;
        EXPECT_EQ(console.character(4, 40), 0x18) << c.keys;
        EXPECT_EQ(console.character(16, 40), 0x19) << c.keys;
    }
}

TEST(FillList, DrawsFromFirstAndCountsAll) {
    HeadlessConsole console;
    Ui ui(console);
    const Items items(25);
    PopupHandle window = openPopup(ui, {2, 20, 13, 50}, {kText, 0x1A, kHighlight, 0, false});
    ASSERT_TRUE(window);
    putWindowText(ui, *window, "leftover text", 0x4E, 9, 0);
    fillList(ui, *window, items.get(), 18);
    EXPECT_EQ(window->itemCount, 25);
    EXPECT_EQ(window->firstVisible, 18);
    expectListShown(console, *window, items, 25, -1, "fill");
    // An item is cut after width - 2 characters; from interior column 1 the
    // last of them falls on the right frame line, so callers keep items to
    // width - 3 characters.
    const char* const longItems[] = {"0123456789012345678901234567890123456789", nullptr};
    fillList(ui, *window, longItems, 0);
    EXPECT_EQ(console.text(3, 22, 29), "01234567890123456789012345678");
    EXPECT_EQ(console.character(4, 50), 0xB3);
}

TEST(ListCursor, MovesWithoutAScreen) {
    // 25 items, 10 rows shown at a time.
    struct Case {
        int selection;
        int first;
        ListMove move;
        int selectionAfter;
        int firstAfter;
    } cases[] = {
        {3, 0, ListMove::lineDown, 4, 0},
        {9, 0, ListMove::lineDown, 10, 1},   // from the last row shown: the rows shift by one
        {24, 15, ListMove::lineDown, 0, 0},  // wraps to the first
        {5, 5, ListMove::lineUp, 4, 4},      // from the first row shown: the rows shift by one
        {6, 5, ListMove::lineUp, 5, 5},
        {0, 0, ListMove::lineUp, 24, 15},    // wraps to the last
        {13, 10, ListMove::pageDown, 23, 15},  // the rows stop with the last item on the last row
        {0, 0, ListMove::pageDown, 10, 10},
        {23, 15, ListMove::pageUp, 13, 5},
        {7, 3, ListMove::pageUp, 0, 0},
        {20, 15, ListMove::first, 0, 0},
        {0, 0, ListMove::last, 24, 15},
        {7, 3, ListMove::none, 7, 3},
    };
    for (const Case& c : cases) {
        ListCursor cursor{25, 10, c.selection, c.first};
        cursor.move(c.move);
        EXPECT_EQ(cursor.selection, c.selectionAfter) << c.selection << " " << static_cast<int>(c.move);
        EXPECT_EQ(cursor.firstVisible, c.firstAfter) << c.selection << " " << static_cast<int>(c.move);
    }

    // Lists shorter than the rows, and empty ones, stay on their first rows.
    struct ShortCase { int count; ListMove move; int selectionAfter; int firstAfter; } shortCases[] = {
        {5, ListMove::pageDown, 4, 0}, {5, ListMove::last, 4, 0}, {5, ListMove::lineUp, 4, 0},
        {0, ListMove::lineDown, 0, 0}, {0, ListMove::lineUp, 0, 0}, {0, ListMove::pageDown, 0, 0},
    };
    for (const ShortCase& c : shortCases) {
        ListCursor cursor{c.count, 10, 0, 0};
        cursor.move(c.move);
        EXPECT_EQ(cursor.selection, c.selectionAfter) << c.count << " " << static_cast<int>(c.move);
        EXPECT_EQ(cursor.firstVisible, c.firstAfter) << c.count << " " << static_cast<int>(c.move);
    }
}

TEST(ListCursor, BringIntoViewAndTheKeys) {
    struct Case { int count; int selection; int first; bool moved; int selectionAfter; int firstAfter; } cases[] = {
        {25, 5, 0, false, 5, 0},
        {25, 9, 0, false, 9, 0},
        {25, 10, 0, true, 10, 10},  // below the rows shown: shown from the first row
        {25, 3, 5, true, 3, 3},     // above them
        {25, 40, 0, true, 24, 24},  // past the end: the last item
        {25, -2, 0, false, 0, 0},
        {0, 3, 0, false, 0, 0},     // an empty list has its selection on 0
    };
    for (const Case& c : cases) {
        ListCursor cursor{c.count, 10, c.selection, c.first};
        EXPECT_EQ(cursor.bringIntoView(), c.moved) << c.count << " " << c.selection;
        EXPECT_EQ(cursor.selection, c.selectionAfter) << c.count << " " << c.selection;
        EXPECT_EQ(cursor.firstVisible, c.firstAfter) << c.count << " " << c.selection;
    }

    const std::pair<KeyCode, ListMove> keys[] = {
        {Key::Up, ListMove::lineUp},      {Key::Down, ListMove::lineDown}, {Key::PgUp, ListMove::pageUp},
        {Key::Keypad9, ListMove::pageUp}, {Key::PgDn, ListMove::pageDown}, {Key::Keypad3, ListMove::pageDown},
        {Key::CtrlPgUp, ListMove::first}, {Key::CtrlPgDn, ListMove::last}, {Key::Enter, ListMove::none},
        {Key::Home, ListMove::none},      {Key::Left, ListMove::none},
    };
    for (const auto& [key, move] : keys) EXPECT_EQ(listMoveOf(key), move) << key;
}
