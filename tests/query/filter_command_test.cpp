#include "query/filter_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_loop.h"
#include "command_test_support.h"
#include "screen/key_codes.h"

namespace {

using querytest::CommandTest;

// A record of the people table: the values padded to their fields.
std::string record(const std::string& name, const std::string& price, const std::string& born) {
    auto pad = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    return " " + pad(name, 6) + pad(price, 6) + pad(born, 8) + "T";
}

class FilterCommand : public CommandTest {
protected:
    // Record 1 is current, so the filter starts with record 2.
    void showPeople() {
        show({{"NAME", 'C', 6}, {"PRICE", 'N', 6, 2}, {"BORN", 'D', 8}, {"OK", 'L', 1}},
             {
                 record("ZZZ", "  1.00", "20000101"),
                 record(" SMITH", "  3.00", "19891231"),
                 record("smith", " 12.50", "19900101"),
                 record("SMITH", "", ""),
                 record("JONES", "  5.00", "19950615"),
             });
    }
    // Alt-T: the field's number, the comparison (Downs from the first), the value.
    void defineFilter(int field, int comparison, const std::string& value, const std::string& after = "") {
        std::string keys = std::to_string(field) + "<Enter>";
        for (int i = 0; i < comparison; ++i) keys += "<Down>";
        console.addKeys(keys + "<Enter>" + value + "<Enter>" + after);
        dispatchCommand(session, altKey('T'));
    }
};

TEST_F(FilterCommand, TextNumberAndDateComparisons) {
    struct Case {
        int field;
        int comparison;
        const char* value;
        int found;  // record number; 0 with ErrorCode 22
    };
    const Case cases[] = {
        {1, 4, "SMITH", 4},     // trailing blanks do not count, a leading one does
        {1, 0, "SMITH", 3},     // lower case is greater
        {2, 0, "5", 3},         // 12.50 > 5 as numbers
        {2, 1, "1", 4},         // an empty number is 0
        {3, 2, "19900101", 3},  // a date typed as its eight digits
        {3, 2, "01/01/90", 2},  // is the number 1: every non-empty date matches
        {2, 4, "7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
        showPeople();
        defineFilter(c.field, c.comparison, c.value, c.found == 0 ? " " : "");
        EXPECT_EQ(current(), c.found == 0 ? 1 : c.found);
        EXPECT_EQ(seenError(Error::noMoreFilterMatch), c.found == 0);
        EXPECT_EQ(window().filterPosition, c.found == 0 ? 1 : c.found - 1);
        EXPECT_TRUE(seen(" Comparison "));
        EXPECT_TRUE(seen("Enter string to FILTER :"));
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(console.text(23, 0, 78), std::string(78, ' '));
        closeAllWindows(session);
        console.screens.clear();
    }
}

TEST_F(FilterCommand, LogicalFieldIsRefusedBeforeTheComparison) {
    showPeople();
    console.addKeys("4<Enter> ");
    dispatchCommand(session, altKey('T'));
    EXPECT_TRUE(seenError(Error::fieldTypeNotCnd));
    EXPECT_FALSE(seen(" Comparison "));
    EXPECT_EQ(window().filterPosition, -1);
    EXPECT_EQ(console.keysLeft(), 0u);
}

// F9 goes on from the record after the current one and does nothing on the
// last record; Alt-Y shows the filter, or ErrorCode 20 when a definition was
// left unfinished.
TEST_F(FilterCommand, FilterNextAndShowExpression) {
    showPeople();
    console.addKeys(" ");
    dispatchCommand(session, altKey('Y'));
    EXPECT_TRUE(seenError(Error::noExpression));

    defineFilter(3, 2, "19900101");
    EXPECT_EQ(current(), 3);
    const FilterCondition& filter = window().filter;
    EXPECT_EQ(filter.text, "19900101");
    EXPECT_EQ(filter.field, 2);       // BORN, from 0
    EXPECT_EQ(filter.comparison, 2);  // "Greater Than Equal"
    EXPECT_EQ(filter.type, 'D');
    dispatchCommand(session, Key::F9);
    EXPECT_EQ(current(), 5);
    console.screens.clear();
    dispatchCommand(session, Key::F9);
    EXPECT_EQ(current(), 5);
    EXPECT_TRUE(console.screens.empty());

    console.addKeys(" ");
    dispatchCommand(session, altKey('Y'));
    const std::string& box = console.screens.back();
    const TextScreen& shown = console.seen.back();
    EXPECT_NE(box.find(" Filter Expression "), std::string::npos);
    EXPECT_EQ(screentest::textAt(shown, 8, 7, 13), "Expression : ");
    EXPECT_EQ(screentest::textAt(shown, 8, 20, 42), "BORN is greater than or equal to 19900101 ");
    EXPECT_EQ(screentest::textAt(shown, 10, 27, 25), "Press any key to continue");

    // A new definition left at the value prompt: no filter any more.
    console.addKeys("2<Enter><Enter><Esc> ");
    dispatchCommand(session, altKey('T'));
    console.screens.clear();
    dispatchCommand(session, altKey('Y'));
    EXPECT_TRUE(seenError(Error::noExpression));
    EXPECT_EQ(console.keysLeft(), 0u);
}

}  // namespace

// The Filter prompt takes the letters of the table's code page and compares
// in its bytes: Müller typed in a code-page-1252 table is equal to the stored
// M 0xFC ller.
TEST_F(FilterCommand, ValueInTheTablesCodePage) {
    tabletest::writeBytes(dir.file("Q.cpg"), "1252");
    show({{"NAME", 'C', 8}}, {" Adams   ", " Meyer   ", " M\xFCller  "});
    defineFilter(1, 4, "Müller");
    EXPECT_EQ(current(), 3);
    EXPECT_FALSE(seenAnyError());
    EXPECT_EQ(window().filter.text, "M\xFCller");
}
