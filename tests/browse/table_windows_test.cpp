/*
 * Tests the table browser's column layout and its stack of table windows: fitting fields into a
 * text width, building column titles in a table's code page, the file-name prompt and picker, and
 * opening, closing, switching, resizing and moving windows. Layout cases call the layout functions
 * directly on scratch tables. Window cases drive a session through the fixture: they queue
 * keystrokes in the scripted console before each call, then check session fields, screen cells and
 * attributes, and the header bytes of the table files. A window's text rows are counted from zero
 * below its frame line, so with the frame on screen row 5, text row r is screen row 6 + r. The
 * goto-window cases chain, each starting from the window the previous case left current.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/clock.h"
#include "../support/scratch_table.h"
#include "../support/screen_checks.h"
#include "browse_test_support.h"
#include "table/table_name.h"
#include "ui/drive_map.h"

namespace {

using browsetest::BrowseFixture;
using tabletest::FieldSpec;
using tabletest::ScratchTable;

// Builds count character fields, each five wide, named F1 upward; count may not exceed eight, the
// size of the name list.
std::vector<FieldSpec> shortFields(int count) {
    static const char* const names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
    std::vector<FieldSpec> fields;
    for (int k = 0; k < count; ++k) fields.push_back({names[k], 'C', 5});
    return fields;
}

// Fields are numbered from 1. A five-wide field takes a 12-column slot, as the lineWidthOf check
// below shows. Six slots fill 72 columns and a seventh would need 84, more than the 77 available.
// The shown width drops the last slot's two trailing columns, so 72 becomes 70. A field wider than
// the whole text width is cut to fit, but only when it is the first field shown; after another
// field it waits for a later view.
TEST(ColumnLayout, FittingTheVisibleFields) {
    struct Case {
        const char* label;
        std::vector<FieldSpec> fields;
        int firstField;
        int textWidth;
        int lastField;
        int shownWidth;
    } cases[] = {
        {"six short fields of eight fit", shortFields(8), 1, 77, 6, 70},
        {"from the third field", shortFields(8), 3, 77, 8, 70},
        {"one field of 100 is cut", {{"WIDE", 'C', 100}}, 1, 77, 1, 77},
        {"a wide field after a short one waits", {{"A", 'C', 5}, {"WIDE", 'C', 100}}, 1, 77, 1, 10},
        {"the wide field first", {{"A", 'C', 5}, {"WIDE", 'C', 100}}, 2, 77, 2, 77},
        {"fields of exactly 10", {{"A", 'C', 10}, {"B", 'C', 10}, {"C", 'C', 10}}, 1, 36, 3, 34},
        {"a field filling the row", {{"A", 'C', 75}}, 1, 77, 1, 75},
        {"a window one column wide", {{"A", 'C', 5}}, 1, 1, 1, 1},
    };
    // A fresh scratch table is built for each case, so no layout state carries over from one case
    // to the next.
    for (const Case& c : cases) {
        ScratchTable t(c.fields, {""});
        const FieldFit fit = fitVisibleFields(t.table, c.firstField, c.textWidth);
        EXPECT_EQ(fit.lastField, c.lastField) << c.label;
        EXPECT_EQ(fit.shownWidth, c.shownWidth) << c.label;
    }
}

// Each title is the field name followed by double lines up to its column's width, and a space
// inside a name is drawn as a double line. The line widths are 12, 12 and 14, giving 38, while the
// titles are one cell shorter at 37.
TEST(ColumnLayout, ColumnTitles) {
    ScratchTable t({{"AB", 'C', 5}, {"LONGNAME10", 'N', 10}, {"X Y", 'C', 12}}, {""});
    EXPECT_EQ(lineWidthOf(t.table), 12 + 12 + 14);
    // This is a single double-line cell, used here where the space in "X Y" falls.
    const std::u32string line(1, U'\u2550');  // the double line
    // This builds a run of n double-line cells, matching the padding after each name.
    auto run = [](int n) { return std::u32string(static_cast<std::size_t>(n), U'\u2550'); };
    EXPECT_TRUE(buildColumnTitles(t.table) == U"AB" + run(10) + U"LONGNAME10" + run(2) + U"X" + line + U"Y" + run(10));
    EXPECT_EQ(buildColumnTitles(t.table).size(), 37u);
}

// Names are decoded in the table's code page, each character a cell, every
// character shown whether or not the screen's own code page has it.
TEST(ColumnLayout, ColumnTitlesInTheTablesCodePage) {
    // The first cells of the title are compared against shown; the next column's position is
    // checked separately.
    struct Case {
        const char* codePage;
        const char* name;          // as the descriptor holds it
        std::u32string shown;      // the title's first cells
    } cases[] = {
        {"1252", "CAF\xC9", U"CAF\u00C9"},
        {"1252", "\xC0", U"\u00C0"},
        {"1251", "\xD6\xC5\xCD\xC0", U"\u0426\u0415\u041D\u0410"},
        {"866", "\x88\x8C\x9F", U"\u0418\u041C\u042F"},
        {"UTF-8", "\xD0\x98\xD0\x9C\xD0\xAF", U"\u0418\u041C\u042F\u2550"},
    };
    // The trace carries the code page name into any failure message inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // The first field is five wide and so gets a 12-cell column. The second title must
        // therefore start at cell 12, whatever number of bytes the first name took. For example,
        // the UTF-8 name has six bytes but only three cells, and a double line follows at once.
        ScratchTable t({{c.name, 'C', 5}, {"B", 'C', 5}}, {""});
        // The code page is set after the table is built. The titles are built from it when
        // buildColumnTitles is called, not when the table is opened.
        t.table.codePage = *CodePage::named(c.codePage);
        EXPECT_TRUE(buildColumnTitles(t.table).substr(0, c.shown.size()) == c.shown);
        EXPECT_EQ(buildColumnTitles(t.table)[12], U'B');  // the next column where it was
    }
    // The graphs' 8x8 font has only the screen's code page: there a
    // character it lacks is '?'.
    ScratchTable t({{"CAF\xC9", 'C', 5}, {"\xC0", 'C', 5}}, {""});
    // screenFieldName returns bytes in the screen's code page rather than code points. The second
    // name's character has no byte there, so it becomes a lone '?'.
    t.table.codePage = *CodePage::named("1252");
    EXPECT_EQ(screenFieldName(t.table, t.table.fields[0]), "CAF\x90");
    EXPECT_EQ(screenFieldName(t.table, t.table.fields[1]), "?");
}

// Window tests are built on the base fixture's session, console, scratch directory and table
// helpers. A fixed drive map stands in for the disk drives.
class TableWindows : public BrowseFixture {
protected:
    // The session finds drives through this map, which lets the picker test root a drive at the
    // scratch directory.
    void SetUp() override { session.drives = &drives; }

    // Every table window spans all 80 columns, so only its top and bottom rows vary. The ASSERT
    // returns only from this helper, so the calling test keeps running after a null window.
    static void expectRect(const StackedWindow* window, int top, int bottom, const char* label) {
        ASSERT_NE(window, nullptr) << label;
        EXPECT_EQ(window->rect.top, top) << label;
        EXPECT_EQ(window->rect.bottom, bottom) << label;
        EXPECT_EQ(window->rect.left, 0) << label;
        EXPECT_EQ(window->rect.right, 79) << label;
    }

    // Records first.. on the rows of slot's window, as far as the table goes.
    void expectRows(int slot, int first, int rows, int records) {
        const StackedWindow* window = session.tableWindows[static_cast<std::size_t>(slot)].window;
        for (int r = 0; r < rows; ++r) {
            const int number = first + r;
            const std::string expected = number <= records ? std::to_string(number) : std::string();
            EXPECT_EQ(rowText(window, r, 6), expected + std::string(6 - expected.size(), ' ')) << "row " << r;
        }
    }

    // Takes a snapshot of the rows from..to, both included, as pairs of character and attribute
    // bytes for every one of the 80 columns. Comparing two snapshots shows whether any cell or
    // colour changed.
    std::string screenRows(int from, int to) const {
        std::string cells;
        for (int row = from; row <= to; ++row) {
            for (int column = 0; column < 80; ++column) {
                cells += static_cast<char>(console.character(row, column));
                cells += static_cast<char>(console.attribute(row, column));
            }
        }
        return cells;
    }

    FixedDriveMap drives;
};

// A single window spans screen rows 5-22, and its 16 text rows run 0-15. newWindowRect already
// holds the top row, 14, where a second window would go.
TEST_F(TableWindows, SetUpLaysTheTableOut) {
    openFirst(table("A.DBF", 40));
    const TableWindow& slot = session.tableWindows[0];
    EXPECT_EQ(session.newWindowRect.top, 14);
    EXPECT_EQ(session.currentTableWindow().bottomRow, 15);
    EXPECT_EQ(slot.textWidth, 77);
    EXPECT_EQ(slot.firstField, 1);
    EXPECT_EQ(slot.lastField, 2);
    EXPECT_EQ(session.currentTableWindow().shownWidth, 24);
    // The line width is 26 while the shown width is 24, two less, as in the layout cases.
    EXPECT_EQ(slot.lineWidth, 26);
    const std::u32string titles = U"NUMBER" + std::u32string(6, U'\u2550') + U"NAME" + std::u32string(9, U'\u2550');
    EXPECT_TRUE(slot.columnTitles == titles);
    EXPECT_EQ(slot.fieldOrder, (std::vector<std::int16_t>{0, 1}));
    // The search text is 41 blanks, and -1 marks both "no search position" and "no block".
    EXPECT_EQ(slot.searchText, std::string(41, ' '));
    EXPECT_EQ(slot.searchPosition, -1);
    EXPECT_EQ(slot.blockBegin, -1);
    // The cache starts at record 1 and holds all 40 records, so the whole table is in memory.
    EXPECT_EQ(session.currentCache().cacheFirst, 1u);
    EXPECT_EQ(session.currentCache().cachedCount, 40u);
    // The titles stand in the top frame line, shownWidth characters of them.
    EXPECT_EQ(console.text(5, 1, 25), "NUMBER" + std::string(6, '\xCD') + "NAME" + std::string(9, '\xCD'));
    // Text row 0, the first record, is current and so has the current-line colour. Row 1 has plain
    // text.
    EXPECT_EQ(console.text(6, 1, 25), "1           Name 1       ");
    EXPECT_EQ(console.attribute(6, 1), attr(session.colors.currentLine));
    EXPECT_EQ(console.attribute(7, 1), attr(session.colors.normalText));
    // The file name is padded and cut to a 39-cell field on the status row. The record count
    // starts at column 73.
    EXPECT_EQ(console.text(4, 25, 39), (dir.file("A.DBF") + std::string(39, ' ')).substr(0, 39));
    EXPECT_EQ(console.text(4, 73, 4), "40  ");
}

// The typed name is upper-cased, trailing blanks are dropped, and ".DBF" is added unless the name
// already ends in it, so "a.db" becomes "A.DB.DBF". Esc returns 1 and leaves the name empty.
TEST_F(TableWindows, GetFileNameFormsTheName) {
    struct Case {
        const char* keys;
        int result;
        const char* name;
    } cases[] = {
        {"sales<Enter>", 0, "SALES.DBF"},
        {"orders.dbf   <Enter>", 0, "ORDERS.DBF"},
        {"a.db<Enter>", 0, "A.DB.DBF"},
        {"x<F10>y<Enter>", 0, "Y.DBF"},  // F10 goes on editing
        {"x<Esc>", 1, ""},
    };
    // Every case checks that the prompt left no popup behind, that the help row 23 was cleared,
    // and that every queued key was used.
    for (const Case& c : cases) {
        console.addKeys(c.keys);
        std::string name;
        EXPECT_EQ(getFileName(session, name), c.result) << c.keys;
        EXPECT_EQ(name, c.name) << c.keys;
        EXPECT_EQ(session.popupCount, 0) << c.keys;
        EXPECT_EQ(console.row(23), std::string(80, ' ')) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
    }
}

TEST_F(TableWindows, GetFileNamePromptAndPicker) {
    // Two files are put in the scratch directory, one of them a table, so the picker has something
    // to list.
    tabletest::writeBytes(dir.file("pick.dbf"), tabletest::tableBytes({{"A", 'C', 3}}, {" abc"}));
    tabletest::writeBytes(dir.file("other.txt"), "x");
    // The drive map and the session's start drive and directory together point the picker at the
    // scratch directory.
    drives.setRoot(2, dir.path());
    session.startDrive = "C:";
    session.startDirectory = "/";

    // While keeping is set, the console stores each screen it shows in seen, so seen[0] is the
    // prompt as it was first drawn.
    console.keeping = true;
    console.addKeys("<Down><C-PgDn><Enter>");
    std::string name;
    EXPECT_EQ(getFileName(session, name), 0);
    EXPECT_EQ(name, dir.file("pick.dbf"));  // the picked file as it is
    ASSERT_FALSE(console.seen.empty());
    const TextScreen& prompt = console.seen[0];
    // The prompt box has its title on row 12, its label on row 14 and a 41-cell entry field at
    // column 32. The picker hint is on row 23.
    EXPECT_NE(screentest::textAt(prompt, 12, 4, 72).find(" Get File "), std::string::npos);
    EXPECT_EQ(screentest::textAt(prompt, 14, 8, 24), "Name of file to READ :  ");
    EXPECT_EQ(screentest::textAt(prompt, 14, 32, 41), std::string(41, ' '));
    EXPECT_EQ(prompt.attribute(14, 32), attr(session.colors.entryLine));
    EXPECT_EQ(screentest::textAt(prompt, 23, 14, 51), "Press <Up Arrow> or <Down Arrow> to choose the file");
    EXPECT_EQ(prompt.attribute(23, 14), attr(session.colors.helpLine));
    EXPECT_EQ(session.popupCount, 0);

    // Leaving the picker without a choice goes back to a blank entry field.
    console.addKeys("ab<Up><Esc>cd<Enter>");
    EXPECT_EQ(getFileName(session, name), 0);
    EXPECT_EQ(name, "CD.DBF");
}

// Ten cursor moves put the first window's cursor on text row 10 before the area is split.
TEST_F(TableWindows, SecondAndThirdWindows) {
    openFirst(table("A.DBF", 100));
    for (int i = 0; i < 10; ++i) cursorDown(session);
    const std::string b = table("B.DBF", 50);
    ASSERT_EQ(openAnother(b), 0);
    EXPECT_EQ(session.lastWindow, 1);
    EXPECT_EQ(session.currentWindow, 1);
    // The first window made room: rows 5-13, its cursor lowered to its last row.
    expectRect(session.tableWindows[0].window, 5, 13, "first");
    EXPECT_EQ(session.tableWindows[0].bottomRow, 6);
    EXPECT_EQ(session.tableWindows[0].cursorRow, 6);
    EXPECT_EQ(session.tableWindows[0].bottomRecord, 6);
    expectRows(0, 1, 7, 100);
    // Record 7 sits on text row 6 of a frame at row 5, so it is on screen row 5 + 1 + 6 = 12.
    EXPECT_EQ(console.attribute(5 + 1 + 6, 1), attr(session.colors.currentLine));
    // It is drawn as inactive, the new one as active.
    EXPECT_EQ(console.attribute(5, 0), attr(session.colors.normalText));
    EXPECT_EQ(console.attribute(14, 0), attr(session.colors.promptFrame));
    expectRect(session.tableWindows[1].window, 14, 22, "second");
    EXPECT_EQ(session.currentTableWindow().bottomRow, 6);
    expectRows(1, 1, 7, 50);
    EXPECT_EQ(session.tableWindows[1].table.fileName, b);

    // A third and a fourth window take the same lower rectangle, 14-22, stacked over the second.
    // The first window is not resized again.
    ASSERT_EQ(openAnother(table("C.DBF", 5)), 0);
    expectRect(session.tableWindows[2].window, 14, 22, "third");
    expectRect(session.tableWindows[0].window, 5, 13, "first stays");
    EXPECT_EQ(session.currentWindow, 2);
    expectRows(2, 1, 7, 5);
    ASSERT_EQ(openAnother(table("D.DBF", 5)), 0);
    expectRect(session.tableWindows[3].window, 14, 22, "fourth");
    EXPECT_EQ(session.topWindow(), session.tableWindows[3].window);
}

// When the second window closes, the first grows back to rows 5-22 with 16 text rows. Records 1-16
// are redrawn, the active frame is shown, and slot 1 is left closed and empty.
TEST_F(TableWindows, ClosingTheSecondOfTwoGivesTheFirstTheWholeArea) {
    openFirst(table("A.DBF", 100));
    ASSERT_EQ(openAnother(table("B.DBF", 50)), 0);
    closeTableWindow(session);
    EXPECT_EQ(session.lastWindow, 0);
    EXPECT_EQ(session.currentWindow, 0);
    expectRect(session.tableWindows[0].window, 5, 22, "first");
    EXPECT_EQ(session.currentTableWindow().bottomRow, 15);
    EXPECT_EQ(session.currentTableWindow().bottomRecord, 15);
    expectRows(0, 1, 16, 100);
    EXPECT_EQ(console.attribute(5, 0), attr(session.colors.promptFrame));
    EXPECT_EQ(console.attribute(6, 1), attr(session.colors.currentLine));
    EXPECT_FALSE(session.tableWindows[1].table.isOpen());
    EXPECT_EQ(session.tableWindows[1].window, nullptr);
    EXPECT_EQ(session.topWindow(), session.tableWindows[0].window);
    EXPECT_EQ(session.bottomWindow(), session.tableWindows[0].window);
}

// Closing slot 0 moves each later window down one slot: B goes to slot 0 and C to slot 1.
// lastWindow drops to 1, and B keeps its rectangle and its cursor.
TEST_F(TableWindows, ClosingTheFirstOfThreeMakesTheSecondCurrentInSlotZero) {
    openFirst(table("A.DBF", 100));
    ASSERT_EQ(openAnother(table("B.DBF", 50)), 0);
    for (int i = 0; i < 3; ++i) cursorDown(session);
    ASSERT_EQ(openAnother(table("C.DBF", 20)), 0);
    switchWindow(session, 0);
    closeTableWindow(session);
    EXPECT_EQ(session.lastWindow, 1);
    EXPECT_EQ(session.currentWindow, 0);
    EXPECT_EQ(session.tableWindows[0].table.fileName, dir.file("B.DBF"));
    EXPECT_EQ(session.tableWindows[1].table.fileName, dir.file("C.DBF"));
    EXPECT_FALSE(session.tableWindows[2].table.isOpen());
    EXPECT_EQ(session.topWindow(), session.tableWindows[0].window);
    // B's view came back with it.
    EXPECT_EQ(session.currentTableWindow().cursorRow, 3);
    expectRect(session.tableWindows[0].window, 14, 22, "B");
    showStatus(session);
    // The status number is topRecord + cursorRow + 1. With top 0 and cursor row 3 this gives
    // record 4, shown on screen row 14 + 1 + 3.
    EXPECT_EQ(statusNumber(), 4);
    EXPECT_EQ(console.attribute(14 + 1 + 3, 1), attr(session.colors.currentLine));
    EXPECT_EQ(console.attribute(14 + 1 + 0, 1), attr(session.colors.normalText));
}

// Closing the highest slot makes the slot below it current and brings that window to the top.
TEST_F(TableWindows, ClosingTheLastSlotMakesThePreviousCurrent) {
    openFirst(table("A.DBF", 100));
    ASSERT_EQ(openAnother(table("B.DBF", 50)), 0);
    ASSERT_EQ(openAnother(table("C.DBF", 20)), 0);
    closeTableWindow(session);
    EXPECT_EQ(session.lastWindow, 1);
    EXPECT_EQ(session.currentWindow, 1);
    EXPECT_EQ(session.topWindow(), session.tableWindows[1].window);
    expectRect(session.tableWindows[1].window, 14, 22, "B");
    // The first window keeps its inactive frame (and its thumb).
    EXPECT_EQ(console.attribute(5, 0), attr(session.colors.normalText));
}

// Five cursor moves put A's cursor on row 5. This is still inside the 7-row window that A gets
// once B opens, so the cursor is not moved.
TEST_F(TableWindows, SwitchingKeepsEachWindowsView) {
    openFirst(table("A.DBF", 100));
    for (int i = 0; i < 5; ++i) cursorDown(session);
    ASSERT_EQ(openAnother(table("B.DBF", 50)), 0);
    // A page down followed by one cursor move leaves B with topRecord 6 and cursorRow 1, which is
    // record 6 + 1 + 1 = 8.
    pageDown(session);
    cursorDown(session);

    // There is no wrap-around: F8 in the highest slot keeps slot 1 current, just as F7 in slot 0
    // keeps slot 0.
    nextWindow(session);  // F8 in the last slot
    EXPECT_EQ(session.currentWindow, 1);
    // The block-read count is taken before switching back. It must not change, which shows that
    // redrawing came from the cache rather than from the file.
    const std::uint64_t readsBefore = session.currentCache().blockReads;
    previousWindow(session);
    EXPECT_EQ(session.currentWindow, 0);
    EXPECT_EQ(session.currentTableWindow().topRecord, 0);
    EXPECT_EQ(session.currentTableWindow().cursorRow, 5);
    EXPECT_EQ(session.tableWindows[1].topRecord, 6);
    EXPECT_EQ(session.tableWindows[1].cursorRow, 1);
    EXPECT_EQ(session.tableWindows[1].cache.blockReads, readsBefore);  // switching read nothing from the file
    EXPECT_EQ(session.topWindow(), session.tableWindows[0].window);
    EXPECT_EQ(console.attribute(5, 0), attr(session.colors.promptFrame));
    EXPECT_EQ(console.attribute(14, 0), attr(session.colors.normalText));
    EXPECT_EQ(console.attribute(6 + 5, 1), attr(session.colors.currentLine));
    // The inactive window keeps its thumb, in its text colour.
    const StackedWindow* second = session.tableWindows[1].window;
    // The thumb is in column 79 on the frame row plus 1 plus thumbRow, and it is drawn in the
    // plain text colour.
    EXPECT_EQ(console.character(second->rect.top + 1 + second->thumbRow, 79), 0xB0);
    EXPECT_EQ(console.attribute(second->rect.top + 1 + second->thumbRow, 79), attr(session.colors.normalText));

    previousWindow(session);  // F7 in slot 0
    EXPECT_EQ(session.currentWindow, 0);
    EXPECT_EQ(session.currentTableWindow().cursorRow, 5);

    nextWindow(session);
    EXPECT_EQ(session.currentWindow, 1);
    EXPECT_EQ(session.currentTableWindow().topRecord, 6);
    EXPECT_EQ(session.currentTableWindow().cursorRow, 1);
    showStatus(session);
    EXPECT_EQ(statusNumber(), 8);
    // The status record count follows the current window's table, which is B with 50 records.
    EXPECT_EQ(console.text(4, 73, 4), "50  ");
}

// The same file is open in both windows, and each window has its own cache. Only the second
// window's cache is updated below, yet the first window must show the changes after switching.
TEST_F(TableWindows, SwitchingShowsWhatAnotherWindowOnTheSameTableChanged) {
    const std::string path = table("SAME.DBF", 3);
    openFirst(path);
    ASSERT_EQ(openAnother(path), 0);

    // The second window rewrites record 2 and appends record 4.
    TableWindow& second = session.currentTableWindow();
    // Record 2 is read, field 2 is changed, and the record is written back. The second window's
    // cache is then updated for record 2.
    ASSERT_EQ(fetchRecord(second.table, session.currentCache(), 2), TableStatus::ok);
    putField(second.table, 2, "Changed");
    ASSERT_EQ(writeRecord(second.table, 2), TableStatus::ok);
    updateCachedRecord(second.table, session.currentCache(), 2);
    // A blank record gets a number and a name and is appended as record 4, and that record is also
    // put into the cache.
    blankRecord(second.table);
    putField(second.table, 1, "4");
    putField(second.table, 2, "Appended");
    ASSERT_EQ(appendRecord(second.table), TableStatus::ok);
    updateCachedRecord(second.table, session.currentCache(), 4);

    previousWindow(session);
    const StackedWindow* first = session.tableWindows[0].window;
    // Text row 1 holds record 2 and text row 3 holds the new record 4. The status count then reads
    // 4.
    EXPECT_EQ(rowText(first, 1, 19), "2           Changed");
    EXPECT_EQ(rowText(first, 3, 20), "4           Appended");
    showStatus(session);
    EXPECT_EQ(console.text(4, 73, 4), "4   ");
}

// Each case starts from the window the previous case left current. Up Up from slot 2 reaches slot
// 0, Down from slot 0 reaches slot 1, and Enter on the current entry keeps it.
TEST_F(TableWindows, GotoWindowList) {
    openFirst(table("A.DBF", 100));
    ASSERT_EQ(openAnother(table("B.DBF", 50)), 0);
    ASSERT_EQ(openAnother(table("C.DBF", 20)), 0);
    struct Case {
        const char* keys;
        int current;
    } cases[] = {
        {"<Esc>", 2},
        {"<Up><Up><Enter>", 0},
        {"<Down><Enter>", 1},
        {"<Enter>", 1},  // the current window itself
        {"<Down><Right>", 1},
    };
    for (const Case& c : cases) {
        console.addKeys(c.keys);
        gotoWindow(session);
        EXPECT_EQ(session.currentWindow, c.current) << c.keys;
        EXPECT_EQ(session.topWindow(), session.currentTableWindow().window) << c.keys;
        EXPECT_EQ(session.popupCount, 0) << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
    }
}

TEST_F(TableWindows, TwentyFirstTableIsRefusedBeforeAnyPrompt) {
    const std::string path = table("A.DBF", 3);
    openFirst(path);
    // The same file fills every remaining slot, twenty in all with the first, so lastWindow ends
    // at 19.
    for (int i = 1; i < maxTableWindows; ++i) ASSERT_EQ(openAnother(path), 0) << i;
    EXPECT_EQ(session.lastWindow, 19);
    console.tones.clear();
    // Opening is refused before any name prompt. Only the error box reads a key, and it sounds two
    // tones.
    console.addKeys("<Space>");  // only the error box takes a key
    EXPECT_EQ(openTableWindow(session), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(console.tones.size(), 2u);
    EXPECT_EQ(session.lastWindow, 19);
    EXPECT_EQ(session.currentWindow, 19);
}

TEST_F(TableWindows, EmptyTableInASecondWindowLeavesTheFirstAsItWas) {
    openFirst(table("A.DBF", 100));
    for (int i = 0; i < 10; ++i) cursorDown(session);
    TableWindow& first = session.tableWindows[0];
    // A block marked over records 8-12 is drawn and the status is shown. A snapshot of rows 4-22
    // is then taken so the screen can be compared after the refusal.
    first.blockBegin = 8;
    first.blockEnd = 12;
    first.blockValid = 1;
    first.blockShown = 1;
    drawWindowRows(session);
    showStatus(session);
    const std::string before = screenRows(4, 22);
    const std::string empty = dir.file("EMPTY.DBF");
    tabletest::writeBytes(empty, tabletest::tableBytes({{"A", 'C', 3}}, {}));

    console.tones.clear();
    // Refusing the empty table must restore the first window completely: its rectangle, cursor,
    // row counts, block fields and every cell on rows 4-22.
    EXPECT_EQ(openAnother(empty, "n<Space>"), 1);  // No to appending; Space dismisses ErrorCode 8
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(console.tones.size(), 4u);  // the question's two and the error's
    EXPECT_EQ(session.lastWindow, 0);
    EXPECT_EQ(session.currentWindow, 0);
    EXPECT_FALSE(session.tableWindows[1].table.isOpen());
    EXPECT_EQ(session.tableWindows[1].window, nullptr);
    EXPECT_EQ(session.topWindow(), first.window);
    EXPECT_EQ(session.bottomWindow(), first.window);
    expectRect(first.window, 5, 22, "first");
    EXPECT_EQ(session.currentTableWindow().cursorRow, 10);
    EXPECT_EQ(session.currentTableWindow().bottomRow, 15);
    EXPECT_EQ(session.currentTableWindow().bottomRecord, 15);
    EXPECT_EQ(first.blockBegin, 8);
    EXPECT_EQ(first.blockValid, 1);
    showStatus(session);
    EXPECT_EQ(screenRows(4, 22), before);
    // The top of the next new window is still row 14, so the refused open did not move it.
    EXPECT_EQ(session.newWindowRect.top, 14);

    // A name that is not there is asked for again.
    console.addKeys("nothere<Enter><Space><Esc>");
    EXPECT_EQ(openTableWindow(session), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(screenRows(4, 22), before);
}

// Opening a table without records asks whether to append one. Yes shows its
// window, current, and runs the append loop on it: a record appended keeps
// the window open; none (Esc at once) refuses the table as No does, the
// window gone again before ErrorCode 8, the first window as it was.
TEST_F(TableWindows, EmptyTableAsksForItsFirstRecord) {
    // In "abc<F10>", the three letters fill the three-wide field and F10 saves the record. Esc
    // ends the append loop. "c" answers the question like No.
    struct Case {
        const char* label;
        const char* keys;  // after the name
        int result;
        std::uint32_t records;
    } cases[] = {
        {"Yes, a record typed", "yabc<F10><Esc>", 0, 1},
        {"Yes, two records", "yabc<F10>de<F10><Esc>", 0, 2},
        {"Yes, then Esc", "y<Esc><Space>", 1, 0},
        {"Cancel", "c<Space>", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case opens its own first window, which is closed again at the end of the loop.
        openFirst(table("A.DBF", 100));
        for (int i = 0; i < 3; ++i) cursorDown(session);
        showStatus(session);
        const std::string before = screenRows(5, 22);
        const std::string empty = dir.file("EMPTY.DBF");
        tabletest::writeBytes(empty, tabletest::tableBytes({{"A", 'C', 3}}, {}));
        // The console records every screen as text in screens and as cells in seen, at the same
        // indexes, so the two can be paired below.
        console.keeping = true;
        console.screens.clear();
        console.seen.clear();
        EXPECT_EQ(openAnother(empty, c.keys), c.result);
        console.keeping = false;
        EXPECT_EQ(console.keysLeft(), 0u);
        bool asked = false;
        for (const std::string& screen : console.screens) {
            asked = asked || (screen.find("The file has no records") != std::string::npos &&
                              screen.find("Do you want to append a record?") != std::string::npos);
        }
        EXPECT_TRUE(asked);
        // The 32-bit value at byte 4 of the file header is the record count, as the append checks
        // below also show.
        EXPECT_EQ(tabletest::get32(tabletest::readBytes(empty), 4), c.records);
        if (c.result == 0) {
            EXPECT_EQ(session.lastWindow, 1);
            EXPECT_EQ(session.currentWindow, 1);
            EXPECT_EQ(session.topWindow(), session.tableWindows[1].window);
            EXPECT_EQ(session.currentTableWindow().table.header.recordCount, c.records);
            expectRect(session.currentTableWindow().window, 14, 22, "new");
            // The new window's text row 0 shows the typed record. Its cursor is on that row, and
            // the first window keeps its cursor on row 3.
            EXPECT_EQ(rowText(session.currentTableWindow().window, 0, 3), "abc");
            EXPECT_EQ(session.currentTableWindow().cursorRow, 0);
            EXPECT_EQ(session.tableWindows[0].cursorRow, 3);
        } else {
            EXPECT_EQ(session.lastWindow, 0);
            EXPECT_EQ(session.currentWindow, 0);
            EXPECT_FALSE(session.tableWindows[1].table.isOpen());
            EXPECT_EQ(session.topWindow(), session.tableWindows[0].window);
            EXPECT_EQ(screenRows(5, 22), before);
            // ErrorCode 8 comes after the new window is gone: its column
            // title is no longer on row 14.
            bool refused = false;
            // Each screen that shows the ErrorCode 8 message must no longer have the new window's
            // title "A" at row 14, column 1.
            for (std::size_t i = 0; i < console.screens.size(); ++i) {
                if (console.screens[i].find("No record is present in the database") == std::string::npos) continue;
                refused = true;
                EXPECT_NE(console.seen[i].character(14, 1), U'A');
            }
            EXPECT_TRUE(refused);
        }
        // Closing every window before the next case keeps openFirst starting from an empty
        // session.
        closeAllWindows(session);
    }
}

TEST_F(TableWindows, ResizeToFourRows) {
    openFirst(table("A.DBF", 100));
    for (int i = 0; i < 5; ++i) cursorDown(session);
    std::string ups;
    // Each Up raises the bottom edge by one row. Fourteen moves take it from 22 to 8, a four-row
    // window with two text rows, and the fifteenth is refused.
    for (int i = 0; i < 15; ++i) ups += "<Up>";  // the fifteenth is refused: four rows at least
    console.addKeys(ups + "<Enter>");
    resizeTableWindow(session);
    expectRect(session.currentTableWindow().window, 5, 8, "resized");
    // The cursor on row 5 is pulled to row 1, so record 2 is current on screen row 5 + 1 + 1 = 7.
    EXPECT_EQ(session.currentTableWindow().bottomRow, 1);
    EXPECT_EQ(session.tableWindows[0].bottomRow, 1);
    EXPECT_EQ(session.currentTableWindow().cursorRow, 1);
    EXPECT_EQ(session.currentTableWindow().bottomRecord, 1);
    expectRows(0, 1, 2, 100);
    EXPECT_EQ(console.attribute(7, 1), attr(session.colors.currentLine));
    EXPECT_EQ(console.text(5, 1, 6), "NUMBER");

    // Narrower: fewer characters of the record line.
    console.addKeys("<Left><Left><Left><Left><Left><Left><Left><Left><Left><Left><Enter>");
    resizeTableWindow(session);
    EXPECT_EQ(session.currentTableWindow().textWidth, 67);
    EXPECT_EQ(session.currentTableWindow().shownWidth, 24);
    std::string lefts;
    for (int i = 0; i < 60; ++i) lefts += "<Left>";
    console.addKeys(lefts + "<Enter>");
    resizeTableWindow(session);
    // Sixty more Lefts bring the width to 67 - 60 = 7.
    EXPECT_EQ(session.currentTableWindow().textWidth, 7);
    EXPECT_EQ(session.currentTableWindow().shownWidth, 6);  // the first field, cut to its own length
    EXPECT_EQ(rowText(session.currentTableWindow().window, 0, 8), "1       ");
}

TEST_F(TableWindows, CancelledResizeRedrawsTheSameView) {
    openFirst(table("A.DBF", 100));
    cursorDown(session);
    const std::string before = screenRows(5, 22);
    // Esc cancels the resize after two Up moves. The rectangle, the cursor and every cell of rows
    // 5-22 must be as before.
    console.addKeys("<Up><Up><Esc>");
    resizeTableWindow(session);
    expectRect(session.currentTableWindow().window, 5, 22, "unchanged");
    EXPECT_EQ(session.currentTableWindow().cursorRow, 1);
    EXPECT_EQ(screenRows(5, 22), before);
}

TEST_F(TableWindows, GrowingAWindowAtTheEndKeepsTheViewOnTheTable) {
    openFirst(table("A.DBF", 100));
    ASSERT_EQ(openAnother(table("B.DBF", 50)), 0);
    previousWindow(session);
    // In the seven-row window the bottom of the file shows topRecord 93, which is records 94-100,
    // with the cursor on row 6 and record 100.
    fileBottom(session);  // records 94-100 in rows 5-13, the cursor on 100
    EXPECT_EQ(session.currentTableWindow().topRecord, 93);
    nextWindow(session);
    closeTableWindow(session);
    // Rows 5-22 again: the view ends on the last record, which stays current.
    EXPECT_EQ(session.currentTableWindow().bottomRow, 15);
    EXPECT_EQ(session.currentTableWindow().topRecord, 84);
    EXPECT_EQ(session.currentTableWindow().bottomRecord, 99);
    EXPECT_EQ(session.currentTableWindow().cursorRow, 15);
    expectRows(0, 85, 16, 100);
    windowBottom(session);
    EXPECT_EQ(session.currentTableWindow().cursorRow, 15);
    // At the end of the file, a cursor move down does not scroll, so topRecord stays 84.
    cursorDown(session);
    EXPECT_EQ(session.currentTableWindow().topRecord, 84);
}

TEST_F(TableWindows, MoveCarriesTheContents) {
    openFirst(table("A.DBF", 100));
    ASSERT_EQ(openAnother(table("B.DBF", 50)), 0);
    cursorDown(session);
    // Each Up moves the whole window up one row, so 14-22 becomes 11-19. Its rows and cursor go
    // with it, and the current line lands on screen row 13.
    console.addKeys("<Up><Up><Up><Enter>");
    moveTableWindow(session);
    expectRect(session.currentTableWindow().window, 11, 19, "moved");
    EXPECT_EQ(session.currentTableWindow().bottomRow, 6);
    expectRows(1, 1, 7, 50);
    EXPECT_EQ(console.attribute(12 + 1, 1), attr(session.colors.currentLine));
    // The first window shows again where the second was.
    console.addKeys("<Down><Down><Down><Down><Down><Down><Enter>");
    moveTableWindow(session);
    expectRect(session.currentTableWindow().window, 14, 22, "to the bottom");
}

// Closing the only window asks for the next table. It keeps asking after a declined quit, after a
// missing name and after an empty table is refused, and it finally opens C over rows 5-22.
TEST_F(TableWindows, ClosingTheOnlyWindowAsksForTheNextTable) {
    openFirst(table("A.DBF", 100));
    const std::string c = table("C.DBF", 20);
    const std::string empty = dir.file("EMPTY.DBF");
    tabletest::writeBytes(empty, tabletest::tableBytes({{"A", 'C', 3}}, {}));
    std::string keys = "<Esc>n";                          // Esc, then No: asked again
    keys += "nothere<Enter><Space>";                      // ErrorCode 4: asked again
    // The empty table's full path is typed one character at a time, since it is a path in the
    // scratch directory.
    for (char ch : empty) keys += ch;                     // no records: No to appending,
    keys += "<Enter>n<Space>";                            // ErrorCode 8, asked again
    for (char ch : c) keys += ch;
    keys += "<Enter>";
    console.tones.clear();
    console.addKeys(keys);
    closeTableWindow(session);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(session.lastWindow, 0);
    EXPECT_EQ(session.currentWindow, 0);
    EXPECT_EQ(session.tableWindows[0].table.fileName, c);
    expectRect(session.tableWindows[0].window, 5, 22, "new first");
    EXPECT_EQ(session.topWindow(), session.tableWindows[0].window);
    EXPECT_EQ(session.bottomWindow(), session.tableWindows[0].window);
    EXPECT_EQ(session.currentTableWindow().bottomRow, 15);
    // The top of the next new window is set back to row 14 for the new single window.
    EXPECT_EQ(session.newWindowRect.top, 14);
    expectRows(0, 1, 16, 20);
}

// After the last window closed, a table without records asks too: Yes and a
// record typed open it as the only window, over rows 5-22.
TEST_F(TableWindows, ClosingTheOnlyWindowOntoATableWithoutRecords) {
    openFirst(table("A.DBF", 100));
    const std::string empty = dir.file("EMPTY.DBF");
    tabletest::writeBytes(empty, tabletest::tableBytes({{"A", 'C', 3}}, {}));
    std::string keys;
    for (char ch : empty) keys += ch;
    // After the name, y accepts appending, "xyz" fills the record, F10 saves it and Esc ends the
    // loop. The table opens with one record.
    console.addKeys(keys + "<Enter>yxyz<F10><Esc>");
    EXPECT_EQ(closeTableWindow(session), ExitStatus::normal);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(session.lastWindow, 0);
    EXPECT_EQ(session.currentWindow, 0);
    EXPECT_EQ(session.currentTableWindow().table.fileName, empty);
    EXPECT_EQ(session.currentTableWindow().table.header.recordCount, 1u);
    expectRect(session.currentTableWindow().window, 5, 22, "the only window");
    EXPECT_EQ(session.topWindow(), session.currentTableWindow().window);
    EXPECT_EQ(rowText(session.currentTableWindow().window, 0, 3), "xyz");
}

TEST_F(TableWindows, EscapeAndYesAtTheNextTableEndsWithStatusTwo) {
    openFirst(table("A.DBF", 100));
    // Esc at the name prompt asks whether to quit, and y answers it. The session ends with exit
    // code 2 and no window left.
    console.addKeys("<Esc>y");
    EXPECT_EQ(closeTableWindow(session), ExitStatus::quitAtPrompt);
    EXPECT_TRUE(session.quitRequested);
    EXPECT_EQ(exitCode(session.exitStatus), 2);
    EXPECT_FALSE(session.tableWindows[0].table.isOpen());
    EXPECT_EQ(session.topWindow(), nullptr);
}

TEST_F(TableWindows, NextTableIsAskedThroughTheSessionsPrompt) {
    openFirst(table("A.DBF", 10));
    const std::string b = table("B.DBF", 5);
    int asked = 0;
    // The session's name hook replaces the keyboard prompt. It is called once, and returning 0
    // with the name set opens that table.
    session.askTableName = [&](Session&, std::string& name) {
        ++asked;
        name = b;
        return 0;
    };
    EXPECT_EQ(closeTableWindow(session), ExitStatus::normal);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(session.quitRequested);
    EXPECT_EQ(session.tableWindows[0].table.fileName, b);
    EXPECT_EQ(session.lastWindow, 0);
    EXPECT_NE(session.tableWindows[0].window, nullptr);
}

TEST_F(TableWindows, ClosingRewritesTheHeaderOfAChangedTable) {
    // A fixed clock makes the header date stamp predictable.
    const FixedClock clock(CalendarDate{2031, 7, 9});
    session.clockDoor = &clock;
    const std::string a = table("A.DBF", 10);
    const std::string b = table("B.DBF", 5);
    openFirst(a);
    ASSERT_EQ(openAnother(b), 0);
    // One blank record is appended to each table.
    for (int slot : {0, 1}) {
        TableFile& file = session.tableWindows[static_cast<std::size_t>(slot)].table;
        blankRecord(file);
        ASSERT_EQ(appendRecord(file), TableStatus::ok);
    }
    // An append reaches the header's record count at once.
    EXPECT_EQ(tabletest::get32(tabletest::readBytes(b), 4), 6u);
    EXPECT_EQ(tabletest::get32(tabletest::readBytes(a), 4), 11u);
    // The three header bytes after the first one hold the date stamp, which is what closing
    // rewrites.
    const auto dateOf = [](const std::string& path) { return tabletest::readBytes(path).substr(1, 3); };
    // These are the header date bytes that the fixed clock's date should produce.
    const std::string stamped = {char(131), char(7), char(9)};
    // Closing the current window stamps only B. A gets the stamp when the remaining windows are
    // all closed.
    closeTableWindow(session);
    // Closing stamps the changed table with today's date.
    EXPECT_EQ(dateOf(b), stamped);
    EXPECT_NE(dateOf(a), stamped);
    closeAllWindows(session);
    EXPECT_EQ(dateOf(a), stamped);
    EXPECT_EQ(session.topWindow(), nullptr);
    EXPECT_EQ(session.lastWindow, 0);
    EXPECT_FALSE(session.tableWindows[0].table.isOpen());
}

}  // namespace
