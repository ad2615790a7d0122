/*
 * Draws the title block, the key help row and the status row on a HeadlessConsole and checks their
 * characters and attributes cell by cell. drawTitle covers rows 0-4 and row 24. showKeyHelp writes
 * one 80-column text to row 24. The status row is laid out by statusLayout from the record count,
 * then filled by writeStatusCurrent and writeStatusFileAndTotal.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/color_scheme.h"
#include "app/title_screen.h"
#include "screen/headless_console.h"
#include "screen/screen.h"
#include "ui/status_row.h"
#include "ui/ui.h"

namespace {

class TitleTest : public ::testing::Test {};

TEST_F(TitleTest, TitleBlockStatusRowAndKeyHelp) {
    HeadlessConsole console;
    Ui ui(console);
    // Rows 5-23 are filled with 0x5A first, so finding 0x5A there afterwards shows drawTitle left
    // the window area alone.
    clearRect(ui, 5, 0, 23, 79, 0x5A);  // the window area is not the title's
    drawTitle(ui);
    // The 35-character title sits in columns 23-57, with blanks in columns 1-22 and 58-78 inside
    // the frame.
    EXPECT_EQ(console.text(1, 23, 35), "T A B U L O N   V E R S I O N   1.2");
    EXPECT_EQ(console.text(1, 1, 22), std::string(22, ' '));
    EXPECT_EQ(console.text(1, 58, 21), std::string(21, ' '));
    struct Cell {
        int row, column;
        std::uint8_t character, attribute;
    } cells[] = {
        {0, 0, 0xD5, 0x34},  {0, 79, 0xB8, 0x34}, {3, 0, 0xD4, 0x34},  {3, 79, 0xBE, 0x34},  // double-line corners
        {0, 40, 0xCD, 0x34}, {3, 1, 0xCD, 0x34},  {1, 0, 0xB3, 0x34},  {2, 79, 0xB3, 0x34},  // and sides
        {1, 1, ' ', 0x3E},   {1, 23, 'T', 0x3E},  {2, 78, ' ', 0x3E},  {2, 0, 0xB3, 0x34},
        {4, 0, ' ', 0x0E},   {4, 4, 'C', 0x0E},   {4, 65, 'T', 0x0E},  {4, 79, ' ', 0x0E},
        {24, 0, 'F', 0x4E},  {24, 79, ' ', 0x4E}, {5, 0, ' ', 0x5A},   {23, 79, ' ', 0x5A},
    };
    // Corners and sides use 0x34, the inside of the block uses 0x3E, the status row 0x0E and the
    // key help 0x4E.
    for (const Cell& c : cells) {
        EXPECT_EQ(console.character(c.row, c.column), c.character) << c.row << "," << c.column;
        EXPECT_EQ(console.attribute(c.row, c.column), c.attribute) << c.row << "," << c.column;
    }
    EXPECT_EQ(console.text(4, 0, 80), "    Current :                                                    Total :        ");
    EXPECT_EQ(console.row(24), keyHelpNormal);
}

// With the monochrome scheme the frame and the title come out 0x70, the status row 0x0F and the
// key help 0x70, so each part takes its colour from its role in the scheme.
TEST_F(TitleTest, DrawnInTheRolesOfTheScheme) {
    HeadlessConsole console;
    Ui ui(console);
    ui.colors = ColorScheme::monochromeDefaults();
    drawTitle(ui);
    EXPECT_EQ(console.attribute(0, 0), 0x70);
    EXPECT_EQ(console.attribute(1, 1), 0x70);
    EXPECT_EQ(console.attribute(4, 10), 0x0F);
    EXPECT_EQ(console.attribute(24, 10), 0x70);
}

TEST_F(TitleTest, KeyHelpTextsFillTheRow) {
    for (std::string_view text : {keyHelpNormal, keyHelpEditing, keyHelpAppending}) {
        // Each text must be exactly 80 characters, so it fills row 24 and nothing runs on to row
        // 23.
        EXPECT_EQ(text.size(), 80u) << text;
        HeadlessConsole console;
        Ui ui(console);
        showKeyHelp(ui, text);
        EXPECT_EQ(console.row(24), text);
        EXPECT_EQ(console.attribute(24, 0), 0x4E);
        EXPECT_EQ(console.row(23), std::string(80, ' '));  // nothing runs on
    }
}

// Row 4 from column 14: every digit of both numbers, the "Del" mark one blank
// after a number of five digits or more, "Total :" moved left by a long count
// and the file name cut to what lies between.
TEST_F(TitleTest, StatusRowShowsWholeNumbers) {
    const std::string sales = "SALES.DBF";
    const std::string longName(50, 'L');
    struct Case {
        std::int64_t count;
        std::int64_t current;
        bool deleted;
        std::string name;
        std::string shown;  // columns 14-79
    } cases[] = {
        {8, 1, false, sales, "1          " + sales + std::string(31, ' ') + "Total : 8      "},
        {1234, 1234, true, sales, "1234 Del   " + sales + std::string(31, ' ') + "Total : 1234   "},
        {40000, 40000, true, sales, "40000 Del  " + sales + std::string(31, ' ') + "Total : 40000  "},
        {100000, 99999, true, sales, "99999 Del  " + sales + std::string(31, ' ') + "Total : 100000 "},
        {9999999, 1, false, longName, "1          " + std::string(38, 'L') + "  Total : 9999999"},
        {40000000, 40000000, true, longName, "40000000 Del" + std::string(36, 'L') + "  Total : 40000000"},
        {2147483647, 2147483647, true, longName,
         "2147483647 Del" + std::string(32, 'L') + "  Total : 2147483647"},
    };
    // One console is used for every case. Before each case the row is filled with 'x', then the
    // widest layout (count 2147483647) is written over it, so any cell the new layout does not
    // rewrite would show the old text.
    HeadlessConsole console;
    Ui ui(console);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The row as an earlier, longer count left it.
        putString(ui, std::string(80, 'x'), 0x07, 4, 0);
        const StatusLayout longer = statusLayout(2147483647);
        writeStatusCurrent(ui, longer, 2147483647, true);
        writeStatusFileAndTotal(ui, longer, longName, 2147483647);

        // The layout depends on the count alone, and the columns must add up to 66 (14-79). For
        // 2147483647 that is "2147483647 Del" (14 characters), 32 name columns and "  Total :
        // 2147483647" (20 characters). For a count of 8 it is 11 + 9 + 31 + 15.
        const StatusLayout layout = statusLayout(c.count);
        writeStatusCurrent(ui, layout, c.current, c.deleted);
        writeStatusFileAndTotal(ui, layout, c.name, c.count);
        // Column 13 must still hold 'x', so nothing is written left of column 14.
        EXPECT_EQ(console.text(4, 13, 67), "x" + c.shown);
        EXPECT_EQ(console.attribute(4, 14), 0x0E);
        EXPECT_EQ(console.attribute(4, 79), 0x0E);
        // Row 5 must stay blank, so nothing written for row 4 spills onto the next row.
        EXPECT_EQ(console.row(5), std::string(80, ' '));
    }
}

}  // namespace
