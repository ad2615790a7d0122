/*
 * Exercises the popup windows of the text UI against a headless console, checking exact cells,
 * attributes and recorded delays. openPopup animates and draws a framed box with a shadow and
 * returns a PopupHandle; closing it, by call or when the handle leaves scope, restores the screen
 * and lowers ui.popupCount. The tests pin down the frame layout, the geometry of each animation
 * step, how the shadow is clipped at the screen edge, and the refused rectangles for which nothing
 * at all is drawn. Further tests cover titles, text placed in window-relative coordinates, scroll
 * bars, scrolling a screen rectangle, and runPagedPopup, which turns pages on keys and restores
 * the screen and cursor when it returns.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../support/screen_checks.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

using screentest::paintPattern;

// Takes a copy of the screen at every animation step.
class SnapshotConsole : public HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;
    // Each delay call is one animation step, so the copy taken after the base delay is the screen
    // exactly as that step left it.
    void delay(int milliseconds) override {
        HeadlessConsole::delay(milliseconds);
        frames.push_back(videoMemory().cells);
    }
    // One full cell array per delay call, in call order, so frames.size() equals the number of
    // animation steps.
    std::vector<TextScreen::Cells> frames;
};

// Reads the CP437 byte of a cell in a copied frame, so old frames can be checked after the console
// has moved on.
std::uint8_t frameCharacter(const TextScreen::Cells& cells, int row, int column) {
    return screentest::cp437At(cells, row, column);
}

}  // namespace

TEST(OpenPopup, BoxFrameInteriorAndCount) {
    HeadlessConsole console;
    Ui ui(console);
    paintPattern(ui);
    ASSERT_EQ(ui.popupCount, 0);
    // Rectangles are top, left, bottom, right, inclusive: rows 5..15 and columns 10..49 give
    // height 11 and width 40. The style fields are the interior attribute (0x1F, checked on rows
    // 6..14), the frame attribute (0x1A, checked on the border), a third attribute, a number that
    // selects the frame and animation, and the scroll-bar flag.
    PopupHandle window = openPopup(ui, {5, 10, 15, 49}, PopupStyle{0x1F, 0x1A, 0x70, 2, false});
    ASSERT_TRUE(window);
    EXPECT_EQ(ui.popupCount, 1);
    EXPECT_EQ(window->rect.height(), 11);
    EXPECT_EQ(window->rect.width(), 40);
    // thumbRow starts at 1 even in a popup without a scroll bar.
    EXPECT_EQ(window->thumbRow, 1);
    EXPECT_EQ(console.text(5, 10, 3), "\xD5\xCD\xCD");
    EXPECT_EQ(console.character(5, 49), 0xB8);
    EXPECT_EQ(console.character(10, 10), 0xB3);
    EXPECT_EQ(console.character(15, 49), 0xBE);
    EXPECT_EQ(console.attribute(5, 10), 0x1A);
    EXPECT_EQ(console.attribute(15, 30), 0x1A);
    EXPECT_EQ(console.attribute(10, 49), 0x1A);
    // The interior is rows 6..14 and columns 11..48, 38 cells wide: the box minus a one-cell frame
    // on every side.
    for (int row = 6; row <= 14; ++row) {
        EXPECT_EQ(console.text(row, 11, 38), std::string(38, ' ')) << row;
        EXPECT_EQ(console.attribute(row, 11), 0x1F);
        EXPECT_EQ(console.attribute(row, 48), 0x1F);
    }
    // The animation: 20 steps of 4 ms.
    EXPECT_EQ(console.delays, std::vector<int>(20, 4));
    // closePopup takes the handle by reference: besides restoring the screen and lowering
    // popupCount it empties the handle, which then tests false.
    closePopup(window);
    EXPECT_FALSE(window);
    EXPECT_EQ(ui.popupCount, 0);
}

TEST(OpenPopup, AnimationStepsGrowFromTheCentre) {
    SnapshotConsole console;
    Ui ui(console);
    PopupHandle window = openPopup(ui, {5, 10, 15, 49}, {0x1F, 0x1A, 0x70, 0, false});
    ASSERT_TRUE(window);
    // Twenty delays give twenty frames; frame k was taken at step n = 19 - k, so frame 0 is the
    // smallest box and frame 19 the full one.
    ASSERT_EQ(console.frames.size(), 20u);
    // h = 11 / 2 = 5, w = 40 / 2 = 20; step n is rows 5 + n*5/20 .. 15 - n*5/20
    // and columns 10 + n .. 49 - n, each bound truncated after a floating-point
    // computation (n = 19: 9.75 -> 9, 10.25 -> 10).
    struct Step { int frame; int top, left, bottom, right; } steps[] = {
        {0, 9, 29, 10, 30},   // n = 19
        {10, 7, 19, 12, 40},  // n = 9: 7.25, 12.75
        {19, 5, 10, 15, 49},  // n = 0, the full box
    };
    // Each expected bound is checked at all four corners, so a step drawn one cell too large or
    // too small fails.
    for (const Step& s : steps) {
        const auto& cells = console.frames[static_cast<std::size_t>(s.frame)];
        EXPECT_EQ(frameCharacter(cells, s.top, s.left), 0xDA) << s.frame;
        EXPECT_EQ(frameCharacter(cells, s.top, s.right), 0xBF) << s.frame;
        EXPECT_EQ(frameCharacter(cells, s.bottom, s.left), 0xC0) << s.frame;
        EXPECT_EQ(frameCharacter(cells, s.bottom, s.right), 0xD9) << s.frame;
    }
}

TEST(OpenPopup, NegativeStyleSkipsTheAnimation) {
    HeadlessConsole console;
    Ui ui(console);
    // A negative fourth style field draws the box at once: not a single delay is recorded.
    PopupHandle window = openPopup(ui, {2, 2, 6, 20}, {0x1F, 0x1A, 0x70, -1, false});
    ASSERT_TRUE(window);
    EXPECT_TRUE(console.delays.empty());
    EXPECT_EQ(console.character(2, 2), 0xDA);  // single line
    EXPECT_EQ(console.character(6, 20), 0xD9);
    EXPECT_EQ(console.character(4, 2), 0xB3);
}

TEST(OpenPopup, ShadowNearTheRightEdge) {
    // Each case gives the window's columns, the last column the row-below shadow must cover, and
    // whether the two-column side shadow is expected. With left 40 and right 77 the row below is
    // shaded from 42 to 79 and the side columns 78 and 79 as well; with right 78 only one side
    // column would fit and the case expects no side shadow.
    struct Case { int left, right; int shadowColumnsTo; bool sideShadow; } cases[] = {
        {40, 77, 79, true},   // both parts reach column 79
        {40, 79, 79, false},  // only the row below, from left + 2 to 79
        {40, 78, 78, false},
        {10, 30, 32, true},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        Ui ui(console);
        // Every cell first gets a non-shadow attribute, so any cell that turns to 0x07 was changed
        // by openPopup.
        fillAttributes(ui, 0x5E, 0, 0, 24, 79);
        // Row 11 is the row below the window (bottom 10 + 1); the string makes column c hold 'A' +
        // c % 26, which the character check below relies on.
        putString(ui, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB", 0x5E, 11, 0);
        PopupHandle window = openPopup(ui, {3, c.left, 10, c.right}, {0x1F, 0x1A, 0x70, 0, false});
        ASSERT_TRUE(window) << c.right;
        // The row below: from left + 2; the two cells left of it keep their colour.
        EXPECT_EQ(console.attribute(11, c.left + 1), 0x5E) << c.right;
        for (int column = c.left + 2; column <= c.shadowColumnsTo; ++column)
            EXPECT_EQ(console.attribute(11, column), 0x07) << c.right << " column " << column;
        // When the shadow ends before column 79, the next cell must keep its old attribute, so a
        // shadow one cell too wide fails.
        if (c.shadowColumnsTo < 79) {
            EXPECT_EQ(console.attribute(11, c.shadowColumnsTo + 1), 0x5E) << c.right;
        }
        // Characters beneath a shadow stay visible.
        EXPECT_EQ(console.character(11, c.left + 2), 'A' + (c.left + 2) % 26) << c.right;
        // The columns beside the window.
        if (c.sideShadow) {
            EXPECT_EQ(console.attribute(3, c.right + 1), 0x5E) << c.right;  // not on the top row
            // The side shadow runs from top + 1 to bottom, two columns wide at right + 1 and right
            // + 2; with right 30 that is columns 31 and 32, matching shadowColumnsTo.
            for (int row = 4; row <= 10; ++row) {
                EXPECT_EQ(console.attribute(row, c.right + 1), 0x07) << c.right << " row " << row;
                EXPECT_EQ(console.attribute(row, c.right + 2), 0x07) << c.right << " row " << row;
            }
        } else if (c.right < 79) {
            // With no side shadow but room to the right, the column beside the window must keep
            // its colour.
            EXPECT_EQ(console.attribute(5, c.right + 1), 0x5E) << c.right;
        }
    }
}

TEST(OpenPopup, AreasOffTheScreenFail) {
    // Each case is a rectangle and whether it may open. The shadow row counts toward the bottom
    // limit (bottom 24 fails, 23 opens), yet a box touching column 79 still opens, without a side
    // shadow as in the previous test. Negative coordinates, column 80 and a bottom above the top
    // all fail.
    struct Case { int top, left, bottom, right; bool opens; } cases[] = {
        {20, 0, 24, 79, false},  // the shadow row would be row 25
        {20, 0, 23, 79, true},
        {0, 0, 23, 79, true},
        {-1, 0, 10, 20, false},
        {0, -1, 10, 20, false},
        {0, 60, 10, 80, false},
        {10, 5, 9, 20, false},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        Ui ui(console);
        paintPattern(ui);
        // A full copy of the screen, so a refused open can be shown to leave every cell untouched.
        const auto before = ui.video().cells;
        PopupHandle window = openPopup(ui, {c.top, c.left, c.bottom, c.right}, {0x1F, 0x1A, 0x70, 0, false});
        EXPECT_EQ(static_cast<bool>(window), c.opens) << c.top << "," << c.left << "," << c.bottom << "," << c.right;
        // A refused open must have no side effect at all: no cell drawn, no popup counted, no
        // animation delay.
        if (!window) {
            EXPECT_EQ(ui.video().cells, before);  // nothing drawn
            EXPECT_EQ(ui.popupCount, 0);
            EXPECT_TRUE(console.delays.empty());
        }
    }
}

TEST(ClosePopup, NestedPopupsRestoreByteForByte) {
    HeadlessConsole console;
    Ui ui(console);
    paintPattern(ui);
    setCursorPosition(ui, 3, 4);
    const auto before = ui.video().cells;
    {
        // Three overlapping popups with different styles; each saves the screen as the earlier
        // ones left it.
        PopupHandle a = openPopup(ui, {2, 5, 20, 60}, {0x1F, 0x1A, 0x70, 0, true});
        const auto afterA = ui.video().cells;
        // The snapshot taken after each open is the exact state that closing the next popup must
        // bring back.
        PopupHandle b = openPopup(ui, {8, 40, 23, 79}, {0x4A, 0x4A, 0x4A, 1, false});
        const auto afterB = ui.video().cells;
        PopupHandle c = openPopup(ui, {0, 0, 5, 77}, {0x70, 0x07, 0x0F, -1, false});
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(ui.popupCount, 3);
        // The text lies inside c's rectangle, so closing c must discard it together with c's frame
        // and shadow.
        putWindowText(ui, *c, "scribble", 0x0F, 1, 1);
        closePopup(c);
        EXPECT_EQ(ui.video().cells, afterB);
        // Closes run in reverse order of opening, and each restores the screen saved at its own
        // open, so the text written into b disappears when b closes, giving afterA.
        putWindowText(ui, *b, "more", 0x0F, 0, 0);
        closePopup(b);
        EXPECT_EQ(ui.video().cells, afterA);
        closePopup(a);
    }
    EXPECT_EQ(ui.video().cells, before);
    EXPECT_EQ(ui.popupCount, 0);

    // A handle that goes out of scope closes its popup too.
    {
        // The handles are destroyed in reverse order of declaration, b before a, which is the same
        // last-in-first-out order as the explicit closes above.
        PopupHandle a = openPopup(ui, {4, 4, 10, 30}, {0x1F, 0x1A, 0x70, 0, false});
        PopupHandle b = openPopup(ui, {6, 6, 12, 34}, {0x1F, 0x1A, 0x70, 0, false});
        ASSERT_TRUE(a && b);
    }
    EXPECT_EQ(ui.video().cells, before);
    EXPECT_EQ(ui.popupCount, 0);
}

TEST(PopupTitle, CentredOnTheFrameUnlessTooLongOrSkipped) {
    HeadlessConsole console;
    Ui ui(console);
    // The popup covers columns 10..29, 20 wide, with its top frame on row 4.
    PopupHandle window = openPopup(ui, {4, 10, 12, 29}, {0x1F, 0x1A, 0x70, 0, false});  // width 20
    ASSERT_TRUE(window);
    setPopupTitle(ui, *window, " Files ");  // 7 characters: column 10 + 13 / 2
    EXPECT_EQ(console.text(4, 16, 7), " Files ");
    // The title takes the frame attribute, and the cell just left of it still holds the frame line
    // byte.
    EXPECT_EQ(console.attribute(4, 17), 0x1A);
    EXPECT_EQ(console.character(4, 15), 0xC4);

    setPopupTitle(ui, *window, std::string(20, 'T'));  // as long as the width: not written
    // A refused title leaves the previous one on the frame.
    EXPECT_EQ(console.text(4, 16, 7), " Files ");
    setPopupTitle(ui, *window, std::string(19, 'U'));  // from column 10 + 1 / 2, over the corner
    // The 19 characters fill columns 10..28, starting on the left corner, while the right corner
    // at column 29 stays.
    EXPECT_EQ(console.text(4, 10, 20), std::string(19, 'U') + "\xBF");
    // With the third argument true the title is not written: the frame still shows the earlier
    // U's.
    setPopupTitle(ui, *window, " Other ", true);
    EXPECT_EQ(console.text(4, 16, 7), "UUUUUUU");
}

TEST(WindowText, PositionsCentringAndLimits) {
    HeadlessConsole console;
    Ui ui(console);
    PopupHandle window = openPopup(ui, {4, 10, 12, 29}, {0x1F, 0x1A, 0x70, 0, false});  // width 20, interior 18
    ASSERT_TRUE(window);
    // Window text uses interior coordinates: row 0, column 0 is screen (5, 11), one cell inside
    // the top-left corner at (4, 10).
    putWindowText(ui, *window, "abc", 0x4E, 0, 0);
    EXPECT_EQ(console.text(5, 11, 3), "abc");
    EXPECT_EQ(console.attribute(5, 11), 0x4E);
    putWindowText(ui, *window, "abcd", 0x4E, 2, -1);  // 10 + (20 - 4) / 2
    // Column -1 centres over the full width of 20, frame included, not over the 18-cell interior.
    EXPECT_EQ(console.text(7, 18, 4), "abcd");
    putWindowText(ui, *window, std::string(30, 'x'), 0x4E, 3, 0);  // 18 characters, frame kept
    EXPECT_EQ(console.text(8, 11, 18), std::string(18, 'x'));
    // The right frame at column 29 survives, so the 30 characters were cut at the interior's edge.
    EXPECT_EQ(console.character(8, 29), 0xB3);
    putWindowText(ui, *window, std::string(24, 'c'), 0x4E, 6, -1);  // too wide to centre: cut to the interior
    EXPECT_EQ(console.text(11, 10, 20), "\xB3" + std::string(18, 'c') + "\xB3");
    putWindowText(ui, *window, "end", 0x4E, -1, 2);  // row -1 is the top frame line
    // Column 2 on the frame row lands at screen column 13 (10 + 1 + 2).
    EXPECT_EQ(console.text(4, 13, 3), "end");

    // The third argument is interior row, column and width: {4, 1, 5} writes at screen (9, 12) and
    // stops after five characters, so the sixth cell checked stays blank.
    putWindowTextLimited(ui, *window, "123456789", 0x4F, {4, 1, 5});
    EXPECT_EQ(console.text(9, 12, 6), "12345 ");
    putWindowTextLimited(ui, *window, std::string(30, 'y'), 0x4F, {5, 0, 40});  // width - 1 = 19
    // The width of 40 is capped, so the nineteen y's run from column 11 through 29 and column 30,
    // outside the box, stays blank.
    EXPECT_EQ(console.text(10, 11, 19), std::string(19, 'y'));
    EXPECT_EQ(console.character(10, 30), ' ');

    // The rectangle is interior top, left, bottom, right: rows 1..2 and columns 2..4 become screen
    // rows 6..7 and columns 13..15. The checks touch two opposite corners and the cells just
    // outside them.
    fillWindowAttributes(ui, *window, 0x70, {1, 2, 2, 4});
    EXPECT_EQ(console.attribute(6, 13), 0x70);
    EXPECT_EQ(console.attribute(7, 15), 0x70);
    EXPECT_EQ(console.attribute(6, 12), 0x1F);
    EXPECT_EQ(console.attribute(7, 16), 0x1F);
}

TEST(WindowText, LineEditorAtAnInteriorPosition) {
    // The console is loaded with the keys h, i and Enter, which the line editor reads in order.
    HeadlessConsole console("hi<Enter>");
    Ui ui(console);
    PopupHandle window = openPopup(ui, {4, 10, 12, 29}, {0x1F, 0x1A, 0x70, 0, false});
    ASSERT_TRUE(window);
    // Five spaces plus the terminator; the editor writes from the start and leaves the remaining
    // spaces in place.
    char buffer[6] = "     ";
    // Position {2, 3, 6} starts at interior row 2 and column 3, which is screen (7, 14); the call
    // returns the key that ended editing.
    EXPECT_EQ(inputLineInWindow(ui, *window, buffer, 0x4F, {2, 3, 6}), LineExit::enter);
    EXPECT_STREQ(buffer, "hi   ");
    EXPECT_EQ(console.text(7, 14, 2), "hi");
    EXPECT_EQ(console.attribute(7, 14), 0x4F);
}

TEST(ScrollBar, TrackArrowsAndThumb) {
    HeadlessConsole console;
    Ui ui(console);
    // Rows 3..17 put the scroll bar on the right frame column 40: arrows at rows 4 and 16, track
    // on rows 5..15 (eleven cells), corners left as frame corners.
    PopupHandle window = openPopup(ui, {3, 10, 17, 40}, {0x1F, 0x1A, 0x70, 0, true});  // height 15
    ASSERT_TRUE(window);
    EXPECT_EQ(console.character(4, 40), 0x18);
    EXPECT_EQ(console.character(16, 40), 0x19);
    for (int row = 5; row <= 15; ++row) EXPECT_EQ(console.character(row, 40), 0xB1) << row;
    EXPECT_EQ(console.character(3, 40), 0xBF);
    EXPECT_EQ(console.character(17, 40), 0xD9);

    // Each case is position, last position and expected thumbRow. thumbRow r sits at screen row 4
    // + r, so 1 is the first track cell (row 5) and 11 the last (row 15); a last position of 0
    // gives row 1.
    struct Case { int position, last, thumb; } cases[] = {
        {0, 50, 1}, {50, 50, 11}, {25, 50, 6}, {0, 0, 1}, {7, 50, 2}};
    for (const Case& c : cases) {
        updateScrollBar(ui, *window, c.position, c.last);
        EXPECT_EQ(window->thumbRow, c.thumb) << c.position << "/" << c.last;
        EXPECT_EQ(console.character(4 + c.thumb, 40), 0xB0) << c.position;
        // Counting thumb bytes over the whole track proves that the previous thumb was drawn back
        // as track when it moved.
        int thumbs = 0;
        for (int row = 5; row <= 15; ++row) thumbs += console.character(row, 40) == 0xB0;
        EXPECT_EQ(thumbs, 1) << c.position;  // the old thumb went back to track
        EXPECT_EQ(console.attribute(4 + c.thumb, 40), 0x1A);  // only characters change in a popup
    }

    // No scroll bar, or a window of 4 rows: nothing drawn, thumbRow kept.
    PopupHandle plain = openPopup(ui, {3, 50, 17, 70}, {0x1F, 0x1A, 0x70, 0, false});
    ASSERT_TRUE(plain);
    // Without the scroll-bar flag the call leaves thumbRow and the right frame line as they were.
    updateScrollBar(ui, *plain, 10, 20);
    EXPECT_EQ(plain->thumbRow, 1);
    EXPECT_EQ(console.character(10, 70), 0xB3);
    // Rows 19..22 make a 4-row window, and bottom 22 leaves row 23 for the shadow, so the open
    // succeeds.
    PopupHandle flat = openPopup(ui, {19, 50, 22, 70}, {0x1F, 0x1A, 0x70, 0, true});
    ASSERT_TRUE(flat);
    updateScrollBar(ui, *flat, 1, 1);
    EXPECT_EQ(flat->thumbRow, 1);
}

TEST(ScrollRect, UpDownAndBlank) {
    HeadlessConsole console;
    Ui ui(console);
    // Row r holds five copies of 'a' + r, so after a scroll each row's letter shows which row its
    // contents came from.
    for (int row = 0; row < 5; ++row) putString(ui, std::string(5, static_cast<char>('a' + row)), 0x1F, row, 0);
    // A positive count moves rows 0..4 of columns 1..3 up by one: row k takes row k + 1 and row 4
    // is blanked in the given attribute. Columns 0 and 4 lie outside the rectangle and keep their
    // letters.
    scrollRect(ui, {0, 1, 4, 3}, 1, 0x4E);
    EXPECT_EQ(console.text(0, 0, 5), "abbba");
    EXPECT_EQ(console.text(3, 0, 5), "deeed");
    EXPECT_EQ(console.text(4, 0, 5), "e   e");
    EXPECT_EQ(console.attribute(4, 1), 0x4E);
    // A negative count moves down by two: row 2 takes what row 0 held after the first scroll
    // ("bbb"), and rows 0 and 1 are blanked.
    scrollRect(ui, {0, 1, 4, 3}, -2, 0x30);
    EXPECT_EQ(console.text(0, 0, 5), "a   a");
    EXPECT_EQ(console.text(1, 0, 5), "b   b");
    EXPECT_EQ(console.text(2, 0, 5), "cbbbc");
    EXPECT_EQ(console.attribute(1, 2), 0x30);
    // A count of zero blanks the whole rectangle in the given attribute.
    scrollRect(ui, {0, 1, 4, 3}, 0, 0x12);
    EXPECT_EQ(console.text(2, 0, 5), "c   c");
    EXPECT_EQ(console.attribute(2, 3), 0x12);
}

TEST(PagedPopup, PageKeysFootersAndThePageArea) {
    // Seven keys are queued; the test pairs console.seen[k], one snapshot per key read, with the
    // k-th page drawn.
    screentest::WatchingConsole console("<PgDn><Down>x<PgUp><Up><Up><Esc>");
    Ui ui(console);
    paintPattern(ui);
    setCursorPosition(ui, 3, 4);
    const auto before = ui.video().cells;
    PagedPopup popup;
    // The box is rows 5..15 and columns 10..49, 40 wide; the page area is the single screen row 8,
    // columns 11..48, which is interior row 2.
    popup.top = 5;
    popup.left = 10;
    popup.bottom = 15;
    popup.right = 49;
    popup.style = {0x1F, 0x1A, 0x70, 0, false};
    popup.title = " Pages ";
    popup.pageCount = 3;
    popup.pageAreaTop = 8;  // interior row 2
    popup.pageAreaLeft = 11;
    popup.pageAreaBottom = 8;
    popup.pageAreaRight = 48;
    popup.pageAreaAttr = 0x1F;
    popup.firstFooter = "first";
    popup.middleFooter = "middle";
    popup.lastFooter = "last";
    // Footer row 7 is interior row 7, screen row 13. Column -1 centres the footer over the
    // 40-column width: "first" starts at 10 + 35 / 2 = 27.
    popup.footerRow = 7;
    popup.footerColumn = -1;
    popup.footerAttr = 0x1A;
    popup.hidesCursor = true;
    std::vector<int> drawn;
    int fixedDrawn = 0;
    // The first callback draws the fixed contents once; the second draws one page into the page
    // area, which is blanked in pageAreaAttr before each page.
    runPagedPopup(
        ui, popup,
        [&](PopupWindow& window) {
            ++fixedDrawn;
            putWindowText(ui, window, "fixed", 0x1F, 0, 0);
        },
        [&](PopupWindow& window, int page) {
            drawn.push_back(page);
            // Page 0 is the longest, so a page drawn after it shows whether the area was blanked.
            putWindowText(ui, window, page == 0 ? std::string(30, '0') : std::to_string(page), 0x1F, 2, 0);
        });
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(fixedDrawn, 1);
    // Turning stops at either end; any other key draws the page again.
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 2, 1, 0, 0}));
    ASSERT_EQ(console.seen.size(), 7u);
    const char* footers[] = {"first", "middle", "last", "last", "middle", "first", "first"};
    for (std::size_t k = 0; k < console.seen.size(); ++k) {
        const TextScreen& shown = console.seen[k];
        // The title " Pages " sits on the top frame row at 10 + (40 - 7) / 2 = 26.
        EXPECT_EQ(screentest::textAt(shown, 5, 26, 7), " Pages ") << k;
        EXPECT_EQ(screentest::textAt(shown, 6, 11, 5), "fixed") << k;
        // A page drawn after page 0 must show its number followed by blanks, proving that the 30
        // zeros were cleared from the area.
        const std::string page = drawn[k] == 0 ? std::string(30, '0') : std::to_string(drawn[k]) + std::string(29, ' ');
        EXPECT_EQ(screentest::textAt(shown, 8, 11, 30), page) << k;
        const std::string footer = footers[k];
        // The k-th footer follows the page on screen: first page, last page, or any page between;
        // it is checked at the centred column and in the footer attribute.
        const int column = 10 + (40 - static_cast<int>(footer.size())) / 2;
        EXPECT_EQ(screentest::textAt(shown, 13, column, static_cast<int>(footer.size())), footer) << k;
        EXPECT_EQ(shown.attribute(13, column), 0x1A) << k;
        EXPECT_FALSE(shown.cursorVisible()) << k;
    }
    // On return the popup is closed: screen cells, cursor position and popup count are as they
    // were before.
    EXPECT_EQ(ui.video().cells, before);
    EXPECT_EQ(getCursorPosition(ui).row, 3);
    EXPECT_EQ(getCursorPosition(ui).column, 4);
    EXPECT_EQ(ui.popupCount, 0);

    // A popup that cannot be opened shows nothing and reads no key.
    console.addKeys("<Esc>");
    // Bottom 24 puts the shadow on row 25, so opening fails; runPagedPopup then returns without
    // calling the page callback or reading the queued Esc. The fixed-content callback may be
    // nullptr.
    popup.bottom = 24;
    drawn.clear();
    runPagedPopup(ui, popup, nullptr, [&](PopupWindow&, int page) { drawn.push_back(page); });
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(console.keysLeft(), 1u);
    EXPECT_EQ(ui.video().cells, before);
}
