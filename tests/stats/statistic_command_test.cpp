/*
 * Runs the statistics commands end to end through the Math menu of a test session. Each case shows
 * a table, marks a block of records, scripts the keys for the field prompt and the result window,
 * and reads back the captured screens. The cases check result window titles and lines, the error
 * for each bad block or field, the question raised by a key pressed during the walk, and field
 * text shown in the table's code page. Each case closes every window and clears the captured
 * screens so the next one starts fresh.
 */
#include "stats/statistic_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../query/command_test_support.h"
#include "app/command_loop.h"
#include "app/commands.h"
#include "screen/unicode.h"

namespace {

using querytest::CommandTest;

// V holds 2,4,4,4,5,5,7,9 on the live records; record 4, marked deleted,
// holds 100 (as text the largest) and an "a" that would make "a" the mode.
std::vector<std::string> valueRecords() {
    // Each row is the deleted flag, a number and a one-letter text. It becomes a flag byte, V
    // right-aligned in five characters, and T as the letter plus two blanks, so " 2b" becomes " "
    // + "    2" + "b  ".
    const char* const rows[] = {" 2b", " 4a", " 4b", "*100a", " 4a", " 5b", " 5a", " 7c", " 9c"};
    std::vector<std::string> records;
    for (const char* row : rows) {
        int value = 0;
        char text = ' ';
        std::sscanf(row + 1, "%d%c", &value, &text);
        char record[16];
        std::snprintf(record, sizeof record, "%c%5d%c  ", row[0], value, text);
        records.emplace_back(record);
    }
    return records;
}

class StatisticCommand : public CommandTest {
protected:
    // Block bounds are zero-based record indices, so 0 to 8 covers all nine records; the window
    // shows one-based numbers, so the 9 at index 8 appears as "Max Rec No.: 9".
    void showValues(std::int32_t begin = 0, std::int32_t end = 8) {
        show({{"V", 'N', 5}, {"T", 'C', 3}}, valueRecords());
        markBlock(begin, end);
    }
    // All four block fields are set here; the Errors test clears blockShown alone to get the
    // no-range error.
    void markBlock(std::int32_t begin, std::int32_t end) {
        window().blockBegin = begin;
        window().blockEnd = end;
        window().blockValid = 1;
        window().blockShown = 1;
    }
    // Chooses the Math menu's item that begins with `item`.
    void runMenuItem(const std::string& item) {
        for (int n = 0; n < programMenuItemCount; ++n) {
            const CommandRow* row = menuItemRow(programCommands(), n);
            // rfind(item, 0) == 0 is a prefix test; an item not found in the Math menu fails the
            // test instead of running nothing.
            if (row->menu == ProgramMenu::math && std::string(row->itemText).rfind(item, 0) == 0) {
                dispatchMenuItem(session, n);
                return;
            }
        }
        ADD_FAILURE() << item;
    }
    // Interior row r of the result window (top 6, left 15) from column c.
    std::string shown(int r, int c, int n) const { return screentest::textAt(console.seen.back(), 7 + r, 16 + c, n); }
};

TEST_F(StatisticCommand, ResultWindowsThroughTheMenu) {
    struct Line {
        int row;
        int column;
        const char* text;
    };
    struct Case {
        const char* item;
        int field;
        const char* title;
        int promptRow;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"max & min", 1, " Max & Min ", 6,
         {{1, 2, "Max Rec No.: 9    "}, {2, 2, "Max Value  :    9 "}, {3, 2, "Min Rec No.: 1    "},
          {4, 2, "Min Value  :    2 "}}},
        {"sum & mean", 1, " Sum & Mean ", 4, {{1, 2, "Sum  : 40.00     "}, {2, 2, "Mean : 5.00      "}}},
        {"std. dev.", 1, " Standard Deviation & Variance ", 4,
         {{1, 2, "Std. Deviation : 2.00 "}, {2, 2, "Variance       : 4.00 "}}},
        // "b" and "a" occur three times each; "b" comes first.
        {"mode", 2, " Mode ", 4, {{1, 2, "Mode : b   "}, {2, 2, "No. of count : 3    "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        showValues();
        // The field number answers the field prompt (1 is V, 2 is T), and the trailing space
        // answers the result window's wait for a key.
        console.addKeys(std::to_string(c.field) + "<Enter> ");
        runMenuItem(c.item);
        const std::string title = c.title;
        // The title is centred over 51 columns from column 15, so " Mode ", six characters long,
        // starts at 15 + 45 / 2 = 37.
        EXPECT_EQ(screentest::textAt(console.seen.back(), 6, 15 + (51 - static_cast<int>(title.size())) / 2,
                                     static_cast<int>(title.size())),
                  title);
        for (const Line& line : c.lines) {
            EXPECT_EQ(shown(line.row, line.column, static_cast<int>(std::string(line.text).size())), line.text);
        }
        EXPECT_EQ(shown(c.promptRow, 12, 25), "Press any key to continue");
        EXPECT_EQ(console.keysLeft(), 0u);
        // Row 23 must be blank again once the command returns.
        EXPECT_EQ(console.text(23, 0, 78), std::string(78, ' '));
        closeAllWindows(session);
        console.screens.clear();
        console.seen.clear();
    }
}

TEST_F(StatisticCommand, Errors) {
    struct Case {
        const char* name;
        const char* item;
        std::int32_t begin;
        std::int32_t end;
        bool blockShown;
        const char* keys;
        ErrorCode error;
    };
    // The no-block case gets a single key because it fails before any field prompt. Block 3 to 3
    // holds only the deleted record 4, and block 5 to 12 runs past the ninth record.
    const Case cases[] = {
        {"no block", "sum & mean", 0, 8, false, " ", Error::noRange},
        {"text field", "sum & mean", 0, 8, true, "2<Enter> ", Error::numericFieldRequired},
        {"all deleted, mode", "mode", 3, 3, true, "1<Enter> ", Error::noRecordInRange},
        {"all deleted, max", "max & min", 3, 3, true, "1<Enter> ", Error::noRecordInRange},
        {"past the last record", "std. dev.", 5, 12, true, "1<Enter> ", Error::tableRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showValues(c.begin, c.end);
        window().blockShown = c.blockShown ? 1 : 0;
        console.addKeys(c.keys);
        runMenuItem(c.item);
        EXPECT_TRUE(seenError(c.error));
        // The error must come instead of a result window.
        EXPECT_FALSE(seen("Press any key to continue"));
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(console.text(23, 0, 78), std::string(78, ' '));
        closeAllWindows(session);
        console.screens.clear();
    }
}

// A key pressed during the walk: No gives the uninterrupted result, Yes shows
// nothing after one more key.
TEST_F(StatisticCommand, AbortQuestion) {
    std::vector<std::string> records;
    for (int n = 1; n <= 400; ++n) {
        char record[8];
        std::snprintf(record, sizeof record, " %5d", n);
        records.emplace_back(record);
    }
    // "N" answers No; with "Y!" the "!" is the one more key taken after Yes.
    for (const char* answer : {"N", "Y!"}) {
        SCOPED_TRACE(answer);
        show({{"V", 'N', 5}}, records);
        markBlock(0, 399);
        // After the field is chosen, the "x" is waiting during the walk, and the answer follows
        // the question that the "x" raises.
        console.addKeys(std::string("1<Enter>x") + answer);
        // Any key waiting while the walk runs is taken as a key press, so the
        // script ends where the result window waits for its key.
        bool waitedAtTheResult = false;
        try {
            // Called directly with a zero duration rather than through the menu.
            runStatistic(session, StatisticKind::standardDeviation, std::chrono::milliseconds(0));
        } catch (const KeyScriptExhausted&) {
            waitedAtTheResult = true;
        }
        // The result window is shown and waits for a key only after No, and that wait throws once
        // the script is spent.
        EXPECT_EQ(waitedAtTheResult, answer[0] == 'N');
        EXPECT_TRUE(seen("Any key is pressed"));
        EXPECT_TRUE(seen("Calculating . . .   Press any key to stop"));
        // The population variance of 1 to 400 is (400 × 400 - 1) / 12 = 13333.25.
        EXPECT_EQ(seen("Variance       : 13333.25"), answer[0] == 'N');
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(console.text(23, 0, 78), std::string(78, ' '));
        closeAllWindows(session);
        console.screens.clear();
    }
}

}  // namespace

namespace {

TEST_F(StatisticCommand, FieldValuesShowInTheTablesCodePage) {
    // A 1252 table (language-driver byte 0x57): "Müller" is 4D FC 6C 6C 65 72.
    std::string bytes = tabletest::tableBytes({{"NAME", 'C', 8}}, {" M\xFCller  ", " Adams   "});
    bytes[29] = '\x57';
    const std::string path = dir.file("W.DBF");
    tabletest::writeBytes(path, bytes);
    openFirst(path);
    markBlock(0, 1);
    console.addKeys("1<Enter> ");
    runMenuItem("max & min");
    const TextScreen& result = console.seen.back();
    std::string line;
    // The Max Value text starts at interior row 2, column 14, so the cells from row 9, column 30
    // are read as code points and re-encoded to UTF-8. "Müller" is the maximum because 'M' sorts
    // above 'A'.
    for (int c = 0; c < 8; ++c) line += encodeUtf8(std::u32string(1, result.character(7 + 2, 16 + 14 + c)));
    EXPECT_EQ(line, "Müller  ");
}

}  // namespace
