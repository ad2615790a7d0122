/*
 * Tests how a filter condition picks records: a typed value is compared with a stored field as
 * text, number or date, depending on the field's type letter. Only the types the filter accepts
 * are compared. A table walk then applies the condition record by record, from a start index up to
 * an end index, through the cache and an interrupt. It reports a status and the index where it
 * stopped, and that outcome maps to an error code. A last test checks the sentence that describes
 * a filter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/filter.h"
#include "query_test_support.h"

using querytest::CountingInterrupt;
using querytest::OpenTable;

namespace {

// Short names keep each case on one line; the same numbers index comparisonEntries, as the last
// test shows for ge.
constexpr int gt = FilterComparison::greater;
constexpr int lt = FilterComparison::smaller;
constexpr int ge = FilterComparison::greaterOrEqual;
constexpr int le = FilterComparison::smallerOrEqual;
constexpr int eq = FilterComparison::equal;

}  // namespace

// Each condition uses field 0 and gets the stored bytes directly, so only the type, comparison and
// value decide the result.
TEST(FilterMatches, Table) {
    struct Case {
        char type;
        int comparison;
        const char* value;  // typed
        // A std::string, so the embedded NULs of the "SMITH\0\0\0" case reach filterMatches.
        std::string field;  // as stored
        bool matches;
    } cases[] = {
        {'C', eq, "SMITH", "SMITH     ", true},
        {'C', eq, "SMITH", " SMITH    ", false},  // leading blanks count
        {'C', gt, "SMITH", "smith     ", true},   // case matters: lower case sorts after
        {'C', eq, "SMITH", "smith     ", false},
        {'C', lt, "SMITH", "SMIT      ", true},
        {'C', gt, "SMITH", "SMITHS    ", true},
        {'C', lt, "5", "12.50", true},            // as text 12.50 comes before 5
        {'C', eq, "SMITH", std::string("SMITH\0\0\0", 8), true},  // a C string ends at its NUL
        {'C', gt, "A", "\x80", true},             // bytes compare unsigned
        {'C', eq, "", "     ", true},
        {'N', gt, "5", "   12.50", true},         // as numbers 12.50 is the larger
        {'N', lt, "5", "   12.50", false},
        {'N', eq, "12.5", "   12.50", true},
        {'N', eq, "0", "        ", true},         // an empty numeric field counts as 0
        {'N', gt, "-1", "        ", true},
        {'N', ge, "1e2", "  100.00", true},
        {'N', lt, "abc", "   -0.01", true},       // a value that is no number reads as 0
        {'D', ge, "19900101", "19900101", true},
        {'D', ge, "19900101", "19891231", false},
        {'D', ge, "19900101", "20000101", true},
        {'D', gt, "19900101", "19900101", false},
        {'D', ge, "01/01/90", "19891231", true},  // typed so it is the number 1
        {'D', ge, "01/01/90", "        ", false}, // an empty date counts as 0
        {'D', eq, "0", "        ", true},
        {'N', le, "3", "3", true},
        {'N', le, "3", "4", false},
        {'N', 5, "3", "3", false},                // no such comparison
        {'L', eq, "T", "T", false},               // not a type the filter takes
    };
    for (const auto& c : cases) {
        // The members are, in order, the typed text, the field index from 0, the comparison and
        // the type letter.
        const FilterCondition filter{c.value, 0, c.comparison, c.type};
        EXPECT_EQ(filterMatches(filter, c.field), c.matches)
            << c.type << ' ' << c.comparison << " \"" << c.value << "\" \"" << c.field << '"';
    }
}

// Type letters are case-sensitive: 'c', 'n' and 'd' are refused like 'L' or NUL.
TEST(FilterTypeAccepted, OnlyUpperCaseCND) {
    for (char type : {'C', 'N', 'D'}) EXPECT_TRUE(filterTypeAccepted(type)) << type;
    for (char type : {'L', 'M', 'F', 'c', 'n', 'd', '\0'}) EXPECT_FALSE(filterTypeAccepted(type)) << type;
}

// The fourth record starts with '*' and is still matched; indexes count from 0.
TEST(FindFilteredRecord, Walk) {
    // NAME C 6, PRICE N 6 2, SOLD D 8
    OpenTable t({{"NAME", 'C', 6}, {"PRICE", 'N', 6, 2}, {"SOLD", 'D', 8}},
                {" SMITH  12.5019891231", " smith   3.0019900101", " JONES 100.0020000101", "*SMITH   1.00        ",
                 " SMITH   0.00        "});
    struct Case {
        FilterCondition filter;
        std::uint32_t from;
        FilterStatus status;
        std::uint32_t index;
    } cases[] = {
        {{"SMITH", 0, eq, 'C'}, 0, FilterStatus::found, 0},
        {{"SMITH", 0, eq, 'C'}, 1, FilterStatus::found, 3},   // deleted records are not skipped
        {{"SMITH", 0, eq, 'C'}, 4, FilterStatus::found, 4},
        {{"SMITH", 0, eq, 'C'}, 5, FilterStatus::notFound, 5},  // never wraps
        {{"5", 1, lt, 'N'}, 0, FilterStatus::found, 1},
        {{"5", 1, gt, 'N'}, 1, FilterStatus::found, 2},
        {{"19900101", 2, ge, 'D'}, 0, FilterStatus::found, 1},
        {{"19900101", 2, ge, 'D'}, 3, FilterStatus::notFound, 5},
        {{"01/01/90", 2, ge, 'D'}, 0, FilterStatus::found, 0},
        {{"X", 9, eq, 'C'}, 0, FilterStatus::notFound, 5},  // a field the table lacks is empty
        {{"T", 0, eq, 'L'}, 0, FilterStatus::wrongType, 0},
    };
    for (const auto& c : cases) {
        Interrupt never;
        // Walks from c.from up to index 5, one past the last record; notFound reports that end, 5,
        // as its index, and wrongType reports 0.
        const FilterOutcome outcome = findFilteredRecord(t.table, t.cache, c.from, 5, c.filter, never);
        EXPECT_EQ(outcome.status, c.status) << c.filter.text << " from " << c.from;
        EXPECT_EQ(outcome.index, c.index) << c.filter.text << " from " << c.from;
    }
    // Only the status decides the code here: notFound gives noMoreFilterMatch and wrongType gives
    // fieldTypeNotCnd.
    FilterOutcome outcome{FilterStatus::notFound, 5, TableStatus::ok};
    EXPECT_EQ(filterErrorCode(outcome), Error::noMoreFilterMatch);
    outcome.status = FilterStatus::wrongType;
    EXPECT_EQ(filterErrorCode(outcome), Error::fieldTypeNotCnd);
}

TEST(FindFilteredRecord, ReadErrorAndInterrupt) {
    std::vector<std::string> records(1000, "  5");
    records[950] = "  9";
    {
        // The table claims 1001 records but its file holds 1000, so reading index 1000 fails.
        OpenTable t({{"N", 'N', 2}}, records, {.promised = 1001});
        Interrupt never;
        // The only "9" is at 950, before the start 951, so the walk reaches index 1000, fails
        // there and reports readFailed.
        const FilterOutcome outcome = findFilteredRecord(t.table, t.cache, 951, 1001, {"8", 0, gt, 'N'}, never);
        EXPECT_EQ(outcome.status, FilterStatus::readFailed);
        EXPECT_EQ(outcome.index, 1000u);
        EXPECT_EQ(filterErrorCode(outcome), Error::tableRead);
    }
    OpenTable t({{"N", 'N', 2}}, records);
    // A zero duration makes the interrupt ask at every check; answering false lets the walk reach
    // record 950, and a count above 0 shows it was asked.
    CountingInterrupt no(false);
    FilterOutcome outcome = findFilteredRecord(t.table, t.cache, 0, 1000, {"8", 0, gt, 'N'}, no.interrupt);
    EXPECT_EQ(outcome.status, FilterStatus::found);
    EXPECT_EQ(outcome.index, 950u);
    EXPECT_GT(no.asked, 0);
    CountingInterrupt yes(true);
    // Answering true ends the walk as stopped, which maps to the empty ErrorCode, so no error is
    // shown.
    outcome = findFilteredRecord(t.table, t.cache, 0, 1000, {"8", 0, gt, 'N'}, yes.interrupt);
    EXPECT_EQ(outcome.status, FilterStatus::stopped);
    EXPECT_EQ(filterErrorCode(outcome), ErrorCode{});
}

// The name ends at its first NUL and loses trailing blanks. The value keeps its leading blank but
// not its trailing ones, and an empty value leaves no space after "equal to".
TEST(FilterExpressionText, Table) {
    struct Case {
        std::string name;
        int comparison;
        const char* value;
        const char* text;
    } cases[] = {
        {"PRICE", ge, "100", "PRICE is greater than or equal to 100"},
        {"NAME", gt, "SMITH", "NAME is greater than SMITH"},
        {"NAME", lt, "A", "NAME is smaller than A"},
        {"NAME", le, "A", "NAME is smaller than or equal to A"},
        {"NAME", eq, "", "NAME is equal to"},
        {std::string("CITY\0\0\0\0\0\0", 10), eq, "X", "CITY is equal to X"},
        {"CITY  ", eq, " X  ", "CITY is equal to  X"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filterExpressionText(c.name, c.comparison, c.value), c.text);
    }
    EXPECT_STREQ(comparisonEntries[ge], "Greater Than Equal");
}
