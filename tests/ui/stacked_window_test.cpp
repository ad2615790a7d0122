/*
 * Tests stacked windows. createWindow links a hidden, framed window at the top of
 * ui.stackedWindows; each window keeps an image read and written through getCell and putCell in
 * interior coordinates, with the frame at row and column -1. Showing draws the image and hiding
 * gives back what lay beneath. A cell covered by an upper window is kept in that window's buffer
 * instead of on screen, so hiding, bringToFront and scrolling all end with the same image.
 * moveWindow and resizeWindow read keys, draw an outline and need room on the screen stack,
 * returning 0 on Enter, 1 on Esc and 2 when they cannot run.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../support/screen_checks.h"
#include "screen/cp437.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/popup_window.h"
#include "ui/ui.h"
#include "ui/stacked_window.h"

namespace {

// Attributes used by make: text for interiors and for frames of windows not on top, frame for the
// top window's frame, plus a highlight.
constexpr std::uint8_t kText = 0x1F;
constexpr std::uint8_t kFrame = 0x1A;
constexpr std::uint8_t kHighlight = 0x71;
// Frame kind passed as the fourth style field; the frame bytes expected below are the ones drawn
// for this kind.
constexpr int kDouble = 1;

using Cells = TextScreen::Cells;

// The CP437 byte of a kept screen's cell, and the cell's attribute.
std::uint8_t characterIn(const Cells& cells, int row, int column) { return screentest::cp437At(cells, row, column); }
// A mutable reference lets a test edit a copied screen into the one it expects. Cells are
// row-major, TextScreen::columns per row, so (9, 20) is index 9 * columns + 20.
std::uint8_t& attributeIn(Cells& cells, int row, int column) {
    return cells[static_cast<std::size_t>(row * TextScreen::columns + column)].attribute;
}
std::uint8_t attributeIn(const Cells& cells, int row, int column) {
    return cells[static_cast<std::size_t>(row * TextScreen::columns + column)].attribute;
}

using screentest::paintPattern;

// A copy of the live screen's cells, for whole-screen comparisons.
Cells screenCells(Ui& ui) { return ui.video().cells; }

// The window's whole image (frame included) as getCell reads it, wherever it
// is kept.
std::vector<Cell> imageOf(Ui& ui, StackedWindow* window) {
    std::vector<Cell> image;
    // Rows run from -1 (top frame) to height - 2 (bottom frame) and columns likewise, so a window
    // 40 wide gives columns -1..38, 40 cells per row.
    for (int row = -1; row <= window->rect.height() - 2; ++row) {
        for (int column = -1; column <= window->rect.width() - 2; ++column) {
            image.push_back(getCell(ui, window, row, column));
        }
    }
    return image;
}

// Interior row r filled with the letter 'A' + r in the text attribute.
void fillRows(Ui& ui, StackedWindow* window) {
    // Interior rows are 0..height - 3: a window 10 rows tall has 8, lettered 'A'..'H'.
    for (int row = 0; row < window->rect.height() - 2; ++row) {
        for (int column = 0; column < window->rect.width() - 2; ++column) {
            putCell(ui, window, static_cast<std::uint8_t>('A' + row), window->style.textAttr, row, column);
        }
    }
}

std::string repeat(const char* key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
}

// Cells hold Unicode, so expected CP437 bytes are converted before comparing with getCell.
Cell cell(std::uint8_t character, std::uint8_t attribute) { return Cell{cp437ToUnicode(character), attribute}; }

// The windows in stacking order, lowest first.
std::vector<StackedWindow*> stackingOrder(Ui& ui) {
    std::vector<StackedWindow*> order;
    for (StackedWindow& window : ui.stackedWindows) order.push_back(&window);
    return order;
}
using Order = std::vector<StackedWindow*>;

// Each test starts with an empty screen and no windows; the windows a test
// leaves go with its session.
class StackedWindows : public ::testing::Test {
protected:
    // A null result is recorded as a test failure and still returned to the caller.
    StackedWindow* make(Ui& ui, int top, int left, int bottom, int right, bool scrollBar = false) {
        StackedWindow* window =
            createWindow(ui, {top, left, bottom, right}, {kText, kFrame, kHighlight, kDouble, scrollBar});
        EXPECT_NE(window, nullptr);
        return window;
    }
};

}  // namespace

TEST_F(StackedWindows, CreateGivesAHiddenFramedWindowOnTop) {
    HeadlessConsole console;
    Ui ui(console);
    paintPattern(ui);
    const Cells before = screenCells(ui);
    // Rows 5..12 and columns 0..39 give height 8 and width 40: interior rows 0..5 and columns
    // 0..37, right frame at window column 38, bottom frame at row 6.
    StackedWindow* a = make(ui, 5, 0, 12, 39, true);
    StackedWindow* b = make(ui, 8, 20, 15, 60);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(screenCells(ui), before) << "a hidden window draws nothing";
    EXPECT_EQ(ui.bottomWindow(), a);
    // Each new window goes on top: b, created last, is the top and a the bottom.
    EXPECT_EQ(ui.topWindow(), b);
    EXPECT_EQ(stackingOrder(ui), (Order{a, b}));
    EXPECT_FALSE(a->shown);
    EXPECT_EQ(a->rect.height(), 8);
    EXPECT_EQ(a->rect.width(), 40);
    EXPECT_EQ(a->previousTextAttr, kText);
    // A new window starts with previousTextAttr equal to its text attribute, thumbRow 1 and no
    // title.
    EXPECT_EQ(a->thumbRow, 1);
    EXPECT_TRUE(a->title.empty());

    // The image: double frame with the scroll-bar track and arrows on the
    // right, blank interior.
    EXPECT_EQ(getCell(ui, a, -1, -1), cell(0xC9, kFrame));
    EXPECT_EQ(getCell(ui, a, -1, 10), cell(0xCD, kFrame));
    EXPECT_EQ(getCell(ui, a, -1, 38), cell(0xBB, kFrame));
    // With the scroll bar, the right frame holds arrows at interior rows 0 and 5 and track on the
    // rows between.
    EXPECT_EQ(getCell(ui, a, 0, 38), cell(0x18, kFrame));
    EXPECT_EQ(getCell(ui, a, 1, 38), cell(0xB1, kFrame));
    EXPECT_EQ(getCell(ui, a, 5, 38), cell(0x19, kFrame));
    EXPECT_EQ(getCell(ui, a, 3, -1), cell(0xBA, kFrame));
    EXPECT_EQ(getCell(ui, a, 6, -1), cell(0xC8, kFrame));
    EXPECT_EQ(getCell(ui, a, 6, 38), cell(0xBC, kFrame));
    EXPECT_EQ(getCell(ui, a, 3, 12), cell(' ', kText));
    EXPECT_EQ(getCell(ui, b, 3, 39), cell(0xBA, kFrame)) << "no scroll bar: a plain vertical line";
    // Row 7 is past the bottom frame at row 6, so getCell gives an empty Cell{0, 0}.
    EXPECT_EQ(getCell(ui, a, 7, 0), (Cell{0, 0})) << "outside the window";

    // Rectangles that are no window on the screen.
    const int bad[][4] = {{-1, 0, 10, 10}, {5, 0, 25, 10}, {5, 0, 10, 80}, {5, 5, 6, 10}, {5, 5, 10, 6}};
    for (const auto& r : bad) {
        EXPECT_EQ(createWindow(ui, {r[0], r[1], r[2], r[3]}, {kText, kFrame, kHighlight, 0, false}), nullptr)
            << r[0] << "," << r[1] << "," << r[2] << "," << r[3];
    }
    EXPECT_EQ(ui.topWindow(), b);
}

TEST_F(StackedWindows, HideAndShowLeaveTheScreenAsBefore) {
    HeadlessConsole console;
    Ui ui(console);
    paintPattern(ui);
    const Cells before = screenCells(ui);
    StackedWindow* a = make(ui, 5, 0, 14, 39);
    StackedWindow* b = make(ui, 9, 20, 18, 70);
    // The last argument selects the animation; false draws the window at once.
    showWindow(ui, a, false);
    EXPECT_EQ(console.character(5, 0), 0xC9);
    EXPECT_EQ(console.attribute(6, 5), kText);
    showWindow(ui, b, false);
    const Cells bothShown = screenCells(ui);

    // Hiding and showing the upper one, the lower one, or each twice.
    hideWindow(ui, b);
    // Hiding the upper window gives back only its own rectangle, where a's image shows again.
    EXPECT_EQ(console.character(9, 20), ' ') << "A's interior is back under B's corner";
    showWindow(ui, b, false);
    EXPECT_EQ(screenCells(ui), bothShown);
    // A second hide or show of the same window must leave the screen as the first one did.
    hideWindow(ui, a);
    hideWindow(ui, a);
    EXPECT_TRUE(a->hiddenOnce);
    // Where only a lay the pattern returns; where b overlaps a, b's frame stays on screen because
    // b is above a.
    EXPECT_EQ(console.character(5, 0), characterIn(before, 5, 0)) << "the pattern is back where only A was";
    EXPECT_EQ(console.character(9, 20), 0xC9) << "B stays on top";
    showWindow(ui, a, false);
    showWindow(ui, a, false);
    EXPECT_EQ(screenCells(ui), bothShown);

    hideWindow(ui, nullptr);  // the top window, B
    EXPECT_FALSE(b->shown);
    hideWindow(ui, a);
    EXPECT_EQ(screenCells(ui), before);
}

TEST_F(StackedWindows, AnimatedShowEndsAsAPlainShow) {
    Cells plain;
    {
        // A plain show in a separate session gives the screen that the animated show must end on.
        HeadlessConsole console;
        Ui ui(console);
        paintPattern(ui);
        StackedWindow* a = make(ui, 5, 0, 14, 39);
        // Written while the window is hidden, the cell goes into a's image and appears once it is
        // shown.
        putCell(ui, a, 'x', 0x4E, 2, 3);
        showWindow(ui, a, false);
        plain = screenCells(ui);
        closeWindow(ui, a);
    }
    HeadlessConsole console;
    Ui ui(console);
    paintPattern(ui);
    const Cells before = screenCells(ui);
    StackedWindow* a = make(ui, 5, 0, 14, 39);
    putCell(ui, a, 'x', 0x4E, 2, 3);
    showWindow(ui, a, true);
    EXPECT_EQ(screenCells(ui), plain);
    // Twenty steps of 4 ms each, as for popups.
    EXPECT_EQ(console.delays, std::vector<int>(20, 4));
    hideWindow(ui, a);
    EXPECT_EQ(screenCells(ui), before) << "what lay beneath was kept";
}

TEST_F(StackedWindows, AnimatedShowUnderAnotherWindowLeavesThatWindowIntact) {
    HeadlessConsole console;
    Ui ui(console);
    paintPattern(ui);
    StackedWindow* a = make(ui, 5, 0, 14, 39);
    StackedWindow* b = make(ui, 8, 10, 12, 30);
    putCell(ui, b, 'b', 0x2F, 1, 1);
    showWindow(ui, b, false);
    const Cells onlyB = screenCells(ui);
    // a lies below b in the stack, so once the animated show of a ends, every cell of b's
    // rectangle must be as before.
    showWindow(ui, a, true);
    // B's whole rectangle is as it was; A shows around it.
    for (int row = 8; row <= 12; ++row) {
        for (int column = 10; column <= 30; ++column) {
            ASSERT_EQ(console.character(row, column), characterIn(onlyB, row, column))
                << row << "," << column;
            ASSERT_EQ(console.attribute(row, column), attributeIn(onlyB, row, column));
        }
    }
    EXPECT_EQ(console.character(5, 0), 0xC9);
    hideWindow(ui, b);
    // With b hidden, a's interior shows at (9, 11), which is interior (3, 10) of a.
    EXPECT_EQ(console.character(9, 11), ' ') << "A's own image lies beneath B";
    EXPECT_EQ(console.attribute(9, 11), kText);
}

TEST_F(StackedWindows, CoveredCellsGoToTheUpperWindowAndBringToFrontShowsThem) {
    HeadlessConsole console;
    Ui ui(console);
    StackedWindow* a = make(ui, 5, 0, 14, 39, true);
    StackedWindow* b = make(ui, 9, 20, 18, 70);
    showWindow(ui, a, false);
    showWindow(ui, b, false);
    const Cells bothShown = screenCells(ui);

    // (7, 25) inside A is under B's interior at screen (13, 26).
    putCell(ui, a, 'Q', 0x4E, 7, 25);
    EXPECT_EQ(screenCells(ui), bothShown) << "a covered cell changes nothing on the screen";
    // getCell still finds the write, which is kept in the buffer of the covering window b.
    EXPECT_EQ(getCell(ui, a, 7, 25), cell('Q', 0x4E));
    // An uncovered one is written on the screen.
    putCell(ui, a, 'U', 0x4E, 0, 0);
    EXPECT_EQ(console.character(6, 1), 'U');

    // b's interior row 1, columns 0..48: screen row 11, columns 21..69.
    fillWindowAttributes(ui, *b, kHighlight, {1, 0, 1, 48});  // a highlight bar in B
    hideWindow(ui, b);
    // Hiding b gives back its saved cells, and those include the covered write.
    EXPECT_EQ(console.character(13, 26), 'Q');
    EXPECT_EQ(console.attribute(13, 26), 0x4E);
    showWindow(ui, b, false);

    // A highlight bar in A, then A to the front.
    fillWindowAttributes(ui, *a, kHighlight, {2, 0, 2, 37});
    // bringToFront moves a to the end of ui.stackedWindows and redraws it above b, while b stays
    // shown beneath it.
    bringToFront(ui, a);
    EXPECT_EQ(ui.topWindow(), a);
    EXPECT_EQ(ui.bottomWindow(), b);
    EXPECT_EQ(stackingOrder(ui), (Order{b, a}));
    EXPECT_EQ(console.character(13, 26), 'Q') << "A's whole image, the covered write included";
    EXPECT_EQ(console.attribute(13, 26), kText) << "the interior gets the text attribute";
    EXPECT_EQ(console.attribute(8, 5), kText) << "the highlight bar is gone";
    EXPECT_EQ(console.character(14, 39), 0xBC);
    EXPECT_EQ(console.attribute(14, 39), kFrame) << "A's frame is active";
    EXPECT_EQ(console.attribute(5, 0), kFrame);
    EXPECT_EQ(console.character(18, 70), 0xBC);
    EXPECT_EQ(console.attribute(18, 70), kText) << "B's frame in its text attribute";
    EXPECT_EQ(console.attribute(9, 70), kText);
    EXPECT_EQ(console.attribute(11, 45), kHighlight) << "B keeps its own interior";

    // Back again: B over A.
    bringToFront(ui, b);
    // Swapping back redraws b over a: a's frame turns inactive, b's active, and b's blank interior
    // covers the Q again.
    EXPECT_EQ(console.attribute(5, 0), kText);
    EXPECT_EQ(console.attribute(18, 70), kFrame);
    EXPECT_EQ(console.character(13, 26), ' ');
}

TEST_F(StackedWindows, BringToFrontOfAHiddenWindowKeepsItOffTheScreen) {
    HeadlessConsole console;
    Ui ui(console);
    StackedWindow* a = make(ui, 5, 0, 14, 39);
    StackedWindow* b = make(ui, 9, 20, 18, 70);
    showWindow(ui, b, false);
    const Cells onlyB = screenCells(ui);
    // a is hidden, so bringing it to the front changes only the stack order and b, no longer on
    // top, redraws its frame in its text attribute.
    bringToFront(ui, a);
    EXPECT_EQ(ui.topWindow(), a);
    // The expected screen is b's shown screen with its four frame lines switched to kText: rows 9
    // and 18 across columns 20..70, and columns 20 and 70 down rows 9..18.
    Cells expected = onlyB;
    for (int column = 20; column <= 70; ++column) attributeIn(expected, 9, column) = kText;
    for (int row = 9; row <= 18; ++row) {
        attributeIn(expected, row, 20) = kText;
        attributeIn(expected, row, 70) = kText;
    }
    for (int column = 20; column <= 70; ++column) attributeIn(expected, 18, column) = kText;
    EXPECT_EQ(screenCells(ui), expected) << "only B's frame changes, to its inactive look";
    showWindow(ui, a, false);
    EXPECT_EQ(console.character(9, 20), ' ') << "A now shows above B";
}

TEST_F(StackedWindows, CloseUnlinksAndGivesBackTheScreen) {
    HeadlessConsole console;
    Ui ui(console);
    paintPattern(ui);
    const Cells before = screenCells(ui);
    StackedWindow* a = make(ui, 5, 0, 14, 39);
    StackedWindow* b = make(ui, 7, 10, 16, 50);
    StackedWindow* c = make(ui, 9, 20, 18, 70);
    showWindow(ui, a, false);
    showWindow(ui, b, false);
    showWindow(ui, c, false);
    // Closing a middle window unlinks it while the windows below and above stay in order.
    closeWindow(ui, b);
    EXPECT_EQ(stackingOrder(ui), (Order{a, c}));
    hideWindow(ui, c);
    showWindow(ui, c, false);
    closeWindow(ui, nullptr);  // c, the top
    EXPECT_EQ(ui.topWindow(), a);
    EXPECT_EQ(ui.bottomWindow(), a);
    EXPECT_EQ(console.character(8, 15), ' ') << "only A is left";
    closeWindow(ui, a);
    EXPECT_EQ(ui.topWindow(), nullptr);
    // Closing the last window leaves the original pattern on every cell.
    EXPECT_EQ(screenCells(ui), before);
}

TEST_F(StackedWindows, TitlesCentredLimitedAndCut) {
    // With limit 0 the title is centred on the 12-column line: "AB" starts at 10 + (12 - 2) / 2 =
    // 15 and "ABC" at 10 + 9 / 2 = 14. A title too long for the ten inner columns starts after the
    // corner at column 11 and covers the right corner. A nonzero limit cuts the title to that many
    // characters and starts it at column 11.
    struct Case {
        const char* title;
        int limit;
        const char* topLine;  // the whole top frame line of a window 12 wide
        bool cornerTaken;     // the title's last character lies on the corner
    } cases[] = {
        {"", 0, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", false},
        {"AB", 0, "\xC9\xCD\xCD\xCD\xCD" "AB" "\xCD\xCD\xCD\xCD\xBB", false},
        {"ABC", 0, "\xC9\xCD\xCD\xCD" "ABC" "\xCD\xCD\xCD\xCD\xBB", false},
        {"ABCDEFGHIJ", 0, "\xC9" "ABCDEFGHIJ" "\xBB", false},
        {"ABCDEFGHIJKLM", 0, "\xC9" "ABCDEFGHIJK", true},
        {"ABCDEFGHIJKLM", 8, "\xC9" "ABCDEFGH" "\xCD\xCD\xBB", false},
        {"ABC", 8, "\xC9" "ABC" "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", false},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        Ui ui(console);
        StackedWindow* window = make(ui, 5, 10, 9, 21);
        showWindow(ui, window, false);
        setWindowTitle(ui, window, c.title, c.limit);
        EXPECT_EQ(console.text(5, 10, 12), c.topLine) << c.title << " limit " << c.limit;
        EXPECT_EQ(console.attribute(5, 15), kFrame);
        // The full title is stored uncut, together with its limit.
        EXPECT_TRUE(window->title == std::u32string(c.title, c.title + std::string_view(c.title).size()));
        EXPECT_EQ(window->titleLimit, c.limit);
        // drawWindowFrame redraws the frame with the title from the record, so the corner returns
        // and, where the title left it free, the same top line appears again.
        drawWindowFrame(ui, window);
        EXPECT_EQ(console.character(5, 21), 0xBB) << c.title << ": the corner comes back";
        if (!c.cornerTaken) {
            EXPECT_EQ(console.text(5, 10, 12), c.topLine) << c.title << " redrawn";
        }
        closeWindow(ui, window);
    }
}

TEST_F(StackedWindows, SetWindowColoursKeepsOtherAttributes) {
    HeadlessConsole console;
    Ui ui(console);
    StackedWindow* window = make(ui, 5, 0, 14, 39);
    showWindow(ui, window, false);
    setWindowTitle(ui, window, "Title", 0);
    // Interior rows 2..3 get an attribute different from the text attribute, standing in for a
    // marked block.
    fillWindowAttributes(ui, *window, 0x1D, {2, 0, 3, 37});  // a marked block
    putCell(ui, window, 'k', 0x1D, 2, 4);
    putCell(ui, window, 't', kText, 5, 4);
    // Only cells whose attribute equals previousTextAttr take the new text attribute: the marked
    // block and 'k' keep 0x1D while blank cells and 't' change; previousTextAttr becomes the new
    // text attribute.
    setWindowColours(ui, window, 0x2E, 0x2B, 0x70);
    EXPECT_EQ(window->style.textAttr, 0x2E);
    EXPECT_EQ(window->style.frameAttr, 0x2B);
    EXPECT_EQ(window->style.highlightAttr, 0x70);
    EXPECT_EQ(window->previousTextAttr, 0x2E);
    EXPECT_EQ(console.attribute(6, 1), 0x2E);
    EXPECT_EQ(console.attribute(11, 5), 0x2E);
    EXPECT_EQ(console.character(11, 5), 't');
    EXPECT_EQ(console.attribute(8, 10), 0x1D) << "the marked block keeps its colour";
    EXPECT_EQ(console.attribute(9, 37), 0x1D);
    EXPECT_EQ(console.character(8, 5), 'k');
    EXPECT_EQ(console.attribute(5, 0), 0x2B);
    EXPECT_EQ(console.attribute(14, 20), 0x2B);
    EXPECT_EQ(console.text(5, 17, 5), "Title") << "the frame is redrawn with its title";

    // A second change goes from the new text attribute.
    setWindowColours(ui, window, 0x3F, 0x3A, 0x70);
    EXPECT_EQ(console.attribute(6, 1), 0x3F);
    EXPECT_EQ(console.attribute(8, 10), 0x1D);

    // The inactive frame is drawn in the current text attribute, and style.frameAttr is kept for
    // the next active draw.
    drawInactiveFrame(ui, window);
    EXPECT_EQ(console.attribute(5, 0), 0x3F);
    EXPECT_EQ(console.attribute(14, 39), 0x3F);
    EXPECT_EQ(window->style.frameAttr, 0x3A);
}

TEST_F(StackedWindows, ScrollingGivesTheSameImageOnScreenHiddenOrCovered) {
    // The top window scrolls on the screen in one step, a hidden or covered
    // one cell by cell; all three give the same image.
    for (int lines : {1, 2, -1, -3, 0, 8, 9, -20}) {
        HeadlessConsole console;
        Ui ui(console);
        // hidden is never shown; cover, rows 12..20 and columns 40..60, lies over the bottom-right
        // corner of covered; top is shown last and overlaps neither.
        StackedWindow* hidden = make(ui, 1, 0, 10, 20);  // 8 interior rows
        StackedWindow* covered = make(ui, 5, 25, 14, 45);
        StackedWindow* cover = make(ui, 12, 40, 20, 60);
        StackedWindow* top = make(ui, 14, 0, 23, 20);
        showWindow(ui, covered, false);
        showWindow(ui, cover, false);
        showWindow(ui, top, false);
        for (StackedWindow* w : {hidden, covered, top}) fillRows(ui, w);
        const std::vector<Cell> coverImage = imageOf(ui, cover);

        for (StackedWindow* w : {hidden, covered, top}) scrollWindow(ui, w, lines);

        // hidden's image after scrolling is the reference for the other two windows.
        std::vector<Cell> expected = imageOf(ui, hidden);
        for (int row = 0; row < 8; ++row) {
            // Row r takes row r + lines when that row exists and is otherwise blank in the text
            // attribute; a count of 0 maps every row to -1, blank. With lines -3, row 3 shows 'A'
            // and rows 0..2 are blank.
            const int from = lines == 0 ? -1 : row + lines;
            // A width of 21 gives 19 interior columns, 0..18.
            for (int column = 0; column < 19; ++column) {
                const Cell want =
                    from >= 0 && from < 8 ? cell(static_cast<std::uint8_t>('A' + from), kText) : cell(' ', kText);
                ASSERT_EQ(getCell(ui, hidden, row, column), want) << "lines " << lines << " row " << row;
            }
        }
        EXPECT_EQ(imageOf(ui, covered), expected) << "lines " << lines;
        EXPECT_EQ(imageOf(ui, top), expected) << "lines " << lines;
        // Scrolling covered changes only covered's image, including its cells kept in cover's
        // buffer, never cover's own image.
        EXPECT_EQ(imageOf(ui, cover), coverImage) << "the covering window is untouched";
        // (14, 0) is top's top-left corner: scrolling the interior on screen must not shift the
        // frame.
        EXPECT_EQ(console.character(14, 0), 0xC9) << "the frame stays";
        TearDown();
    }
}

TEST_F(StackedWindows, ScrollWithNullHandleScrollsTheTopWindow) {
    HeadlessConsole console;
    Ui ui(console);
    StackedWindow* window = make(ui, 5, 0, 14, 39);
    showWindow(ui, window, false);
    fillRows(ui, window);
    scrollWindow(ui, nullptr, 1);
    // Row 6 is interior row 0, which now holds row 1's 'B'; row 13, the last interior row, is
    // blank in the text attribute.
    EXPECT_EQ(console.character(6, 1), 'B');
    EXPECT_EQ(console.character(13, 1), ' ');
    EXPECT_EQ(console.attribute(13, 1), kText);
}

TEST_F(StackedWindows, MoveKeepsContentsTitleAndHandle) {
    screentest::WatchingConsole console("<Right><Right><Down><Enter>");
    Ui ui(console);
    paintPattern(ui);
    const Cells before = screenCells(ui);
    StackedWindow* lower = make(ui, 12, 30, 20, 70);
    StackedWindow* window = make(ui, 5, 0, 14, 39, true);
    showWindow(ui, lower, false);
    showWindow(ui, window, false);
    // lower goes to the front, so window starts below it and must end on top after the move.
    bringToFront(ui, lower);
    setWindowTitle(ui, lower, "Lower", 0);
    // With limit 3 the top line shows "Mov", right after the corner at column 2 once the window
    // has moved.
    setWindowTitle(ui, window, "Moving", 3);
    fillRows(ui, window);
    // 5 of 10 puts the thumb mid-track before the move; the check further down shows it is not
    // drawn twice afterwards.
    updateScrollBar(ui, *window, 5, 10);
    window->windowCursorColumn = 7;
    window->windowCursorRow = 2;
    const std::vector<Cell> image = imageOf(ui, window);
    const std::vector<Cell> lowerImage = imageOf(ui, lower);

    // The third and fourth arguments are the topmost row and the lowest bottom row allowed. Right,
    // Right, Down shift {5,0,14,39} by one row and two columns to {6,2,15,41}, and Enter returns
    // 0.
    EXPECT_EQ(moveWindow(ui, window, 5, 22), 0);
    EXPECT_EQ(ui.topWindow(), window) << "same handle, now on top";
    EXPECT_EQ(stackingOrder(ui), (Order{lower, window}));
    EXPECT_EQ(window->rect.top, 6);
    EXPECT_EQ(window->rect.left, 2);
    EXPECT_EQ(window->rect.bottom, 15);
    EXPECT_EQ(window->rect.right, 41);
    EXPECT_TRUE(window->shown);
    EXPECT_TRUE(window->title == U"Moving");
    EXPECT_EQ(window->titleLimit, 3);
    EXPECT_EQ(window->windowCursorColumn, 7);
    EXPECT_EQ(window->windowCursorRow, 2);
    EXPECT_EQ(imageOf(ui, window), image) << "contents, frame and title travel along";
    EXPECT_EQ(console.text(6, 3, 3), "Mov");
    EXPECT_EQ(imageOf(ui, lower), lowerImage);
    // The screens pushed during the move have all been popped again.
    EXPECT_EQ(screenStackDepth(ui), 0);
    EXPECT_EQ(console.character(5, 0), characterIn(before, 5, 0)) << "the old place shows what was beneath";

    // The outline in light shade at each step, with the screen beneath intact.
    ASSERT_EQ(console.seen.size(), 4u);
    auto at = [](const Cells& cells, int row, int column) {
        return characterIn(cells, row, column);
    };
    EXPECT_EQ(at(console.seen[0].cells, 5, 0), 0xB0);
    EXPECT_EQ(at(console.seen[1].cells, 5, 1), 0xB0);
    EXPECT_EQ(at(console.seen[1].cells, 5, 0), 0xC9);
    EXPECT_EQ(at(console.seen[3].cells, 6, 2), 0xB0);
    EXPECT_EQ(at(console.seen[3].cells, 15, 41), 0xB0);

    // The thumb moves from where it is drawn: one thumb after the next update.
    updateScrollBar(ui, *window, 9, 10);
    int thumbs = 0;
    // Rows 7..14 are the interior rows at the new place and column 41 is its right frame.
    for (int row = 7; row <= 14; ++row) thumbs += console.character(row, 41) == 0xB0;
    EXPECT_EQ(thumbs, 1);

    // Hiding it gives back the lower window beneath.
    EXPECT_EQ(console.character(12, 30), 'F') << "the moved window covers the lower one";
    // (12, 30) is interior row 5 of the moved window, hence 'F'; once hidden, lower's corner shows
    // there and its title at 30 + (41 - 5) / 2 = 48.
    hideWindow(ui, window);
    EXPECT_EQ(console.character(12, 30), 0xC9);
    EXPECT_EQ(console.text(12, 48, 5), "Lower");
    hideWindow(ui, lower);
    EXPECT_EQ(screenCells(ui), before);
}

TEST_F(StackedWindows, MoveStopsAtTheLimitsAndEscCancels) {
    // Up and Left from row 5 and column 0 stop at once; ten Downs stop when the bottom reaches 22,
    // top 13; Esc returns 1 and puts window and screen back; keys other than arrows, Enter and Esc
    // are ignored.
    struct Case {
        std::string keys;
        int result;
        int top, left, bottom, right;
    } cases[] = {
        {"<Up><Left><Enter>", 0, 5, 0, 14, 39},  // at minTop and column 0
        {repeat("<Down>", 10) + "<Enter>", 0, 13, 0, 22, 39},
        {"<Right><Right><Esc>", 1, 5, 0, 14, 39},
        {"x<F1><Right><Enter>", 0, 5, 1, 14, 40},  // other keys are ignored
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        StackedWindow* window = make(ui, 5, 0, 14, 39);
        showWindow(ui, window, false);
        const Cells shown = screenCells(ui);
        // A null handle means the top window, the only one here.
        EXPECT_EQ(moveWindow(ui, nullptr, 5, 22), c.result) << c.keys;
        EXPECT_EQ(window->rect.top, c.top) << c.keys;
        EXPECT_EQ(window->rect.left, c.left) << c.keys;
        EXPECT_EQ(window->rect.bottom, c.bottom) << c.keys;
        EXPECT_EQ(window->rect.right, c.right) << c.keys;
        EXPECT_EQ(screenStackDepth(ui), 0) << c.keys;
        if (c.result == 1) {
            EXPECT_EQ(screenCells(ui), shown) << c.keys;
        }
        closeWindow(ui, window);
    }
    HeadlessConsole console("<Right><Right><Right><Enter>");
    Ui ui(console);
    // This window is never shown. Of three Rights from column 60 only the first moves it, because
    // the right edge then reaches 79.
    StackedWindow* window = make(ui, 5, 60, 14, 78);
    EXPECT_EQ(moveWindow(ui, window, 5, 22), 0);
    EXPECT_EQ(window->rect.left, 61);
    EXPECT_EQ(window->rect.right, 79) << "the right edge stops at column 79";
}

TEST_F(StackedWindows, ResizeLimitsAndCorners) {
    // The window starts at {8,10,17,30}, 10 rows by 21 columns. Arrows move the bottom-right
    // corner: ten Ups stop at bottom 11 (rows 8..11) and 25 Lefts at right 12 (columns 10..12);
    // six Downs stop at bottom 22.
    struct Case {
        std::string keys;
        int result;
        int top, left, bottom, right;
    } cases[] = {
        // Bottom-right corner: never smaller than 4 rows by 3 columns.
        {repeat("<Up>", 10) + repeat("<Left>", 25) + "<Enter>", 0, 8, 10, 11, 12},
        {repeat("<Down>", 6) + "<Right><Enter>", 0, 8, 10, 22, 31},
        // Top-left corner after Space: the top never above minTop.
        {"<Space>" + repeat("<Up>", 5) + "<Left><Left><Enter>", 0, 5, 8, 17, 30},
        {"<Space>" + repeat("<Down>", 7) + "<Right><Enter>", 0, 14, 11, 17, 30},
        {"<Space>" + repeat("<Right>", 25) + "<Enter>", 0, 8, 28, 17, 30},
        // Space again: back to the bottom-right corner.
        {"<Space><Up><Space><Up><Enter>", 0, 7, 10, 16, 30},
        {"<Down><Esc>", 1, 8, 10, 17, 30},
    };
    for (const Case& c : cases) {
        HeadlessConsole console(c.keys);
        Ui ui(console);
        StackedWindow* window = make(ui, 8, 10, 17, 30);
        showWindow(ui, window, false);
        // Height and width follow the new edges in every case.
        EXPECT_EQ(resizeWindow(ui, window, 5, 22), c.result) << c.keys;
        EXPECT_EQ(window->rect.top, c.top) << c.keys;
        EXPECT_EQ(window->rect.left, c.left) << c.keys;
        EXPECT_EQ(window->rect.bottom, c.bottom) << c.keys;
        EXPECT_EQ(window->rect.right, c.right) << c.keys;
        EXPECT_EQ(window->rect.height(), c.bottom - c.top + 1) << c.keys;
        EXPECT_EQ(window->rect.width(), c.right - c.left + 1) << c.keys;
        EXPECT_EQ(screenStackDepth(ui), 0) << c.keys;
        closeWindow(ui, window);
    }
    {
        // Starting at column 1, two Lefts on the top-left corner stop at column 0.
        HeadlessConsole console("<Space><Left><Left><Enter>");
        Ui ui(console);
        StackedWindow* window = make(ui, 8, 1, 17, 30);
        EXPECT_EQ(resizeWindow(ui, window, 5, 22), 0);
        EXPECT_EQ(window->rect.left, 0) << "the left edge stops at column 0";
    }
}

TEST_F(StackedWindows, ResizeBlanksTheInteriorAndKeepsTheTitleInTheRecord) {
    HeadlessConsole console("<Right><Right><Down><Enter>");
    Ui ui(console);
    paintPattern(ui);
    const Cells before = screenCells(ui);
    StackedWindow* lower = make(ui, 12, 40, 20, 70);
    showWindow(ui, lower, false);
    StackedWindow* window = make(ui, 5, 0, 14, 39, true);
    showWindow(ui, window, false);
    setWindowTitle(ui, window, "Title", 0);
    fillRows(ui, window);
    window->windowCursorColumn = 4;
    // lower goes to the front, so the resize must bring window back on top.
    bringToFront(ui, lower);

    // Right, Right, Down move the bottom-right corner: right 39 becomes 41 and bottom 14 becomes
    // 15.
    EXPECT_EQ(resizeWindow(ui, window, 5, 22), 0);
    EXPECT_EQ(ui.topWindow(), window);
    EXPECT_EQ(stackingOrder(ui), (Order{lower, window}));
    EXPECT_TRUE(window->shown);
    EXPECT_EQ(window->rect.right, 41);
    EXPECT_EQ(window->rect.bottom, 15);
    EXPECT_TRUE(window->title == U"Title");
    EXPECT_EQ(window->windowCursorColumn, 4);
    // The image's top line is redrawn without the title, although the title stays in the record.
    for (int column = 0; column <= 39; ++column) {
        ASSERT_EQ(getCell(ui, window, -1, column), cell(0xCD, kFrame)) << "a plain top line, column " << column;
    }
    // Nine interior rows (0..8) of 40 columns are all blank in the text attribute: the letters
    // from fillRows are gone.
    for (int row = 0; row <= 8; ++row) {
        for (int column = 0; column <= 39; ++column) ASSERT_EQ(getCell(ui, window, row, column), cell(' ', kText));
    }
    // Width 42 puts the right frame at window column 40, where the scroll bar's up arrow now is.
    EXPECT_EQ(getCell(ui, window, 0, 40), cell(0x18, kFrame)) << "scroll bar on the new right edge";
    EXPECT_EQ(console.character(15, 41), 0xBC);
    closeWindow(ui, window);
    closeWindow(ui, lower);
    EXPECT_EQ(screenCells(ui), before);
}

TEST_F(StackedWindows, SetWindowRectKeepsTheHandle) {
    HeadlessConsole console;
    Ui ui(console);
    StackedWindow* a = make(ui, 5, 0, 22, 79);
    showWindow(ui, a, false);
    setWindowTitle(ui, a, "Columns", 7);
    // b, hidden, is created on top; setWindowRect must still put a above it.
    StackedWindow* b = make(ui, 14, 0, 22, 79);
    // Shrinking a to rows 5..13 returns 0 and keeps the same pointer.
    EXPECT_EQ(setWindowRect(ui, a, {5, 0, 13, 79}), 0);
    EXPECT_EQ(ui.topWindow(), a);
    EXPECT_EQ(stackingOrder(ui), (Order{b, a}));
    EXPECT_EQ(ui.bottomWindow(), b);
    EXPECT_EQ(a->rect.bottom, 13);
    EXPECT_EQ(a->rect.height(), 9);
    EXPECT_EQ(console.character(13, 0), 0xC8);
    // Row 14 was a's lower part; it shows the blank screen beneath again.
    EXPECT_EQ(console.character(14, 0), ' ') << "the screen below the new rectangle is given back";
    EXPECT_TRUE(a->title == U"Columns");

    // A rectangle that is no window leaves the window as it was.
    EXPECT_EQ(setWindowRect(ui, a, {5, 0, 25, 79}), 2);
    EXPECT_EQ(a->rect.bottom, 13);
    EXPECT_EQ(console.character(13, 0), 0xC8);
}

TEST_F(StackedWindows, NoWindowAndNoSavedScreen) {
    {
        HeadlessConsole console("<Enter>");
        Ui ui(console);
        const Cells before = screenCells(ui);
        // With no windows, every call given a null handle finds no top window and does nothing:
        // move returns 1, resize and setWindowRect 2, getCell an empty cell, and neither the
        // screen nor the key queue changes.
        EXPECT_EQ(moveWindow(ui, nullptr, 5, 22), 1);
        EXPECT_EQ(resizeWindow(ui, nullptr, 5, 22), 2);
        EXPECT_EQ(setWindowRect(ui, nullptr, {5, 0, 10, 10}), 2);
        showWindow(ui, nullptr, true);
        hideWindow(ui, nullptr);
        bringToFront(ui, nullptr);
        drawInactiveFrame(ui, nullptr);
        setWindowColours(ui, nullptr, 1, 2, 3);
        setWindowTitle(ui, nullptr, "x", 0);
        clearWindow(ui, nullptr);
        drawWindowFrame(ui, nullptr);
        scrollWindow(ui, nullptr, 1);
        closeWindow(ui, nullptr);
        putCell(ui, nullptr, 'x', 1, 0, 0);
        swapWindow(ui, nullptr);
        EXPECT_EQ(getCell(ui, nullptr, 0, 0), (Cell{0, 0}));
        EXPECT_EQ(screenCells(ui), before);
        EXPECT_EQ(console.keysLeft(), 1u) << "no key was read";
    }
    HeadlessConsole console("<Right><Enter>");
    Ui ui(console);
    StackedWindow* window = make(ui, 5, 0, 14, 39);
    showWindow(ui, window, false);
    // With the screen stack filled to its limit, move and resize return 2 before reading either
    // key, and the window keeps column 0.
    for (int i = 0; i < screenStackLimit; ++i) ASSERT_EQ(pushScreen(ui), 0);
    EXPECT_EQ(moveWindow(ui, window, 5, 22), 2);
    EXPECT_EQ(resizeWindow(ui, window, 5, 22), 2);
    EXPECT_EQ(window->rect.left, 0);
    EXPECT_EQ(console.keysLeft(), 2u);
    EXPECT_EQ(screenStackDepth(ui), screenStackLimit);
}

TEST_F(StackedWindows, ListsAndScrollBarsGoThroughTheWindowsCells) {
    HeadlessConsole console;
    Ui ui(console);
    // a and b share rows 5..16, and b covers a's columns 30..39, including a's right frame column
    // 39.
    StackedWindow* a = make(ui, 5, 0, 16, 39, true);
    StackedWindow* b = make(ui, 5, 30, 16, 60);
    showWindow(ui, a, false);
    showWindow(ui, b, false);
    // Stacked windows are not counted as popups.
    ASSERT_EQ(ui.popupCount, 0);
    // A's right frame column lies under B: the thumb goes into B's buffer.
    const Cells shown = screenCells(ui);
    // 10 of 10 puts the thumb on the last track row, interior row 8, since rows 0 and 9 hold the
    // arrows; that cell lies under b, so the screen does not change.
    updateScrollBar(ui, *a, 10, 10);
    EXPECT_EQ(screenCells(ui), shown);
    EXPECT_EQ(getCell(ui, a, 8, 38), cell(0xB0, kFrame));
    // Row 1, where thumbRow started, holds track.
    EXPECT_EQ(getCell(ui, a, 1, 38), cell(0xB1, kFrame));
    hideWindow(ui, b);
    // Hiding b gives back a's frame column from b's buffer: screen row 5 + 1 + 8 = 14 at column 39
    // shows the thumb.
    EXPECT_EQ(console.character(14, 39), 0xB0);
}
