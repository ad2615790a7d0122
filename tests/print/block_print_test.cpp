/*
 * Tests printBlock, which prints a marked block of table records to the installed printer as pages
 * with headers and column titles. It also tests the helpers that build the title and record lines.
 * Each test opens a generated table through OpenTable and prints through a recording printer. It
 * then compares the bytes taken with text built by hand in pageTop and personLine. The cases cover
 * page breaks, refused blocks, column layout, printer failures and an unreadable record.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "table/clock.h"
#include "../table/table_test_support.h"
#include "print/block_print.h"
#include "print/printing.h"
#include "print_test_support.h"
#include "table/record_cache.h"

using namespace printtest;

namespace {

// Fields of 5, 10 and 3 characters: columns of 12, 12 and 12 characters.
const std::vector<tabletest::FieldSpec> kFields = {{"NAME", 'C', 5}, {"CITY", 'C', 10}, {"AGE", 'N', 3}};

// Builds a raw record: the deletion flag, then P and n in four digits for NAME, then TOWN with n
// left-justified in ten characters for CITY, then n mod 100 in three for AGE. For n = 12 this
// gives " P0012TOWN12     12".
std::string person(int n, bool deleted = false) {
    char text[32];
    std::snprintf(text, sizeof text, "%cP%04dTOWN%-6d%3d", deleted ? '*' : ' ', n, n, n % 100);
    return text;
}

// The destructor body closes the table before any member is destroyed. dir is declared first, so
// the folder is removed last, after the file is closed.
struct OpenTable {
    tabletest::TempDir dir;
    TableFile table;
    RecordCache cache;

    OpenTable(const std::vector<tabletest::FieldSpec>& fields, const std::vector<std::string>& records,
              std::uint32_t promised = 0) {
        std::string bytes = tabletest::tableBytes(fields, records);
        // A nonzero promised count overwrites the 32-bit value at byte 4 of the header. The header
        // then claims more records than the file holds.
        if (promised != 0) tabletest::put32(bytes, 4, promised);
        tabletest::writeBytes(dir.file("T.DBF"), bytes);
        table.fileName = dir.file("T.DBF");
        EXPECT_EQ(openTable(table), TableStatus::ok);
        EXPECT_EQ(setUpRecordCache(cache, table), TableStatus::ok);
    }
    ~OpenTable() { EXPECT_EQ(closeTable(table, LocalClock()), TableStatus::ok); }
};

// Record 3 is always marked deleted, so every print that reaches it shows the * flag.
OpenTable people(int count, std::uint32_t promised = 0) {
    std::vector<std::string> records;
    for (int n = 1; n <= count; ++n) records.push_back(person(n, n == 3));
    return OpenTable(kFields, records, promised);
}

// The printed page header and column titles, written out by hand.
std::string pageTop(int page) {
    // The word, 61 spaces and the page label make the header line, and the second newline adds a
    // blank line under it.
    std::string header = "Tabulon" + std::string(61, ' ') + "PAGE : " + std::to_string(page) + "\n\n";
    std::string titles = "Rec No.   NAME        CITY        AGE";
    // Titles are padded to 299 characters, the width that blockTitleLine gives for narrow tables.
    titles.resize(299, ' ');
    return header + titles + "\n";
}

std::string personLine(int n) {
    char text[64];
    // Mirrors blockRecordLine: the flag, the record number left-justified in 7, two spaces, each
    // field padded to its 12-character column, and the last field left unpadded.
    std::snprintf(text, sizeof text, "%c%-7d  P%04d       TOWN%-6d  %3d\n", n == 3 ? '*' : ' ', n, n, n, n % 100);
    return text;
}

}  // namespace

TEST(PrintBlock, SixtyRecordsMakeTwoPages) {
    HeadlessConsole console;
    Printing printing(console);
    InstalledRecorder printer(printing);
    OpenTable t = people(60);
    // The block runs from index 0 to 59 with both flags set, which makes it printable.
    EXPECT_EQ(printBlock(printing, t.table, t.cache, {0, 59, 1, 1}), BlockPrint::printed);

    std::string expected = pageTop(1);
    // Fifty-five records fill page 1, and nine line ends then finish that page before the second
    // header.
    for (int n = 1; n <= 55; ++n) expected += personLine(n);
    expected += "\n\n\n\n\n\n\n\n\n" + pageTop(2);
    for (int n = 56; n <= 60; ++n) expected += personLine(n);
    // One form feed ends the whole job, after the last line, not after each page.
    expected += "\f";
    EXPECT_EQ(printer.taken(), onWire(expected));
    // The whole block is one printer job, begun and ended once.
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.ends, 1);
    EXPECT_EQ(personLine(1), " 1        P0001       TOWN1         1\n");
    EXPECT_EQ(personLine(3).substr(0, 2), "*3");  // a deleted record
}

TEST(PrintBlock, PageBreaks) {
    // Pages hold 55 lines. {0, 54} fills exactly one page, so its nine line ends come just before
    // the form feed, while {0, 55} puts one record on page 2.
    struct Case { int begin, end; int pages; bool blankTail; } cases[] = {
        {0, 54, 1, true},   // a full page still gets its nine line ends, then the form feed
        {0, 55, 2, false},
        {5, 5, 1, false},
        {10, 119, 2, true},
        {0, 119, 3, false},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        Printing printing(console);
        InstalledRecorder printer(printing);
        OpenTable t = people(120);
        EXPECT_EQ(printBlock(printing, t.table, t.cache, {c.begin, c.end, 1, 1}), BlockPrint::printed) << c.begin;
        std::string expected;
        int line = 1;
        int page = 1;
        for (int n = c.begin; n <= c.end; ++n) {
            if (line == 1) expected += pageTop(page);
            expected += personLine(n + 1);
            if (line == 55) {
                expected += std::string(9, '\n');
                ++page;
                line = 0;
            }
            ++line;
        }
        expected += "\f";
        EXPECT_EQ(printer.taken(), onWire(expected)) << c.begin << "-" << c.end;
        // page is one too high when the last page broke exactly at its end, because line is then
        // back at 1 with nothing printed on it.
        EXPECT_EQ(page - (line == 1 ? 1 : 0), c.pages) << c.begin << "-" << c.end;
        // blankTail is true only when the nine newlines come directly before the form feed, that
        // is, when the last page was full.
        EXPECT_EQ(printer.taken().rfind(onWire(std::string(9, '\n') + "\f")) != std::string::npos, c.blankTail);
    }
}

TEST(PrintBlock, NothingWithoutAUsableBlock) {
    // A clear flag in either position, or the range -1 to -1, makes the block unusable. printBlock
    // then returns noBlock and never starts a job.
    struct Case { int begin, end, valid, shown; } cases[] = {
        {0, 5, 0, 1}, {0, 5, 1, 0}, {0, 5, 0, 0}, {-1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        Printing printing(console);
        InstalledRecorder printer(printing);
        OpenTable t = people(10);
        EXPECT_EQ(printBlock(printing, t.table, t.cache, {c.begin, c.end, c.valid, c.shown}), BlockPrint::noBlock);
        EXPECT_EQ(printer.begins, 0);
        EXPECT_EQ(printer.sends, 0);
    }
}

TEST(PrintBlock, ColumnsFollowTheBrowseLayout) {
    // Columns of 12 (short fields) and length + 2 (10 characters and more).
    OpenTable t({{"A", 'C', 1}, {"LONGFIELD", 'C', 10}, {"MEMO_TEXT", 'C', 25}, {"LAST", 'N', 4}},
                {" x0123456789" + std::string(25, 'm') + "  42"});
    // Column starts follow from the widths. Rec No. takes 10, A gets 12, LONGFIELD (10) gets 12
    // and MEMO_TEXT (25) gets 27, so the columns start at 10, 22, 34 and 61.
    std::string titles(299, ' ');
    titles.replace(0, 7, "Rec No.");
    titles.replace(10, 1, "A");
    titles.replace(22, 9, "LONGFIELD");
    titles.replace(34, 9, "MEMO_TEXT");
    titles.replace(61, 4, "LAST");
    EXPECT_EQ(blockTitleLine(t.table), titles);

    ASSERT_EQ(fetchRecord(t.table, t.cache, 1), TableStatus::ok);
    // blockRecordLine formats the record that was just fetched; its second argument is a
    // zero-based index, printed plus one.
    const std::string line = blockRecordLine(t.table, 0);
    EXPECT_EQ(line, " 1        x           0123456789  " + std::string(25, 'm') + "    42");
    // Every field starts where its title does.
    EXPECT_EQ(line.substr(10, 1), "x");
    EXPECT_EQ(line.substr(22, 10), "0123456789");
    EXPECT_EQ(line.substr(34, 3), "mmm");
    EXPECT_EQ(line.substr(61, 4), "  42");  // the last field is not padded
}

TEST(PrintBlock, TitlesBeyondTheUsualLineWidth) {
    // Columns at 10, 112, 214 and 316: the title line grows to hold the last name.
    std::vector<tabletest::FieldSpec> fields = {{"F1", 'C', 100}, {"F2", 'C', 100}, {"F3", 'C', 100}, {"FOURTH", 'C', 5}};
    OpenTable t(fields, {std::string(306, 'z')});
    const std::string titles = blockTitleLine(t.table);
    // The last title starts at 316 and is six characters long, so the line is 322 characters, past
    // the usual 299.
    EXPECT_EQ(titles.size(), 322u);
    EXPECT_EQ(titles.substr(214, 2), "F3");
    EXPECT_EQ(titles.substr(316), "FOURTH");
    OpenTable narrow(kFields, {person(1)});
    // A narrow table still gets the full 299 characters.
    EXPECT_EQ(blockTitleLine(narrow.table).size(), 299u);
}

TEST(PrintBlock, LargeRecordNumbers) {
    OpenTable t = people(1);
    ASSERT_EQ(fetchRecord(t.table, t.cache, 1), TableStatus::ok);
    // Index 1233 prints as 1234. Seven digits fill the number field exactly, leaving two spaces
    // before the first column.
    EXPECT_EQ(blockRecordLine(t.table, 1233).substr(0, 10), " 1234     ");
    EXPECT_EQ(blockRecordLine(t.table, 9999998).substr(0, 10), " 9999999  ");
}

TEST(PrintBlock, AbortStopsPrinting) {
    WatchingConsole console("a");
    Printing printing(console);
    InstalledRecorder printer(printing);
    OpenTable t = people(60);
    const int headerBytes = static_cast<int>(onWire(pageTop(1)).size());
    // Send number headerBytes + 3 fails. The header and the two bytes " 1" were taken, and the
    // record's third byte was refused.
    printer.failSend(headerBytes + 3, PrinterStatus::outOfPaper);
    EXPECT_EQ(printBlock(printing, t.table, t.cache, {0, 59, 1, 1}), BlockPrint::aborted);
    EXPECT_EQ(printer.taken(), onWire(pageTop(1)) + " 1");
    EXPECT_EQ(printer.sends, headerBytes + 3);
    // The abort cancels the job instead of ending it, and exactly one error message is shown.
    EXPECT_EQ(printer.cancels, 1);
    ASSERT_EQ(console.seen.size(), 1u);
    EXPECT_EQ(console.seen[0].text(17, 46, 24), "Error Writing to Printer");
}

TEST(PrintBlock, RetryGoesOn) {
    HeadlessConsole console("r");
    Printing printing(console);
    InstalledRecorder printer(printing);
    OpenTable t = people(3);
    // Send 400 times out. Answering r resends it, so the output is complete with nothing lost or
    // doubled.
    printer.failSend(400, PrinterStatus::timeOut);
    EXPECT_EQ(printBlock(printing, t.table, t.cache, {0, 2, 1, 1}), BlockPrint::printed);
    EXPECT_EQ(printer.taken(), onWire(pageTop(1) + personLine(1) + personLine(2) + personLine(3) + "\f"));
}

TEST(PrintBlock, UnreadableRecordStopsWithError7) {
    // The header promises 8 records, the file holds 5.
    WatchingConsole console("<Enter>");
    Printing printing(console);
    InstalledRecorder printer(printing);
    OpenTable t = people(5, 8);
    // Records 6 to 8 are promised but missing, so printBlock prints five lines and then stops with
    // readError.
    EXPECT_EQ(printBlock(printing, t.table, t.cache, {0, 7, 1, 1}), BlockPrint::readError);
    ASSERT_EQ(console.seen.size(), 1u);
    EXPECT_NE(console.seen[0].text(17, 0, 80).find("Error reading the database file"), std::string::npos);
    std::string expected = pageTop(1);
    for (int n = 1; n <= 5; ++n) expected += personLine(n);
    EXPECT_EQ(printer.taken(), onWire(expected));  // what was printed still goes out, without a form feed
    // The job is still ended once, not cancelled, so the printed part goes out.
    EXPECT_EQ(printer.ends, 1);
}
