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
    clearRect(ui, 5, 0, 23, 79, 0x5A);  // the window area is not the title's
    drawTitle(ui);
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
    for (const Cell& c : cells) {
        EXPECT_EQ(console.character(c.row, c.column), c.character) << c.row << "," << c.column;
        EXPECT_EQ(console.attribute(c.row, c.column), c.attribute) << c.row << "," << c.column;
    }
    EXPECT_EQ(console.text(4, 0, 80), "    Current :                                                    Total :        ");
    EXPECT_EQ(console.row(24), keyHelpNormal);
}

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
        EXPECT_EQ(text.size(), 80u) << text;
        HeadlessConsole console;
        Ui ui(console);
        showKeyHelp(ui, text);
        EXPECT_EQ(console.row(24), text);
        EXPECT_EQ(console.attribute(24, 0), 0x4E);
        EXPECT_EQ(console.row(23), std::string(80, ' '));  // nothing runs on
    }
}

TEST_F(TitleTest, StatusNumbersAreLeftAlignedAndBlankTheirPlace) {
    struct Case {
        int column;
        std::int64_t number;
        std::string shown;  // the row from column 13 to its end
    } cases[] = {
        {StatusColumn::total, 8, std::string(60, 'x') + "8      "},
        {StatusColumn::total, 1234, std::string(60, 'x') + "1234   "},
        {StatusColumn::total, 1234567, std::string(60, 'x') + "1234567"},
        {StatusColumn::total, 123456789, std::string(60, 'x') + "1234567"},  // cut at the row's end
        {StatusColumn::current, 42, "x42         " + std::string(55, 'x')},
        {StatusColumn::current, 12345678901, "x12345678901" + std::string(55, 'x')},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        Ui ui(console);
        putString(ui, std::string(80, 'x'), 0x07, 4, 0);
        writeStatusNumber(ui, c.column, c.number);
        EXPECT_EQ(console.text(4, 13, 67), c.shown) << c.number;
        EXPECT_EQ(console.attribute(4, c.column), 0x0E) << c.number;
        EXPECT_EQ(console.row(5), std::string(80, ' ')) << c.number;
    }
    // A shorter number after a longer one.
    HeadlessConsole console;
    Ui ui(console);
    writeStatusNumber(ui, StatusColumn::total, 12345);
    writeStatusNumber(ui, StatusColumn::total, 8);
    EXPECT_EQ(console.text(4, 73, 7), "8      ");
}

TEST_F(TitleTest, FileNameReplacesTheOneBefore) {
    HeadlessConsole console;
    Ui ui(console);
    putString(ui, std::string(80, 'x'), 0x07, 4, 0);
    writeStatusFileName(ui, std::string(50, 'L'));
    EXPECT_EQ(console.text(4, 25, 40), std::string(38, 'L') + " x");  // at most 38; 39 blanked
    writeStatusFileName(ui, "SALES.DBF");
    EXPECT_EQ(console.text(4, 24, 41), "xSALES.DBF" + std::string(30, ' ') + "x");
    EXPECT_EQ(console.attribute(4, 25), 0x0E);
}

}  // namespace
