/*
 * Checks the table information window and its printed form against in-memory TableFile values, so
 * no file is read. tableWith builds a table with field types cycling through C, N, D, L and M.
 * fieldRow and expectPage rebuild the lines the window should show and compare them with console
 * snapshots taken at each key wait. The paging tests use queued keys to move between five-field
 * pages. The printing tests read the recorder's text, in which each line feed arrives as carriage
 * return and line feed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/color_scheme.h"
#include "print/table_info.h"
#include "print_test_support.h"
#include "screen/screen.h"

using namespace printtest;

namespace {

// A table as the information screen sees it; no file is needed.
TableFile tableWith(int fields, std::uint32_t records = 42) {
    // Only the members the screen and printout read are filled: name, state, version, update date,
    // record count and fields.
    TableFile table;
    table.fileName = "CUSTOMER.DBF";
    table.state = TableState::unchanged;
    table.fieldCount = static_cast<std::uint8_t>(fields);
    table.header.version = 0x03;
    table.header.updateYear = 90;
    table.header.updateMonth = 3;
    table.header.updateDay = 5;
    table.header.recordCount = records;
    // Field offsets accumulate from 1, and the final total becomes the record length: with three
    // fields that is 1 + 5 + 12 + 7 = 25, the Record Size the layout test expects.
    int length = 1;
    for (int i = 0; i < fields; ++i) {
        FieldDescriptor field;
        const std::string name = "FIELD" + std::to_string(i + 1);
        std::memcpy(field.name, name.c_str(), name.size() + 1);
        field.type = "CNDLM"[i % 5];
        // Every fifth field from the second on is 12 long with 2 decimals; the others are 5 + i
        // long, so field 128 (i = 127) is a D field of length 132.
        field.length = static_cast<std::uint8_t>(i % 5 == 1 ? 12 : 5 + i);
        field.decimals = static_cast<std::uint8_t>(i % 5 == 1 ? 2 : 0);
        field.dataAddress = static_cast<std::uint32_t>(length);
        length += field.length;
        table.fields.push_back(field);
    }
    table.header.recordLength = static_cast<std::uint16_t>(length);
    return table;
}

// Row r of the field list as the screen shows it from column 11 to 68.
std::string fieldRow(const TableFile& table, int i) {
    // A row is 58 characters, covering screen columns 11 to 68, so each put shifts its column left
    // by 11.
    std::string row(58, ' ');
    const FieldDescriptor& field = table.fields[static_cast<std::size_t>(i)];
    auto put = [&](int column, const std::string& text) { row.replace(static_cast<std::size_t>(column - 11), text.size(), text); };
    char number[16];
    // Numbers are right-aligned in three characters: the index 1 becomes "  1" at column 13, and
    // the length and decimals go to columns 46 and 53.
    std::snprintf(number, sizeof number, "%3d", i + 1);
    put(13, number);
    put(25, field.name);
    put(38, std::string(1, field.type));
    std::snprintf(number, sizeof number, "%3d", field.length);
    put(46, number);
    std::snprintf(number, sizeof number, "%3d", field.decimals);
    put(53, number);
    return row;
}

// The footers are each 46 characters, matching the width expectPage reads at row 21 from column
// 17.
const std::string kBlankRow(58, ' ');
const char* const kFooterFirst = "          Press <PgDn> for next page          ";
const char* const kFooterLast = "          Press <PgUp> for prior page         ";
const char* const kFooterMiddle = "<PgUp> for prior page, or <PgDn> for next page";

// Installed as the session's free memory source so the shown figure is fixed: 300000 / 1024 is
// 292.97, shown as 292 K.
std::int64_t threeHundredThousand() { return 300000; }

// The rows 15-19 shown, and the footer.
struct Page {
    std::vector<int> fields;  // indexes from 0
    const char* footer;
};

void expectPage(const Snapshot& shown, const TableFile& table, const Page& page, const std::string& where) {
    // Exactly five field rows are checked; rows past the end of the page's list must be blank, as
    // on the last page of 12 fields.
    for (int row = 0; row < 5; ++row) {
        const std::string expected =
            row < static_cast<int>(page.fields.size()) ? fieldRow(table, page.fields[static_cast<std::size_t>(row)]) : kBlankRow;
        EXPECT_EQ(shown.text(15 + row, 11, 58), expected) << where << " row " << 15 + row;
    }
    // Row 20 stays blank between the field list and the footer.
    EXPECT_EQ(shown.text(20, 11, 58), kBlankRow) << where;
    EXPECT_EQ(shown.text(21, 17, 46), page.footer) << where;
}

}  // namespace

TEST(ShowTableInfo, FieldNamesInTheTablesCodePage) {
    TableFile table = tableWith(1, 1);
    std::strcpy(table.fields[0].name, "CAF\xC9");  // CAFÉ in 1252; a double frame corner in 437
    // The field name's byte is read in the table's code page, so the window shows the matching
    // character from the screen's own code page.
    table.codePage = *CodePage::named("1252");
    WatchingConsole console("<Esc>");
    Printing printing(console);
    showTableInfo(printing, table);
    ASSERT_EQ(console.seen.size(), 1u);
    EXPECT_EQ(console.seen[0].text(15, 25, 4), "CAF\x90");  // É as the screen's code page holds it
}

TEST(ShowTableInfo, WindowLayout) {
    TableFile table = tableWith(3, 70000);
    table.codePage = *CodePage::named("1252");
    WatchingConsole console("<Esc>");
    Printing printing(console);
    printing.colors.promptLine = 0x1E;
    printing.colors.promptFrame = 0x1B;
    // With paintPattern every cell holds text, so a cell the window leaves out or fails to restore
    // shows up in the comparison.
    printing.freeMemory = threeHundredThousand;
    paintPattern(printing);
    setCursorPosition(printing, 8, 9);
    const TextScreen before = printing.video();
    showTableInfo(printing, table);
    ASSERT_EQ(console.seen.size(), 1u);
    const Snapshot& shown = console.seen[0];

    EXPECT_EQ(shown.character(5, 10), 0xC9);  // double frame over rows 5-22, columns 10-69
    EXPECT_EQ(shown.character(22, 69), 0xBC);
    // The frame, title and footer use the promptFrame attribute, and the inside rows 6 to 20 use
    // promptLine.
    EXPECT_EQ(shown.text(5, 26, 28), " Tabulon Information Screen ");
    EXPECT_EQ(shown.attribute(5, 26), 0x1B);
    EXPECT_EQ(shown.attribute(12, 10), 0x1B);
    EXPECT_EQ(shown.text(6, 11, 58), kBlankRow);
    // Labels at column 13, values at column 30.
    auto line = [](const std::string& label, const std::string& value) {
        std::string row(58, ' ');
        row.replace(2, label.size(), label);
        if (!value.empty()) row.replace(19, value.size(), value);
        return row;
    };
    EXPECT_EQ(shown.text(7, 11, 58), line("Filename       :", "CUSTOMER.DBF"));
    std::string fields = line("Fields         :", "3");
    fields.replace(34, 16, "Code page : 1252");  // column 45, beside the field count
    EXPECT_EQ(shown.text(8, 11, 58), fields);
    std::string size = line("Record Size    :", "25");
    size.replace(34, 16, "Type : dBASE III");  // the kind its version byte makes it, below the code page
    EXPECT_EQ(shown.text(9, 11, 58), size);
    EXPECT_EQ(shown.text(10, 11, 58), line("Records        :", "70000"));
    EXPECT_EQ(shown.text(11, 11, 58), line("Last Update    :", "03/05/90"));
    EXPECT_EQ(shown.text(12, 11, 58), line("Free memory    :", "300000 bytes (292 K)"));
    EXPECT_EQ(shown.text(13, 11, 58), std::string(58, '-'));
    EXPECT_EQ(shown.text(14, 11, 58), line("# FIELD     NAME         TYPE    LEN    DEC", ""));
    for (int row = 6; row <= 20; ++row) {
        for (int column = 11; column <= 68; ++column) {
            // ASSERT stops at the first wrong cell instead of reporting the rest of the 870.
            ASSERT_EQ(shown.attribute(row, column), 0x1E) << row << "," << column;
        }
    }
    expectPage(shown, table, {{0, 1, 2}, kFooterFirst}, "3 fields");
    EXPECT_EQ(shown.attribute(21, 17), 0x1B);
    EXPECT_EQ(shown.attribute(21, 62), 0x1B);
    // The cursor is hidden while the window waits for a key and is back at its earlier place once
    // the window closes.
    EXPECT_FALSE(shown.screen.cursorVisible());

    // Closed: the screen and the cursor are as before.
    EXPECT_EQ(printing.video().cells, before.cells);
    EXPECT_EQ(printing.video().cursorRow, 8);
    EXPECT_EQ(printing.video().cursorColumn, 9);
}

TEST(ShowTableInfo, PagingTwelveFields) {
    const TableFile table = tableWith(12);
    // Twelve fields make pages of five: 0 to 4, 5 to 9 and then 10 and 11, with the rest of that
    // page blank.
    const Page first{{0, 1, 2, 3, 4}, kFooterFirst};
    const Page second{{5, 6, 7, 8, 9}, kFooterMiddle};
    const Page last{{10, 11}, kFooterLast};
    // A screen is kept at each key wait, so a case has as many pages as keys, Esc included; Down
    // and Up page like PgDn and PgUp, and keys the window ignores show the same page again.
    struct Case { const char* keys; std::vector<Page> pages; } cases[] = {
        {"<PgDn><PgDn><PgDn><Esc>", {first, second, last, last}},  // PgDn on the last page changes nothing
        {"<Down><Down><Up><Up><Up><Esc>", {first, second, last, second, first, first}},
        {"<PgUp><PgDn><PgUp><Esc>", {first, first, second, first}},
        {"x<Enter><Home><PgDn><F10><Esc>", {first, first, first, first, second, second}},
    };
    for (const Case& c : cases) {
        WatchingConsole console(c.keys);
        Printing printing(console);
        showTableInfo(printing, table);
        ASSERT_EQ(console.seen.size(), c.pages.size()) << c.keys;
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            expectPage(console.seen[i], table, c.pages[i], std::string(c.keys) + " screen " + std::to_string(i));
        }
    }
}

TEST(ShowTableInfo, ThreeFieldsDoNotPage) {
    const TableFile table = tableWith(3);
    WatchingConsole console("<PgDn><Down><Esc>");
    Printing printing(console);
    showTableInfo(printing, table);
    // Three keys give three screens, and with a single page neither PgDn nor Down changes it.
    ASSERT_EQ(console.seen.size(), 3u);
    for (const Snapshot& shown : console.seen) expectPage(shown, table, {{0, 1, 2}, kFooterFirst}, "3 fields");
}

TEST(ShowTableInfo, FiguresAndDates) {
    struct Case {
        int year, month, day;
        std::uint32_t records;
        const char* date;
        const char* count;
    } cases[] = {
        {90, 3, 5, 1, "03/05/90", "1"},
        {105, 12, 31, 70000, "12/31/105", "70000"},  // 2005: years since 1900
        {0, 1, 1, 4000000000u, "01/01/00", "4000000000"},
    };
    // The year byte is shown as stored after two digits of month and day, so 105 shows as "105"
    // and 0 as "00".
    for (const Case& c : cases) {
        TableFile table = tableWith(1, c.records);
        table.header.updateYear = static_cast<std::uint8_t>(c.year);
        table.header.updateMonth = static_cast<std::uint8_t>(c.month);
        table.header.updateDay = static_cast<std::uint8_t>(c.day);
        WatchingConsole console("<Esc>");
        Printing printing(console);
        showTableInfo(printing, table);
        ASSERT_EQ(console.seen.size(), 1u);
        EXPECT_EQ(console.seen[0].text(11, 30, 10), (c.date + std::string(10, ' ')).substr(0, 10)) << c.date;
        // A record count near the top of the 32-bit range appears in full, read in 11 columns with
        // trailing blanks.
        EXPECT_EQ(console.seen[0].text(10, 30, 11), (c.count + std::string(11, ' ')).substr(0, 11)) << c.count;
    }
}

TEST(ShowTableInfo, LongFileNameStopsAtTheFrame) {
    TableFile table = tableWith(1);
    table.fileName = "/home/user/some/rather/deep/folder/of/tables/CUSTOMERS.DBF";
    WatchingConsole console("<Esc>");
    Printing printing(console);
    showTableInfo(printing, table);
    ASSERT_EQ(console.seen.size(), 1u);
    // Columns 30 to 68 hold 39 characters of the name; the frame at column 69 is intact and
    // nothing runs onto the next row.
    EXPECT_EQ(console.seen[0].text(7, 30, 39), table.fileName.substr(0, 39));
    EXPECT_EQ(console.seen[0].character(7, 69), 0xBA);
    EXPECT_EQ(console.seen[0].text(8, 11, 2), "  ");
}

TEST(ShowTableInfo, FreeMemoryText) {
    struct Case { std::int64_t bytes; const char* text; } cases[] = {
        {300000, "300000 bytes (292 K)"},
        {0, "0      bytes (0   K)"},
        {1023, "1023   bytes (0   K)"},
        {1048576, "1048576bytes (1024K)"},
        {8589934592LL, "8589934592bytes (8388608K)"},
    };
    // The byte figure is padded to seven characters and the K figure to four; longer figures run
    // straight into "bytes" and "K)".
    for (const Case& c : cases) EXPECT_EQ(freeMemoryText(c.bytes), c.text) << c.bytes;
}

TEST(PrintTableInfo, PrintedLines) {
    HeadlessConsole console;
    Printing printing(console);
    InstalledRecorder printer(printing);
    TableFile table = tableWith(3, 70000);
    table.codePage = *CodePage::named("UTF-8");
    table.header.updateYear = 105;
    std::strcpy(table.fields[2].name, "AMOUNT_DUE");
    // Printing works without a console key: the window is not shown, and only text goes to the
    // printer.
    EXPECT_EQ(printTableInfo(printing, table), 0);
    const std::string dashes(79, '-');
    const std::string expected =
        "Tabulon File Information                                           PAGE : 1\n"
        "\n"
        "                         Filename       : CUSTOMER.DBF\n"
        "                         Fields         : 3              Code page : UTF-8\n"
        "                         Record Size    : 25             Type : dBASE III\n"
        "                         Records        : 70000\n"
        "                         Last Update    : 03/05/105\n"
        "\n" +
        dashes + "\n" +
        "               # FIELD     NAME         TYPE    LEN    DEC\n" + dashes + "\n" +
        "                 1             FIELD1   C         5      0\n"
        "                 2             FIELD2   N        12      2\n"
        "                 3         AMOUNT_DUE   D         7      0\n"
        "\f";
    EXPECT_EQ(printer.taken(), onWire(expected));
    EXPECT_EQ(printer.jobs.size(), 1u);  // one print job
    EXPECT_EQ(printer.ends, 1);
    // The page label starts at column 67, keeping "PAGE : 1" within the 79-character dash lines.
    EXPECT_EQ(expected.find("PAGE"), 67u);
}

// The printed field list names each field in its own characters (printed
// as UTF-8), right-aligned in 10 characters as an ASCII name is.
TEST(PrintTableInfo, FieldNamesInTheTablesCodePage) {
    struct Case {
        const char* codePage;
        const char* name;  // ИМЯ in that code page
    } cases[] = {{"1251", "\xC8\xCC\xDF"}, {"866", "\x88\x8C\x9F"}, {"UTF-8", "\xD0\x98\xD0\x9C\xD0\xAF"}};
    // The same three-letter name in three code pages must print as the same UTF-8 text.
    for (const Case& c : cases) {
        HeadlessConsole console;
        Printing printing(console);
        InstalledRecorder printer(printing);
        TableFile table = tableWith(1, 1);
        table.codePage = *CodePage::named(c.codePage);
        std::strcpy(table.fields[0].name, c.name);
        EXPECT_EQ(printTableInfo(printing, table), 0);
        // The name occupies three characters but six bytes, and it is padded to ten characters,
        // not ten bytes, like FIELD1 above.
        EXPECT_NE(printer.taken().find(onWire("                 1                ИМЯ   C         5      0\n")),
                  std::string::npos)
            << c.codePage;
    }
}

TEST(PrintTableInfo, EveryFieldOnOnePage) {
    HeadlessConsole console;
    Printing printing(console);
    InstalledRecorder printer(printing);
    const TableFile table = tableWith(128);
    EXPECT_EQ(printTableInfo(printing, table), 0);
    const std::string taken = printer.taken();
    // The one form feed is the last byte, so 128 fields print without a page break.
    EXPECT_EQ(taken.find('\f'), taken.size() - 1);
    // The last field line, number 128 of type D and length 132, comes right before the final form
    // feed.
    EXPECT_NE(taken.find("               128           FIELD128   D       132      0\r\n\f"), std::string::npos);
}

TEST(PrintTableInfo, AbandonedAtAPrinterError) {
    HeadlessConsole console("a");
    Printing printing(console);
    InstalledRecorder printer(printing);
    // Send 100 is refused, so 99 characters are taken; the queued "a" aborts the dialog and the
    // job is cancelled.
    printer.failSend(100, PrinterStatus::ioError);
    EXPECT_EQ(printTableInfo(printing, tableWith(3)), 1);
    EXPECT_EQ(printer.taken().size(), 99u);
    EXPECT_EQ(printer.sends, 100);
    EXPECT_EQ(printer.cancels, 1);
}
