/*
 * Checks how a browse window pages, scrolls and colours the rows of a numbered table, and how its
 * status row, position marker and goto prompt follow the current record. The BrowseView fixture
 * opens the table as at start-up, in a window whose bottom edge sets its number of record rows.
 * Each case then runs movement commands on the session, and expectView compares topRecord,
 * cursorRow and bottomRecord with the rows' text and colours and with the status number. Further
 * tests cover held PgDn and PgUp keys read ahead of the command loop, reads past the end of a
 * short file, and record counts at the top of the 32-bit range.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/screen_checks.h"
#include "browse/blocks.h"
#include "table/clock.h"
#include "browse_test_support.h"

namespace {

using browsetest::BrowseFixture;
using tabletest::FieldSpec;

class BrowseView : public BrowseFixture {
protected:
    // Most cases run in a window of 18 record rows (bottomRow 17): rows 5-24.
    // The window area proper (rows 5-22) holds 16.
    void SetUp() override {
        BrowseFixture::SetUp();
        // Set before openFirst, so the window it creates takes this bottom edge; reopen with 22
        // gives 16 rows.
        session.newWindowRect.bottom = 24;
    }

    // A fresh window on the table, as at start-up.
    void reopen(const std::string& path, int bottom = 24) {
        // Closing every window lets each case open the table into slot 0 again, as at start-up.
        closeAllWindows(session);
        session.newWindowRect.bottom = bottom;
        openFirst(path);
    }

    // Checks that the window shows records first.. on its rows (as far as the
    // table goes), the cursor on cursorRow, and the status row agreeing.
    void expectView(int first, int cursorRow, int records, const std::string& label) {
        SCOPED_TRACE(label);
        const StackedWindow* window = session.currentTableWindow().window;
        // topRecord is an index from 0, while first is a record number from 1.
        EXPECT_EQ(session.currentTableWindow().topRecord, first - 1);
        EXPECT_EQ(session.currentTableWindow().cursorRow, cursorRow);
        // bottomRecord equals topRecord plus bottomRow even when the table ends before the
        // window's last row, as the 5-record cases check.
        EXPECT_EQ(session.currentTableWindow().bottomRecord, session.currentTableWindow().topRecord + session.currentTableWindow().bottomRow);
        for (int r = 0; r <= session.currentTableWindow().bottomRow; ++r) {
            const int number = first + r;
            // Rows past the table's end are blank over all 18 columns read.
            if (number > records) {
                EXPECT_EQ(rowText(window, r), std::string(18, ' ')) << "row " << r;
                continue;
            }
            EXPECT_EQ(shownNumber(r), number) << "row " << r;
            const std::uint8_t expected =
                r == cursorRow ? attr(session.colors.currentLine) : attr(session.colors.normalText);
            EXPECT_EQ(rowAttribute(window, r), expected) << "row " << r;
        }
        showStatus(session);
        // The status number is the current record: first plus cursorRow.
        EXPECT_EQ(statusNumber(), first + cursorRow);
    }
};

using Command = void (*)(Session&);

// Fields first to last are each padded to at least 10 characters and joined by two blanks, without
// cutting longer ones. "ab " becomes "ab" and 8 blanks, 12 characters before "hello world!", and
// the numeric field keeps its leading blanks.
TEST(RecordLine, FieldsPaddedToTenAndJoinedByTwoBlanks) {
    HeadlessConsole console;
    Session session(console);
    tabletest::TempDir dir;
    const std::string path = dir.file("L.DBF");
    tabletest::writeBytes(path, tabletest::tableBytes({{"A", 'C', 3}, {"B", 'C', 12}, {"C", 'N', 10}},
                                                      {" ab hello world!        42"}));
    TableFile table;
    table.fileName = path;
    ASSERT_EQ(openTable(table), TableStatus::ok);
    ASSERT_EQ(readRecord(table, 1), TableStatus::ok);
    struct Case {
        int first;
        int last;
        const char* line;
    } cases[] = {
        {1, 3, "ab          hello world!          42"},
        {2, 3, "hello world!          42"},
        {1, 1, "ab        "},  // the field's trailing blank kept, then padded to 10
        {3, 3, "        42"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRecordLine(table, c.first, c.last), c.line) << c.first << "-" << c.last;
    }
    EXPECT_EQ(closeTable(table, LocalClock()), TableStatus::ok);
}

// With 18 rows a PgDn moves 17 records: the top goes 1, 18, 35. The last page starts at 83, so a
// PgDn that would pass it clamps there and keeps the cursor row; a further PgDn sends the cursor
// to row 17.
TEST_F(BrowseView, PagingOverAHundredRecords) {
    const std::string path = table("H.DBF", 100);
    const Command down3[] = {cursorDown, cursorDown, cursorDown};
    struct Case {
        const char* label;
        std::vector<Command> commands;
        int first;
        int cursorRow;
    } cases[] = {
        {"start", {}, 1, 0},
        {"PgDn from the top", {pageDown}, 18, 0},
        {"second PgDn", {pageDown, pageDown}, 35, 0},
        {"PgDn keeps the cursor row", {down3[0], down3[1], down3[2], pageDown}, 18, 3},
        {"last page reached", {cursorDown, cursorDown, cursorDown, pageDown, pageDown, pageDown, pageDown, pageDown},
         83, 3},
        {"PgDn on the last page: cursor to the bottom row",
         {cursorDown, cursorDown, cursorDown, pageDown, pageDown, pageDown, pageDown, pageDown, pageDown}, 83, 17},
        {"PgUp from 18-35", {pageDown, pageUp}, 1, 0},
        {"PgUp at the top: cursor to row 0", {cursorDown, cursorDown, pageUp}, 1, 0},
        {"PgUp keeps the cursor row", {pageDown, pageDown, cursorDown, pageUp}, 18, 1},
        {"Home", {pageDown, cursorDown, cursorDown, windowTop}, 18, 0},
        {"End", {windowBottom}, 1, 17},
        {"Down on the bottom row scrolls", {windowBottom, cursorDown}, 2, 17},
        {"Up on the top row scrolls", {pageDown, cursorUp}, 17, 0},
        {"Up on record 1", {cursorUp}, 1, 0},
        {"Ctrl-PgDn", {fileBottom}, 83, 17},
        {"Ctrl-PgDn twice", {fileBottom, fileBottom}, 83, 17},
        {"Ctrl-PgDn on the last page", {fileBottom, cursorUp, fileBottom}, 83, 17},
        {"Down on the last record", {fileBottom, cursorDown}, 83, 17},
        {"Ctrl-PgUp", {fileBottom, fileTop}, 1, 0},
        {"Ctrl-PgUp on the first page", {cursorDown, fileTop}, 1, 0},
    };
    for (const Case& c : cases) {
        reopen(path);
        // Every case assumes 18 record rows, so a different window size stops the test here.
        ASSERT_EQ(session.currentTableWindow().bottomRow, 17);
        for (Command command : c.commands) command(session);
        expectView(c.first, c.cursorRow, 100, c.label);
    }

    // A window over the whole window area shows 16 records.
    reopen(path, 22);
    EXPECT_EQ(session.currentTableWindow().bottomRow, 15);
    pageDown(session);
    expectView(16, 0, 100, "PgDn in rows 5-22");
    fileBottom(session);
    expectView(85, 15, 100, "Ctrl-PgDn in rows 5-22");
}

// With 5 records in 18 rows the window never scrolls: record 1 stays on top and every move keeps
// the cursor within rows 0-4.
TEST_F(BrowseView, TableShorterThanTheWindow) {
    const std::string path = table("F.DBF", 5);
    struct Case {
        const char* label;
        std::vector<Command> commands;
        int cursorRow;
    } cases[] = {
        {"End", {windowBottom}, 4},
        {"Ctrl-PgDn", {fileBottom}, 4},
        {"PgDn", {pageDown}, 4},
        {"Down on record 5", {fileBottom, cursorDown}, 4},
        {"Up from record 5", {fileBottom, cursorUp}, 3},
        {"PgUp", {fileBottom, pageUp}, 0},
        {"Ctrl-PgUp", {fileBottom, fileTop}, 0},
        {"Home", {pageDown, windowTop}, 0},
    };
    for (const Case& c : cases) {
        reopen(path);
        for (Command command : c.commands) command(session);
        expectView(1, c.cursorRow, 5, c.label);
    }
}

TEST_F(BrowseView, UpAndDownRecolourOnlyTheRowsTheyLeaveAndEnter) {
    openFirst(table("H.DBF", 100));
    const StackedWindow* window = session.currentTableWindow().window;
    cursorDown(session);
    // The rows' text was not written again: overwrite one row's characters
    // and see them stay through a cursor move elsewhere.
    console.addKeys("");
    // Z is written in row 10's own colour, so only its character differs from what drawing the row
    // would give; it survives only if the moves write no row text.
    putCell(session, session.currentTableWindow().window, 'Z', rowAttribute(window, 10), 10, 0);
    cursorDown(session);
    cursorUp(session);
    EXPECT_EQ(console.character(window->rect.top + 1 + 10, window->rect.left + 1), 'Z');
    EXPECT_EQ(rowAttribute(window, 1), attr(session.colors.currentLine));
    EXPECT_EQ(rowAttribute(window, 2), attr(session.colors.normalText));
}

// Block indexes 2-4 are records 3-5, shown on rows 2-4 while the window starts at record 1.
TEST_F(BrowseView, MarkedBlockRowsHaveTheirOwnColour) {
    openFirst(table("H.DBF", 30));
    TableWindow& slot = session.currentTableWindow();
    slot.blockBegin = 2;
    slot.blockEnd = 4;
    slot.blockValid = 1;
    slot.blockShown = 1;
    drawWindowRows(session);
    const StackedWindow* window = slot.window;
    const std::uint8_t block = attr(session.colors.markedBlock);
    const std::uint8_t normal = attr(session.colors.normalText);
    const std::uint8_t current = attr(session.colors.currentLine);
    const std::uint8_t expected[] = {current, normal, block, block, block, normal};
    for (int r = 0; r < 6; ++r) EXPECT_EQ(rowAttribute(window, r), expected[r]) << r;

    cursorDown(session);
    cursorDown(session);
    cursorDown(session);  // onto the block's second record
    // The row the cursor leaves gets the block colour back, not the normal text colour.
    EXPECT_EQ(rowAttribute(window, 2), block);
    EXPECT_EQ(rowAttribute(window, 3), current);
    cursorDown(session);
    EXPECT_EQ(rowAttribute(window, 3), block);

    slot.blockShown = 0;  // a hidden block is drawn as normal text
    // recolourWindowRows applies the hidden flag to rows already drawn.
    recolourWindowRows(session);
    EXPECT_EQ(rowAttribute(window, 2), normal);
}

TEST_F(BrowseView, LeftAndRightScrollByWholeFields) {
    // Eight fields of 5 characters: columns of 12, six of them fit in 77.
    std::vector<FieldSpec> fields;
    static const char* const names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
    std::string record = " ";
    for (int k = 0; k < 8; ++k) {
        fields.push_back({names[k], 'C', 5});
        // Each value is "v" and a digit padded to the field's 5 characters.
        record += "v" + std::to_string(k + 1) + "   ";
    }
    const std::string path = dir.file("W.DBF");
    tabletest::writeBytes(path, tabletest::tableBytes(fields, {record, record}));
    openFirst(path);
    TableWindow& slot = session.currentTableWindow();
    const StackedWindow* window = slot.window;
    struct Step {
        Command command;
        int firstField;
        int lastField;
        int scrollColumn;
        const char* rowStart;
        const char* titleStart;
    } steps[] = {
        {nullptr, 1, 6, 0, "v1          v2", "F1\xCD\xCD"},
        {fieldLeft, 1, 6, 0, "v1          v2", "F1\xCD\xCD"},  // the first field is visible: nothing
        {fieldRight, 2, 7, 12, "v2          v3", "F2\xCD\xCD"},
        {fieldRight, 3, 8, 24, "v3          v4", "F3\xCD\xCD"},
        {fieldRight, 3, 8, 24, "v3          v4", "F3\xCD\xCD"},  // the last field is visible: nothing
        {fieldLeft, 2, 7, 12, "v2          v3", "F2\xCD\xCD"},
        {fieldLeft, 1, 6, 0, "v1          v2", "F1\xCD\xCD"},
    };
    for (const Step& step : steps) {
        if (step.command != nullptr) step.command(session);
        SCOPED_TRACE(step.rowStart);
        EXPECT_EQ(slot.firstField, step.firstField);
        EXPECT_EQ(slot.lastField, step.lastField);
        EXPECT_EQ(session.currentTableWindow().scrollColumn, step.scrollColumn);
        EXPECT_EQ(session.currentTableWindow().shownWidth, 70);
        EXPECT_EQ(rowText(window, 0, 14), step.rowStart);
        EXPECT_EQ(rowText(window, 1, 14), step.rowStart);
        EXPECT_EQ(console.text(window->rect.top, window->rect.left + 1, 4), step.titleStart);
        // The title stops after shownWidth characters; the frame line goes on.
        EXPECT_EQ(console.character(window->rect.top, window->rect.left + 1 + 70), 0xCD);
        // Past shownWidth the row is blank to the end of the 77 columns read.
        EXPECT_EQ(rowText(window, 0, 77).substr(70), std::string(7, ' '));
        EXPECT_EQ(rowAttribute(window, 0), attr(session.colors.currentLine));
    }
}

// A single field wider than the window is cut at 77 characters, and fieldRight keeps it as the
// first field.
TEST_F(BrowseView, RightDoesNothingOnTheOnlyField) {
    const std::string path = dir.file("ONE.DBF");
    tabletest::writeBytes(path, tabletest::tableBytes({{"LONG", 'C', 100}}, {" " + std::string(100, 'x')}));
    openFirst(path);
    fieldRight(session);
    EXPECT_EQ(session.currentTableWindow().firstField, 1);
    EXPECT_EQ(session.currentTableWindow().shownWidth, 77);
    EXPECT_EQ(rowText(session.currentTableWindow().window, 0, 78), std::string(77, 'x') + " ");
}

// Each case starts on records 18-35 with the cursor on row 2. Bad entries (empty, 0, negative,
// above the count, not digits) each show one error box, dismissed by Space, and Esc then leaves
// the view unchanged. Good ones centre the record on row 8 where they can: 50 gives top 42 and 20
// gives top 12, 5 and 1 clamp at the top, and 100 at the bottom.
TEST_F(BrowseView, GotoRecordPrompt) {
    const std::string path = table("H.DBF", 100);
    struct Case {
        const char* keys;
        std::size_t errors;  // error boxes shown (two tones each)
        int first;
        int cursorRow;
    } cases[] = {
        {"<Enter><Space><Esc>", 1, 18, 2},
        {"0<Enter><Space><Esc>", 1, 18, 2},
        {"-5<Enter><Space><Esc>", 1, 18, 2},
        {"101<Enter><Space><Esc>", 1, 18, 2},
        {"abc<Enter><Space><Esc>", 1, 18, 2},
        {"<F10><Up><Esc>", 0, 18, 2},  // other endings: type again
        {"100<Enter>", 0, 83, 17},
        {"1<Enter>", 0, 1, 0},
        {"50<Enter>", 0, 42, 8},
        {"  50<Enter>", 0, 42, 8},
        {"20<Enter>", 0, 12, 8},
        {"5<Enter>", 0, 1, 4},
    };
    for (const Case& c : cases) {
        reopen(path);
        pageDown(session);
        cursorDown(session);
        cursorDown(session);
        console.tones.clear();
        console.addKeys(c.keys);
        gotoRecord(session);
        EXPECT_EQ(console.keysLeft(), 0u) << c.keys;
        EXPECT_EQ(console.tones.size(), 2 * c.errors) << c.keys;
        expectView(c.first, c.cursorRow, 100, c.keys);
        // The prompt's popup is closed again in every case.
        EXPECT_EQ(session.popupCount, 0) << c.keys;
    }
}

TEST_F(BrowseView, GotoRecordPromptLooks) {
    openFirst(table("G.DBF", 100));
    console.addKeys("<Esc>");
    // Keeping is on before the prompt opens, so the first kept screen is the prompt waiting for
    // Esc.
    console.keeping = true;
    gotoRecord(session);
    ASSERT_FALSE(console.seen.empty());
    const TextScreen& screen = console.seen[0];
    auto text = [&](int row, int column, int n) {
        std::string result;
        // Characters are read from the kept screen, not from the console, which shows the screen
        // after Esc.
        for (int i = 0; i < n; ++i) result += static_cast<char>(screentest::cp437At(screen, row, column + i));
        return result;
    };
    EXPECT_NE(text(12, 27, 26).find(" Goto Record "), std::string::npos);
    EXPECT_EQ(static_cast<std::uint8_t>(text(12, 27, 1)[0]), 0xC9);  // double frame
    EXPECT_EQ(text(14, 29, 17), "Enter record no. ");
    EXPECT_EQ(text(14, 46, 4), "    ");
    EXPECT_EQ(screen.attribute(14, 46), attr(session.colors.entryLine));
    // Esc leaves the view and puts back what lay beneath the prompt.
    EXPECT_EQ(session.popupCount, 0);
    // Row 14 shows again the record row that the prompt covered.
    EXPECT_EQ(console.text(14, 1, 6), "9     ");
    EXPECT_EQ(session.currentTableWindow().cursorRow, 0);
}

TEST_F(BrowseView, DeletedMarkOnlyForTheCurrentRecord) {
    openFirst(table("D.DBF", 5, {2, 4}));
    const char* const expected[] = {"   ", "Del", "   ", "Del", "   "};
    for (int n = 1; n <= 5; ++n) {
        if (n > 1) cursorDown(session);
        showStatus(session);
        EXPECT_EQ(console.text(4, 19, 3), expected[n - 1]) << "record " << n;
        // The rows themselves do not show the flag.
        EXPECT_EQ(rowText(session.currentTableWindow().window, n - 1, 6), std::to_string(n) + "     ");
    }
    fileTop(session);
    showStatus(session);
    // The status number is written left-aligned with the rest of the field blank.
    EXPECT_EQ(console.text(4, 14, 8), "1       ");
}

// The deletion mark follows the number after one blank, so a six-digit number puts it one column
// further right than a five-digit one.
TEST_F(BrowseView, LongRecordNumbersPushTheDeletedMarkRight) {
    openFirst(table("BIG.DBF", 100000, {99999, 100000}));
    fileBottom(session);
    showStatus(session);
    EXPECT_EQ(console.text(4, 14, 11), "100000 Del ");
    cursorUp(session);
    showStatus(session);
    EXPECT_EQ(console.text(4, 14, 11), "99999 Del  ");
    cursorUp(session);
    showStatus(session);
    EXPECT_EQ(console.text(4, 14, 11), "99998      ");
    // The total count is shown from column 73.
    EXPECT_EQ(console.text(4, 73, 7), "100000 ");

    // The goto prompt takes as many digits as the count has.
    console.addKeys("54321<Enter>");
    gotoRecord(session);
    EXPECT_EQ(session.currentRecordIndex(), 54320);
    // Goto puts the target bottomRow/2 rows below the top, 8 rows for bottomRow 17.
    EXPECT_EQ(session.currentTableWindow().topRecord, 54320 - session.currentTableWindow().bottomRow / 2);
    // 100001 passes the count by one and is refused, so the current record stays.
    console.addKeys("100001<Enter><Space><Esc>");
    gotoRecord(session);
    EXPECT_EQ(session.currentRecordIndex(), 54320);
}

TEST_F(BrowseView, HeldPageDownSkipsPagesAndDrawsTheLastOne) {
    openFirst(table("K.DBF", 1000));
    console.addKeys("<PgDn><PgDn><PgDn><PgDn>x");
    const int presentsBefore = console.presents;
    pageDown(session);
    EXPECT_EQ(console.keysLeft(), 0u);  // the further PgDn keys and the other key are taken
    EXPECT_GE(console.presents - presentsBefore, 4);
    // Five PgDn presses move five pages of 17: 1 + 85 = 86.
    expectView(86, 0, 1000, "five pages on");
}

TEST_F(BrowseView, HeldPageDownStopsTakingKeysOnTheLastPage) {
    openFirst(table("H.DBF", 100));
    cursorDown(session);
    console.addKeys("<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>");
    pageDown(session);
    // 18, 35, 52, 69, then 83-100 with the cursor sent to the bottom row;
    // the remaining keys wait for the command loop.
    EXPECT_EQ(console.keysLeft(), 5u);
    // The fifth page clamps at 83 and takes no further keys.
    expectView(83, 17, 100, "end");
}

TEST_F(BrowseView, HeldPageUpSkipsPages) {
    openFirst(table("K.DBF", 1000));
    fileBottom(session);
    console.addKeys("<PgUp><PgUp><PgUp>");
    pageUp(session);
    EXPECT_EQ(console.keysLeft(), 0u);
    // Four presses from top 983, four pages of 17: 983 - 68 = 915, with the cursor kept on row 17.
    expectView(983 - 4 * 17, 17, 1000, "four pages up");

    // Held to the top: clamping sends the cursor to row 0.
    reopen(dir.file("K.DBF"));
    centreOnRecord(session, 28);  // records 21-38, the cursor on row 8
    console.addKeys("<PgUp><PgUp><PgUp>");
    pageUp(session);
    // The first PgUp goes from 21 to 4, and the first queued one clamps at record 1, sending the
    // cursor to row 0; the other two keys are left.
    EXPECT_EQ(console.keysLeft(), 2u);
    expectView(1, 0, 1000, "top");
}

TEST_F(BrowseView, OtherKeysWhileAPageIsDrawnAreDropped) {
    openFirst(table("K.DBF", 1000));
    console.addKeys("x<Down><0x4939>");  // keypad 3 is no further PgDn
    // x, Down and keypad 3 are each taken and dropped, and only one page is moved, to 18.
    pageDown(session);
    EXPECT_EQ(console.keysLeft(), 0u);
    expectView(18, 0, 1000, "one page");
}

TEST_F(BrowseView, CentreOnRecord) {
    const std::string path = table("H.DBF", 100);
    struct Case {
        int n;
        int first;
        int cursorRow;
    } cases[] = {{0, 1, 0}, {8, 1, 8}, {9, 2, 8}, {49, 42, 8}, {91, 83, 9}, {99, 83, 17}};
    for (const Case& c : cases) {
        reopen(path);
        centreOnRecord(session, c.n);
        expectView(c.first, c.cursorRow, 100, "record index " + std::to_string(c.n));
    }
    reopen(table("F.DBF", 5));
    centreOnRecord(session, 3);
    expectView(1, 3, 5, "short table");
}

TEST_F(BrowseView, PositionMarkerFollowsTheCurrentRecord) {
    openFirst(table("K.DBF", 1000));
    const StackedWindow* window = session.currentTableWindow().window;
    auto thumbRow = [&] {
        for (int r = 0; r < window->rect.height() - 2; ++r) {
            if (console.character(window->rect.top + 1 + r, window->rect.right) == 0xB0) return r;
        }
        return -1;
    };
    showStatus(session);
    EXPECT_EQ(thumbRow(), 1);
    fileBottom(session);
    showStatus(session);
    EXPECT_EQ(thumbRow(), window->rect.height() - 4);
    centreOnRecord(session, 499);
    showStatus(session);
    // Between the ends the marker row is the index scaled by height-5 over count-1, plus 1.
    EXPECT_EQ(thumbRow(), 499 * (window->rect.height() - 5) / 999 + 1);

    // A count whose product with the track length passes 32 bits.
    session.currentTableWindow().table.header.recordCount = 300000000;
    session.currentTableWindow().topRecord = 300000000 - 18;
    session.currentTableWindow().cursorRow = 17;
    updatePositionMarker(session);
    EXPECT_EQ(thumbRow(), window->rect.height() - 4);
    // The header's count and the view are put back to the file's 1000 records before the fixture
    // closes the table.
    session.currentTableWindow().table.header.recordCount = 1000;
    session.currentTableWindow().topRecord = 0;
    session.currentTableWindow().cursorRow = 0;
}

// A header promising 1000 records over a file of 200: a move that would show
// a record the file does not hold shows "Error reading the database file"
// and leaves the view, the rows and the status row as they were.
TEST_F(BrowseView, FailedReadLeavesTheViewAsItWas) {
    const std::string path = dir.file("CUT.DBF");
    std::vector<std::string> records;
    for (int n = 1; n <= 200; ++n) records.push_back(browsetest::numberedRecord(n, false));
    std::string bytes = tabletest::tableBytes({{"NUMBER", 'C', 6}, {"NAME", 'C', 12}}, records);
    // Offset 4 holds the record count: the header now claims 1000 records while the file holds
    // 200.
    tabletest::put32(bytes, 4, 1000);
    tabletest::writeBytes(path, bytes);
    struct Case {
        const char* what;
        int centre;        // record index made current first
        int downs;         // then Down pressed so many times
        const char* keys;  // for the move, then one for the error box
        Command move;
    } cases[] = {
        {"Ctrl-PgDn", 0, 0, "<Space>", fileBottom},
        {"Ctrl-PgDn from the last readable page", 190, 0, "<Space>", fileBottom},
        {"PgDn", 190, 0, "<Space>", pageDown},
        {"Down on the last readable record", 190, 9, "<Space>", cursorDown},
        {"Ctrl-J", 10, 0, "500<Enter><Space>", gotoRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reopen(path);
        centreOnRecord(session, c.centre);
        for (int i = 0; i < c.downs; ++i) cursorDown(session);
        showStatus(session);
        struct {
            std::int32_t topRecord, cursorRow, bottomRecord;
        } before{session.currentTableWindow().topRecord, session.currentTableWindow().cursorRow,
                 session.currentTableWindow().bottomRecord};
        std::vector<std::string> rows;
        // Rows 4-24 take in the status row and the whole window.
        for (int r = 4; r <= 24; ++r) rows.push_back(console.row(r));
        console.tones.clear();
        console.addKeys(c.keys);
        c.move(session);
        showStatus(session);
        EXPECT_EQ(console.keysLeft(), 0u);
        // Each move reads past record 200 once. Index 190 centres records 183-200, so PgDn, or
        // Down from record 200, needs record 201.
        EXPECT_EQ(console.tones.size(), 2u);  // the error box, once
        EXPECT_EQ(session.currentTableWindow().topRecord, before.topRecord);
        EXPECT_EQ(session.currentTableWindow().cursorRow, before.cursorRow);
        EXPECT_EQ(session.currentTableWindow().bottomRecord, before.bottomRecord);
        for (int r = 4; r <= 24; ++r) EXPECT_EQ(console.row(r), rows[static_cast<std::size_t>(r - 4)]) << "row " << r;
    }

    // A held PgDn stops on the last page it can read, drawn whole.
    reopen(path);
    centreOnRecord(session, 150);
    console.addKeys("<PgDn><PgDn><Space>");
    pageDown(session);
    EXPECT_EQ(console.keysLeft(), 0u);
    // From top 143 the first PgDn reaches 160 and the queued one 177, whose records 177-194 can be
    // read; the second queued one fails, and Space dismisses its box.
    expectView(177, 8, 1000, "held PgDn");
}

// The largest count a table may have, over a sparse file: every move and
// block mark computes its record numbers without overflowing (the sanitizer
// build checks), and the status row shows both numbers whole.
TEST_F(BrowseView, LargestRecordCount) {
    const std::string path = dir.file("HUGE.DBF");
    constexpr std::int64_t count = 2147483647;
    std::string bytes = tabletest::tableBytes({{"A", 'C', 1}}, {});
    bytes.pop_back();  // the end-of-file byte goes after the records
    tabletest::put32(bytes, 4, static_cast<std::uint32_t>(count));
    tabletest::writeBytes(path, bytes);
    // The file is grown to hold every 2-byte record (flag plus field A) and the end byte, without
    // writing them.
    std::filesystem::resize_file(path, bytes.size() + static_cast<std::uint64_t>(count) * 2 + 1);
    openFirst(path);
    const std::int64_t last = count - 1;

    fileBottom(session);  // Ctrl-PgDn
    EXPECT_EQ(session.currentTableWindow().topRecord, last - 17);
    EXPECT_EQ(session.currentTableWindow().bottomRecord, last);
    EXPECT_EQ(session.currentTableWindow().cursorRow, 17);
    showStatus(session);
    EXPECT_EQ(console.text(4, 14, 11), "2147483647 ");
    EXPECT_EQ(console.text(4, 62, 18), "Total : 2147483647");

    // PgDn from one record above the last page.
    for (int i = 0; i < 18; ++i) cursorUp(session);
    EXPECT_EQ(session.currentTableWindow().topRecord, last - 18);
    EXPECT_EQ(session.currentTableWindow().cursorRow, 0);
    pageDown(session);
    // A PgDn from last-18 would pass the end, so it clamps at last-17.
    EXPECT_EQ(session.currentTableWindow().topRecord, last - 17);
    EXPECT_EQ(session.currentTableWindow().bottomRecord, last);
    pageUp(session);
    // PgUp moves 17 records back, from last-17 to last-34.
    EXPECT_EQ(session.currentTableWindow().topRecord, last - 34);

    // Ctrl-J to the last record, and to one in the middle.
    console.addKeys("2147483647<Enter>");
    gotoRecord(session);
    EXPECT_EQ(session.currentRecordIndex(), last);
    EXPECT_EQ(session.currentTableWindow().bottomRecord, last);
    console.addKeys("2147483640<Enter>");
    gotoRecord(session);
    // 2147483640 is index last-7, too near the end to centre, so the window keeps the last page.
    EXPECT_EQ(session.currentRecordIndex(), last - 7);
    EXPECT_EQ(session.currentTableWindow().bottomRecord, last);

    // Block marks: the last record alone, then the whole table.
    const TableWindow& window = session.currentTableWindow();
    fileBottom(session);
    markBlockBegin(session);
    markBlockEnd(session);
    EXPECT_EQ(window.blockBegin, last);
    EXPECT_EQ(window.blockEnd, last);
    EXPECT_EQ(window.blockValid, 1);
    markAllRecords(session);
    EXPECT_EQ(window.blockBegin, 0);
    EXPECT_EQ(window.blockEnd, last);
    cursorUp(session);
    // After markAllRecords on the last record, Up leaves row 17 in the block colour, so the last
    // record lies within the block.
    EXPECT_EQ(rowAttribute(window.window, 17), attr(session.colors.markedBlock));
    fileTop(session);
    EXPECT_EQ(session.currentTableWindow().topRecord, 0);
    showStatus(session);
    EXPECT_EQ(console.text(4, 14, 11), "1          ");
}

}  // namespace
