/*
 * Tests computeStatistic, which walks a block of records of an open table and finds the maximum
 * and minimum, sum and mean, deviation and variance, or mode of one field. It also tests
 * statisticWindow, which lays out that result as window lines. Each test builds an in-memory table
 * through OpenTable and asks for zero-based first and last record indices, both included. Results
 * are compared as formatted lines or as result fields. The random tests check against independent
 * references: a pairwise count for the mode, a map-and-two-pass Reference, and Python's exact
 * variance when it can be run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../query/query_test_support.h"
#include "stats/statistics.h"
#include "table/number_text.h"

using querytest::CountingInterrupt;
using querytest::OpenTable;

namespace {

// VALUE N 3 (right-aligned numbers), NAME C 3 (left-aligned text).
const std::vector<tabletest::FieldSpec> fields = {{"VALUE", 'N', 3}, {"NAME", 'C', 3}};

// A live record with the number right-aligned and the text left-aligned.
std::string record(const char* value, const char* name = "", char flag = ' ') {
    // The record is the flag byte, the value right-aligned in three characters and the name
    // left-aligned in three, seven bytes in all, so record("12", "AB") is " 12AB ".
    char text[64];
    std::snprintf(text, sizeof text, "%c%3s%-3s", flag, value, name);
    return text;
}

// Each value goes into both fields, so NAME holds the same texts left-aligned.
std::vector<std::string> eightValues() {
    std::vector<std::string> records;
    for (const char* value : {"2", "4", "4", "4", "5", "5", "7", "9"}) records.push_back(record(value, value));
    return records;
}

// The field index is zero-based; no interrupt and no progress callback are given.
StatisticStatus compute(OpenTable& t, StatisticKind kind, int field, std::uint32_t first, std::uint32_t last,
                        StatisticResult& result) {
    return computeStatistic(t.table, t.cache, {kind, field, first, last, nullptr, {}}, result);
}

// Each line becomes "row,column:text" so that a whole window compares as one vector.
std::vector<std::string> shownLines(const StatisticResult& result) {
    std::vector<std::string> lines;
    for (const StatisticLine& line : statisticWindow(result).lines) {
        lines.push_back(std::to_string(line.row) + "," + std::to_string(line.column) + ":" + line.text);
    }
    return lines;
}

}  // namespace

// For 2,4,4,4,5,5,7,9 the sum is 40 and the mean 5. The squared deviations are 9+1+1+1+0+0+4+16 =
// 32, so the variance is 32 / 8 = 4 and the deviation 2. The 4 occurs three times, the 9 is the
// eighth record and the 2 the first. Values sit on lines of their own after their labels, in their
// stored form.
TEST(Statistics, TwoFourFourFourFiveFiveSevenNine) {
    OpenTable t(fields, eightValues());
    struct Case {
        StatisticKind kind;
        std::vector<std::string> lines;
    } cases[] = {
        {StatisticKind::maximumMinimum,
         {"1,2:Max Rec No.: 8   ", "2,2:Max Value  :", "2,14:  9", "3,2:Min Rec No.: 1   ", "4,2:Min Value  :",
          "4,14:  2"}},
        {StatisticKind::sumMean, {"1,2:Sum  : 40.00               ", "2,2:Mean : 5.00                "}},
        {StatisticKind::standardDeviation,
         {"1,2:Std. Deviation : 2.00                ", "2,2:Variance       : 4.00                "}},
        {StatisticKind::mode, {"1,2:Mode :", "1,9:  4", "2,2:No. of count : 3   "}},
    };
    for (const auto& c : cases) {
        StatisticResult result;
        ASSERT_EQ(compute(t, c.kind, 0, 0, 7, result), StatisticStatus::ok) << static_cast<int>(c.kind);
        EXPECT_EQ(shownLines(result), c.lines) << static_cast<int>(c.kind);
        // Every kind counts the same eight live records.
        EXPECT_EQ(result.counted, 8u);
    }
    // The numbers behind the two-place text are checked exactly.
    StatisticResult result;
    compute(t, StatisticKind::standardDeviation, 0, 0, 7, result);
    EXPECT_DOUBLE_EQ(result.mean, 5.0);
    EXPECT_DOUBLE_EQ(result.variance, 4.0);
    EXPECT_DOUBLE_EQ(result.standardDeviation, 2.0);
}

// statisticWindow needs only the kind to choose the title, bottom row and prompt row; the maximum
// and minimum window, with four lines, is two rows taller than the others.
TEST(Statistics, Windows) {
    StatisticResult result;
    const std::pair<StatisticKind, std::vector<std::string>> windows[] = {
        {StatisticKind::maximumMinimum, {" Max & Min ", "14", "6"}},
        {StatisticKind::sumMean, {" Sum & Mean ", "12", "4"}},
        {StatisticKind::standardDeviation, {" Standard Deviation & Variance ", "12", "4"}},
        {StatisticKind::mode, {" Mode ", "12", "4"}},
    };
    for (const auto& [kind, expected] : windows) {
        result.kind = kind;
        const StatisticWindow window = statisticWindow(result);
        EXPECT_EQ((std::vector<std::string>{window.title, std::to_string(window.bottom),
                                            std::to_string(window.promptRow)}),
                  expected);
    }
}

// Order and ties come from the stored text: right-aligned "  9" sorts below " 10", but
// left-aligned "9  " sorts above "10 ". The mode counts texts, so "012" and " 12" are apart. On
// equal counts or extremes the first record wins, so in B,A,A,B,C,B,A the B is the mode. A blank
// number adds 0 but still counts: 6 and a blank give sum 6, mean 3. A block past the table is
// readFailed, and a first index after the last is noRecord.
TEST(Statistics, EdgeCases) {
    using enum StatisticStatus;
    struct Case {
        const char* name;
        std::vector<std::string> records;
        StatisticKind kind;
        int field;
        std::uint32_t first, last;
        StatisticStatus status;
        std::vector<std::string> lines;  // the lines after the first, or all for the mode
    } cases[] = {
        {"one record: max and min", {record("12", "AB")}, StatisticKind::maximumMinimum, 1, 0, 0, ok,
         {"1,2:Max Rec No.: 1   ", "2,2:Max Value  :", "2,14:AB ", "3,2:Min Rec No.: 1   ", "4,2:Min Value  :",
          "4,14:AB "}},
        {"one record: deviation", {record("12")}, StatisticKind::standardDeviation, 0, 0, 0, ok,
         {"1,2:Std. Deviation : 0.00                ", "2,2:Variance       : 0.00                "}},
        {"one record: mode", {record("12")}, StatisticKind::mode, 0, 0, 0, ok,
         {"1,2:Mode :", "1,9: 12", "2,2:No. of count : 1   "}},
        {"ties: the first occurring value is the mode",
         {record("", "B"), record("", "A"), record("", "A"), record("", "B"), record("", "C"), record("", "B"),
          record("", "A")},
         StatisticKind::mode, 1, 0, 6, ok, {"1,2:Mode :", "1,9:B  ", "2,2:No. of count : 3   "}},
        {"ties: the first of equal largest and smallest",
         {record("", "B"), record("", "Z"), record("", "A"), record("", "Z"), record("", "A")},
         StatisticKind::maximumMinimum, 1, 0, 4, ok,
         {"1,2:Max Rec No.: 2   ", "2,2:Max Value  :", "2,14:Z  ", "3,2:Min Rec No.: 3   ", "4,2:Min Value  :",
          "4,14:A  "}},
        {"stored order: right-aligned 9 below 10",
         {record("9"), record("10")}, StatisticKind::maximumMinimum, 0, 0, 1, ok,
         {"1,2:Max Rec No.: 2   ", "2,2:Max Value  :", "2,14: 10", "3,2:Min Rec No.: 1   ", "4,2:Min Value  :",
          "4,14:  9"}},
        {"stored order: left-aligned 9 above 10",
         {record("", "9"), record("", "10")}, StatisticKind::maximumMinimum, 1, 0, 1, ok,
         {"1,2:Max Rec No.: 1   ", "2,2:Max Value  :", "2,14:9  ", "3,2:Min Rec No.: 2   ", "4,2:Min Value  :",
          "4,14:10 "}},
        {"a blank number is 0 and counts", {record("6"), record("")}, StatisticKind::sumMean, 0, 0, 1, ok,
         {"1,2:Sum  : 6.00                ", "2,2:Mean : 3.00                "}},
        {"deleted records take no part",
         {record("999", "", '*'), record("2"), record("999", "", '*'), record("4"), record("999", "", '*')},
         StatisticKind::sumMean, 0, 0, 4, ok, {"1,2:Sum  : 6.00                ", "2,2:Mean : 3.00                "}},
        {"mode: leading zeros make another text",
         {record("12"), record("012"), record("012"), record("12"), record("12")}, StatisticKind::mode, 0, 0, 4, ok,
         {"1,2:Mode :", "1,9: 12", "2,2:No. of count : 3   "}},
        {"mode: a tie of digits and other text goes to the first",
         {record("-1"), record("1"), record("1"), record("-1")}, StatisticKind::mode, 0, 0, 3, ok,
         {"1,2:Mode :", "1,9: -1", "2,2:No. of count : 2   "}},
        {"mode: a tie of other text and digits goes to the first",
         {record("1"), record("1."), record("1."), record("1")}, StatisticKind::mode, 0, 0, 3, ok,
         {"1,2:Mode :", "1,9:  1", "2,2:No. of count : 2   "}},
        {"mode: blanks, digits and other texts counted apart",
         {record(""), record("0"), record(""), record("0"), record("1 "), record(""), record("1 ")},
         StatisticKind::mode, 0, 0, 6, ok, {"1,2:Mode :", "1,9:   ", "2,2:No. of count : 3   "}},
        {"deleted records take no part in the mode",
         {record("9", "", '*'), record("9", "", '*'), record("2"), record("3"), record("3")}, StatisticKind::mode,
         0, 0, 4, ok, {"1,2:Mode :", "1,9:  3", "2,2:No. of count : 2   "}},
        {"part of the table", {record("1"), record("2"), record("3"), record("4")}, StatisticKind::sumMean, 0, 1, 2,
         ok, {"1,2:Sum  : 5.00                ", "2,2:Mean : 2.50                "}},
        {"block past the last record", {record("1"), record("2")}, StatisticKind::sumMean, 0, 0, 2, readFailed, {}},
        {"block past the last record: mode", {record("1"), record("2")}, StatisticKind::mode, 0, 1, 5, readFailed, {}},
        {"block starting past the last record", {record("1")}, StatisticKind::maximumMinimum, 0, 3, 5, readFailed, {}},
        {"empty block", {record("1")}, StatisticKind::sumMean, 0, 1, 0, noRecord, {}},
        {"sum over a text field", {record("1", "1")}, StatisticKind::sumMean, 1, 0, 0, notNumeric, {}},
        {"deviation over a text field", {record("1", "1")}, StatisticKind::standardDeviation, 1, 0, 0, notNumeric, {}},
        {"no such field", {record("1")}, StatisticKind::mode, 2, 0, 0, noSuchField, {}},
    };
    // Each case gets a fresh table, and its lines are compared only when the status is ok.
    for (const auto& c : cases) {
        OpenTable t(fields, c.records);
        StatisticResult result;
        EXPECT_EQ(compute(t, c.kind, c.field, c.first, c.last, result), c.status) << c.name;
        if (c.status == StatisticStatus::ok) {
            EXPECT_EQ(shownLines(result), c.lines) << c.name;
        }
    }
}

// Both records are deleted, so every kind must report noRecord and leave the mode text empty with
// a count of 0.
TEST(Statistics, EveryKindReportsABlockOfDeletedRecords) {
    OpenTable t(fields, {record("1", "A", '*'), record("2", "B", '*')});
    for (StatisticKind kind : {StatisticKind::maximumMinimum, StatisticKind::sumMean,
                               StatisticKind::standardDeviation, StatisticKind::mode}) {
        StatisticResult result;
        EXPECT_EQ(compute(t, kind, 0, 0, 1, result), StatisticStatus::noRecord) << static_cast<int>(kind);
        EXPECT_EQ(result.modeText, "");
        EXPECT_EQ(result.modeCount, 0u);
    }
}

// A fixed seed gives the same 2000 records, about one in seven deleted, on every run.
TEST(Statistics, InterruptAnsweredNoGivesTheSameResult) {
    std::mt19937 random(7);
    std::vector<std::string> records;
    for (int i = 0; i < 2000; ++i) {
        const std::string value = std::to_string(random() % 50);
        records.push_back(record(value.c_str(), value.c_str(), random() % 7 == 0 ? '*' : ' '));
    }
    OpenTable t(fields, records);
    for (StatisticKind kind : {StatisticKind::maximumMinimum, StatisticKind::sumMean,
                               StatisticKind::standardDeviation, StatisticKind::mode}) {
        StatisticResult plain;
        ASSERT_EQ(compute(t, kind, 0, 3, 1990, plain), StatisticStatus::ok);
        CountingInterrupt no(false);
        StatisticResult asked;
        ASSERT_EQ(computeStatistic(t.table, t.cache, {kind, 0, 3, 1990, &no.interrupt, {}}, asked),
                  StatisticStatus::ok);
        // Block 3 to 1990 is 1988 records, about seventeen blocks of 112, so at least 15 asks are
        // expected.
        EXPECT_GE(no.asked, 15) << static_cast<int>(kind);  // about once per block of 112 records
        // Answering No must change nothing: the lines, the exact sum and variance, and the count
        // all agree with the uninterrupted run.
        EXPECT_EQ(shownLines(asked), shownLines(plain)) << static_cast<int>(kind);
        EXPECT_EQ(asked.sum, plain.sum);
        EXPECT_EQ(asked.variance, plain.variance);
        EXPECT_EQ(asked.counted, plain.counted);

        CountingInterrupt yes(true);
        StatisticResult stopped;
        EXPECT_EQ(computeStatistic(t.table, t.cache, {kind, 0, 3, 1990, &yes.interrupt, {}}, stopped),
                  StatisticStatus::stopped);
        // Yes stops the walk at the first ask and returns stopped.
        EXPECT_EQ(yes.asked, 1);
    }
}

// Every kind, the standard deviation too, walks the block once: told its
// start, its progress in order, and its end.
TEST(Statistics, ProgressOfTheOneWalk) {
    // Block 10 to 259 is 250 records.
    std::vector<std::string> records(300, record("1"));
    OpenTable t(fields, records);
    for (StatisticKind kind : {StatisticKind::maximumMinimum, StatisticKind::sumMean,
                               StatisticKind::standardDeviation, StatisticKind::mode}) {
        std::vector<std::string> told;
        std::uint32_t before = 0;
        bool ordered = true;
        StatisticRequest request{kind, 0, 10, 259, nullptr, {}};
        // Each call is logged as walk:done/total, and the done counts are checked never to go
        // back.
        request.progress = [&](int walk, std::uint32_t done, std::uint32_t total) {
            told.push_back(std::to_string(walk) + ":" + std::to_string(done) + "/" + std::to_string(total));
            ordered = ordered && done >= before;
            before = done;
        };
        StatisticResult result;
        ASSERT_EQ(computeStatistic(t.table, t.cache, request, result), StatisticStatus::ok);
        ASSERT_GE(told.size(), 3u) << static_cast<int>(kind);
        // Walk 1 throughout means the deviation is found in one walk too. The start is told once
        // with 0 done, and the end with all 250 done.
        EXPECT_EQ(told.front(), "1:0/250") << static_cast<int>(kind);
        EXPECT_EQ(told.back(), "1:250/250") << static_cast<int>(kind);
        EXPECT_TRUE(ordered) << static_cast<int>(kind);
        EXPECT_EQ(std::count(told.begin(), told.end(), "1:0/250"), 1) << static_cast<int>(kind);
    }
}

// The mode by its definition: every live record is a candidate, counted
// against itself and every later live record of the block; a candidate
// replaces the best only with a greater count.
TEST(Statistics, ModeAgreesWithThePairwiseCount) {
    std::mt19937 random(12345);
    const char* values[] = {"A", "B", "C", "AB", "BA", " A", "", "ZZZ"};
    for (int trial = 0; trial < 300; ++trial) {
        // Blocks hold 1 to 40 records drawn from the first 2 to 8 values, since trial % 7 + 2 runs
        // from 2 to 8, and about one record in five is deleted.
        const std::uint32_t count = 1 + random() % 40;
        std::vector<std::string> records;
        for (std::uint32_t i = 0; i < count; ++i) {
            records.push_back(record("", values[random() % (trial % 7 + 2)], random() % 5 == 0 ? '*' : ' '));
        }
        OpenTable t(fields, records);
        const std::uint32_t first = random() % count;
        // last lies between first and count - 1, so the block is never empty and never runs past
        // the table.
        const std::uint32_t last = first + random() % (count - first);

        std::string bestText;
        std::uint32_t bestCount = 0;
        for (std::uint32_t i = first; i <= last; ++i) {
            // fetchRecord takes one-based record numbers, hence i + 1, and getField is given 2 for
            // NAME, which compute knows as field 1.
            ASSERT_EQ(fetchRecord(t.table, t.cache, i + 1), TableStatus::ok);
            if (t.table.record[0] == '*') continue;
            char candidate[8];
            getField(t.table, 2, candidate);
            std::uint32_t occurrences = 1;
            for (std::uint32_t j = i + 1; j <= last; ++j) {
                ASSERT_EQ(fetchRecord(t.table, t.cache, j + 1), TableStatus::ok);
                char other[8];
                getField(t.table, 2, other);
                // A deleted later record is never counted, though its field is read first.
                if (t.table.record[0] != '*' && std::strcmp(candidate, other) == 0) ++occurrences;
            }
            // Only a strictly greater count replaces the best, so the earlier candidate keeps a
            // tie.
            if (occurrences > bestCount) {
                bestCount = occurrences;
                bestText = candidate;
            }
        }

        StatisticResult result;
        const StatisticStatus status = compute(t, StatisticKind::mode, 1, first, last, result);
        // With no live record in the block bestCount stays 0, and computeStatistic must then
        // report noRecord.
        if (bestCount == 0) {
            EXPECT_EQ(status, StatisticStatus::noRecord) << "trial " << trial;
        } else {
            ASSERT_EQ(status, StatisticStatus::ok) << "trial " << trial;
            EXPECT_EQ(result.modeText, bestText) << "trial " << trial;
            EXPECT_EQ(result.modeCount, bestCount) << "trial " << trial;
        }
    }
}

TEST(Statistics, ModeOfManyDistinctValues) {
    // Enough distinct texts to make the counting table grow several times.
    std::vector<std::string> records;
    // 997 × 20 = 19940, so indices 19940 to 19999 give 000 to 059 a 21st occurrence.
    for (int i = 0; i < 20000; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", i % 997);
        records.push_back(record("", text));
    }
    // 000-059 occur 21 times, the others 20; 500 takes the places of 058 and 059.
    records[19998] = record("", "500");
    // With last at 19999 the two 500s add to its 20 for 22.
    records[19999] = record("", "500");
    OpenTable t(fields, records);
    StatisticResult result;
    ASSERT_EQ(compute(t, StatisticKind::mode, 1, 0, 19999, result), StatisticStatus::ok);
    EXPECT_EQ(result.modeText, "500");
    EXPECT_EQ(result.modeCount, 22u);
    // Ending at 19998 leaves out one 500, so 500 has 21 like 000.
    ASSERT_EQ(compute(t, StatisticKind::mode, 1, 0, 19998, result), StatisticStatus::ok);
    EXPECT_EQ(result.modeText, "000");  // 21 times, as 001-057 and 500, but first
    EXPECT_EQ(result.modeCount, 21u);
}

TEST(Statistics, BinaryNumbersTotalByValue) {
    // An integer (32-bit little-endian) and a currency field (ten-thousandths).
    const std::vector<tabletest::FieldSpec> binary = {{"COUNT", 'I', 4}, {"PRICE", 'Y', 8}};
    // Writes the low byte first; the unsigned cast turns negative values into two's complement
    // bytes.
    const auto le = [](std::int64_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) text += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
        return text;
    };
    // The counts 3, -2 and 10 sum to 11. The prices are 12500, -2500 and 1 ten-thousandths, which
    // sum to 10001, or 1.0001.
    OpenTable t(binary, {" " + le(3, 4) + le(12500, 8), " " + le(-2, 4) + le(-2500, 8), " " + le(10, 4) + le(1, 8)});
    StatisticResult result;
    ASSERT_EQ(compute(t, StatisticKind::sumMean, 0, 0, 2, result), StatisticStatus::ok);
    EXPECT_EQ(result.sum, 11);
    ASSERT_EQ(compute(t, StatisticKind::sumMean, 1, 0, 2, result), StatisticStatus::ok);
    EXPECT_DOUBLE_EQ(result.sum, 1.0001);
    EXPECT_TRUE(t.table.readOnly);  // the form does not write these types
}

namespace {

// The sum, mean, population variance and mode as the design defines them:
// the values added in record order, the variance from a second pass over the
// deviations from the mean, the mode by counting each text in a map.
struct Reference {
    // Only live records count; with none, every field keeps its zero or empty start.
    std::uint32_t counted = 0;
    double sum = 0;
    double mean = 0;
    double variance = 0;
    std::string modeText;
    std::uint32_t modeCount = 0;
};

// address is the byte offset of the field in each record, after the flag at offset 0, and width is
// its length.
Reference referenceOf(const std::vector<std::string>& records, std::size_t address, std::size_t width) {
    Reference r;
    std::vector<double> values;
    std::map<std::string, std::pair<std::uint32_t, std::size_t>> texts;  // count, first
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i][0] == '*') continue;
        const std::string field = records[i].substr(address, width);
        values.push_back(decimalValue(field));
        r.sum += values.back();
        // The key stops at a NUL byte if there is one. try_emplace stores the record index only on
        // a text's first occurrence, and that index is what breaks ties.
        auto& [count, first] = texts.try_emplace(field.substr(0, field.find('\0')), 0, i).first->second;
        ++count;
    }
    r.counted = static_cast<std::uint32_t>(values.size());
    // With no live record everything stays 0, and the division by the count is skipped.
    if (values.empty()) return r;
    r.mean = r.sum / r.counted;
    double squares = 0;
    for (double value : values) squares += (value - r.mean) * (value - r.mean);
    // Population variance: the squares are divided by the count, not by count - 1.
    r.variance = squares / r.counted;
    std::size_t bestFirst = 0;
    for (const auto& [text, seen] : texts) {
        // Among texts of equal count the one seen first wins, whatever their order in the map; any
        // first text beats the starting count of 0.
        if (seen.first > r.modeCount || (seen.first == r.modeCount && seen.second < bestFirst)) {
            r.modeCount = seen.first;
            bestFirst = seen.second;
            r.modeText = text;
        }
    }
    return r;
}

// Python's population variance of the decimal texts, taken exactly (as
// fractions) and rounded once. Empty when Python cannot be run.
// A value's digits right-aligned in a field of `width` characters.
std::string digits(std::uint64_t value, int width) {
    // digits(42, 5) pads to "     42" and drops two characters to give "   42"; the result always
    // has width characters and keeps only the last digits of a longer value.
    return (std::string(static_cast<std::size_t>(width), ' ') + std::to_string(value)).substr(std::to_string(value).size());
}

// Each value is passed as its own shell-quoted argument and stripped in the script. Error output
// is discarded, and a failed run gives an empty string, which the Python test reads as Python
// being unavailable.
std::string pythonVariance(const std::vector<std::string>& texts) {
    std::string script =
        "import statistics, sys\n"
        "from fractions import Fraction\n"
        "print(repr(float(statistics.pvariance([Fraction(t.strip()) for t in sys.argv[1:]]))))\n";
    std::string command = "/usr/bin/python3 -c " + tabletest::shellQuote(script);
    for (const std::string& text : texts) command += " " + tabletest::shellQuote(text);
    std::string output;
    if (!tabletest::runCommand(command + " 2>/dev/null", output)) return {};
    return output;
}

}  // namespace

// Random numeric fields of every width, with blanks, signs, points, odd texts
// and deleted records, at places in the record where the fast readings take
// them and where they cannot: the sum and mean are exactly the design's, the
// mode too, and the variance agrees with the two-pass one.
TEST(Statistics, AgreeWithTheDesignsDefinitions) {
    std::mt19937 random(99);
    const std::string odd = " .-+e\0x9";
    for (int trial = 0; trial < 120; ++trial) {
        const int width = 1 + static_cast<int>(random() % 20);
        // Decimals run from 0 to one less than the smaller of width - 1 and 6, so at most 5.
        const int decimals = width > 2 ? static_cast<int>(random() % std::min(width - 1, 6)) : 0;
        const int before = static_cast<int>(random() % 12);  // a text field before the number, or none
        const int after = static_cast<int>(random() % 12);
        std::vector<tabletest::FieldSpec> layout;
        if (before > 0) layout.push_back({"B", 'C', before});
        layout.push_back({"V", 'N', width, decimals});
        if (after > 0) layout.push_back({"A", 'C', after});
        const int distinct = 1 + static_cast<int>(random() % 60);
        std::vector<std::string> values;
        for (int i = 0; i < distinct; ++i) {
            std::string text;
            // About one value in eight is random text of digits and other characters, which need
            // not read as a number.
            if (random() % 8 == 0) {
                for (int k = 0; k < width; ++k)
                    text += random() % 2 ? char('0' + random() % 10) : odd[random() % odd.size()];
            } else {
                char number[64];
                // A value within ±1000 to three places is scaled by up to 10^11. It is printed to
                // the width and then cut to it, so wide values lose their last characters.
                const double value = (static_cast<double>(random() % 2000001) - 1000000) / 1000 *
                                     std::pow(10.0, static_cast<double>(random() % 12));
                std::snprintf(number, sizeof number, "%*.*f", width, decimals, value);
                text = std::string(number).substr(0, static_cast<std::size_t>(width));
            }
            values.push_back(text);
        }
        std::vector<std::string> records;
        const int count = 1 + static_cast<int>(random() % 400);
        for (int i = 0; i < count; ++i) {
            // About one record in six is deleted. The '7' filler after the number is a digit, so a
            // reading that took bytes past the field would change the value.
            std::string record(1, random() % 6 == 0 ? '*' : ' ');
            record += std::string(static_cast<std::size_t>(before), 'b');
            record += values[random() % values.size()];
            record += std::string(static_cast<std::size_t>(after), '7');
            records.push_back(record);
        }
        OpenTable t(layout, records);
        // The number is field 1 when the B field comes before it.
        const int field = before > 0 ? 1 : 0;
        const Reference expected =
            referenceOf(records, 1 + static_cast<std::size_t>(before), static_cast<std::size_t>(width));
        const std::string name = "trial " + std::to_string(trial) + ": N " + std::to_string(width) + "." +
                                 std::to_string(decimals) + " at " + std::to_string(1 + before);
        StatisticResult sum, deviation, mode;
        // When every record is deleted, all three kinds must report noRecord.
        const StatisticStatus status = expected.counted == 0 ? StatisticStatus::noRecord : StatisticStatus::ok;
        ASSERT_EQ(compute(t, StatisticKind::sumMean, field, 0, static_cast<std::uint32_t>(count - 1), sum), status)
            << name;
        ASSERT_EQ(
            compute(t, StatisticKind::standardDeviation, field, 0, static_cast<std::uint32_t>(count - 1), deviation),
            status)
            << name;
        ASSERT_EQ(compute(t, StatisticKind::mode, field, 0, static_cast<std::uint32_t>(count - 1), mode), status)
            << name;
        if (status != StatisticStatus::ok) continue;
        // Sum and mean must match exactly, since both add the same values in record order.
        EXPECT_EQ(sum.sum, expected.sum) << name;
        EXPECT_EQ(sum.mean, expected.mean) << name;
        EXPECT_EQ(deviation.sum, expected.sum) << name;
        EXPECT_EQ(deviation.counted, expected.counted) << name;
        // When a value is infinite the variance is only checked to be non-finite, and the mode
        // checks are skipped with it.
        if (!std::isfinite(expected.variance)) {  // an infinity among the values
            EXPECT_FALSE(std::isfinite(deviation.variance)) << name;
            continue;
        }
        // The tolerance grows with the variance and with the squared mean, the size of the numbers
        // the variance is derived from.
        EXPECT_NEAR(deviation.variance, expected.variance,
                    1e-9 * (std::abs(expected.variance) + expected.mean * expected.mean + 1))
            << name;
        // The deviation must be exactly the square root of the variance.
        EXPECT_EQ(deviation.standardDeviation, std::sqrt(deviation.variance)) << name;
        EXPECT_EQ(mode.modeText, expected.modeText) << name;
        EXPECT_EQ(mode.modeCount, expected.modeCount) << name;
        EXPECT_EQ(mode.counted, expected.counted) << name;
    }
}

// Fields of at most 8 bytes are read a batch of records at a time where
// the batch holds plain digits only, and record after record where it does
// not: the sum, mean and variance are the design's either way, in every
// place of the field in the record, with deleted records among the others.
TEST(Statistics, SumAndDeviationByBatchesAgreeWithTheDesign) {
    using Text = std::function<std::string(std::mt19937&, std::uint32_t)>;
    // Each generator returns the field text for record i, and its length must equal width.
    struct Case {
        const char* name;
        int width, decimals;
        std::uint32_t records;
        Text text;
    } cases[] = {
        {"eight digits", 8, 0, 3000, [&](std::mt19937& r, std::uint32_t) { return digits(r() % 100000000, 8); }},
        {"one digit", 1, 0, 700, [&](std::mt19937& r, std::uint32_t) { return digits(r() % 10, 1); }},
        {"leading zeros", 7, 0, 1000,
         [&](std::mt19937& r, std::uint32_t) {
             char text[16];
             std::snprintf(text, sizeof text, "%07u", static_cast<unsigned>(r() % 300));
             return std::string(text);
         }},
        {"now and then a negative number, a fraction, blanks or a text", 6, 1, 3000,
         [&](std::mt19937& r, std::uint32_t i) {
             if (i % 211 == 3) return std::string("  -7.5");
             if (i % 307 == 5) return std::string("  12.5");
             if (i % 401 == 7) return std::string("      ");
             if (i % 503 == 9) return std::string(" 12abc");
             return digits(r() % 1000000, 6);
         }},
        {"whole numbers in a field with decimals", 8, 3, 1500,
         [&](std::mt19937& r, std::uint32_t) { return digits(99990000 + r() % 10000, 8); }},
        {"too many units for the exact sums from the start", 8, 7, 1500,
         [&](std::mt19937& r, std::uint32_t) { return digits(99990000 + r() % 10000, 8); }},
        {"too many units for the exact sums half-way", 8, 7, 1500,
         [&](std::mt19937& r, std::uint32_t i) { return digits(i < 700 ? r() % 1000 : 99990000 + r() % 10000, 8); }},
    };
    std::mt19937 random(77);
    for (const auto& c : cases) {
        // In every case the number sits after 0, 3 or 20 bytes of text.
        for (const int before : {0, 3, 20}) {
            std::vector<std::string> records;
            for (std::uint32_t i = 0; i < c.records; ++i) {
                const std::string text = c.text(random, i);
                ASSERT_EQ(text.size(), static_cast<std::size_t>(c.width)) << c.name << ": '" << text << "'";
                // About one record in seven is deleted, and "99", the two-byte A field, puts
                // digits right after the number.
                records.push_back(std::string(1, random() % 7 == 0 ? '*' : ' ') +
                                  std::string(static_cast<std::size_t>(before), 'b') + text + "99");
            }
            std::vector<tabletest::FieldSpec> layout;
            if (before > 0) layout.push_back({"B", 'C', before});
            layout.push_back({"V", 'N', c.width, c.decimals});
            layout.push_back({"A", 'C', 2});
            OpenTable t(layout, records);
            const int field = before > 0 ? 1 : 0;
            const std::string name = std::string(c.name) + " after " + std::to_string(before) + " bytes";
            const Reference expected =
                referenceOf(records, 1 + static_cast<std::size_t>(before), static_cast<std::size_t>(c.width));
            StatisticResult sum, deviation;
            ASSERT_EQ(compute(t, StatisticKind::sumMean, field, 0, c.records - 1, sum), StatisticStatus::ok) << name;
            ASSERT_EQ(compute(t, StatisticKind::standardDeviation, field, 0, c.records - 1, deviation),
                      StatisticStatus::ok)
                << name;
            EXPECT_EQ(sum.counted, expected.counted) << name;
            EXPECT_EQ(sum.sum, expected.sum) << name;
            EXPECT_EQ(sum.mean, expected.mean) << name;
            EXPECT_EQ(deviation.counted, expected.counted) << name;
            EXPECT_EQ(deviation.sum, expected.sum) << name;
            // Counts and sums must agree exactly; the variance gets a tolerance relative to its
            // size.
            EXPECT_NEAR(deviation.variance, expected.variance, 1e-9 * (expected.variance + 1)) << name;
        }
    }
}

// A large mean and a tiny spread, where a deviation taken in one pass from
// the sums of the values and their squares would lose every digit: the
// variance is as close to Python's exact one as the two-pass one is (or
// within a few units in its last place), by the exact sums (values of few
// digits) and by Welford's updates (values of too many digits for them).
TEST(Statistics, DeviationOfALargeMeanAndATinySpreadAgreesWithPython) {
    // The test is skipped when a probe with two values gives no output.
    if (pythonVariance({"1", "2"}).empty()) GTEST_SKIP() << "no /usr/bin/python3";
    struct Case {
        const char* name;
        int width, decimals;
        std::vector<std::string> texts;
    } cases[] = {
        {"exact sums",
         14,
         4,
         {"123456789.0001", "123456789.0002", "123456789.0004", "123456789.0003", "123456789.0001"}},
        {"exact sums, binary fractions", 14, 2, {"1000000000.25", "1000000000.50", "1000000000.75", "1000000000.50"}},
        {"exact sums, negative", 12, 0, {"-70000000001", "-70000000003", "-70000000002", "-70000000002"}},
        {"exact sums of plain digits", 8, 0, {"99999997", "99999999", "99999998", "99999999", "99999996"}},
        {"exact sums of plain digits in a field with decimals", 8, 3, {"99999997", "99999999", "99999998"}},
        {"Welford", 20, 2, {"10000000000000.25", "10000000000000.50", "10000000000000.75", "10000000000000.25"}},
        {"Welford after exact sums", 20, 2, {"1000000.25", "1000000.50", "1.00000075e6", "1000000.50"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> records;
        for (const std::string& text : c.texts)
            records.push_back(" " + std::string(static_cast<std::size_t>(c.width) - text.size(), ' ') + text);
        OpenTable t({{"V", 'N', c.width, c.decimals}}, records);
        StatisticResult result;
        ASSERT_EQ(
            compute(t, StatisticKind::standardDeviation, 0, 0, static_cast<std::uint32_t>(records.size() - 1), result),
            StatisticStatus::ok)
            << c.name;
        // For "exact sums of plain digits" the mean is 99999997.8 and the deviations are -0.8,
        // 1.2, 0.2, 1.2 and -1.8. Their squares sum to 6.8, so the variance is 6.8 / 5 = 1.36.
        const double python = std::stod(pythonVariance(c.texts));
        const Reference twoPass = referenceOf(records, 1, static_cast<std::size_t>(c.width));
        // One unit in the last place of the Python value.
        const double ulp = std::nextafter(python, INFINITY) - python;
        // The result may be no further from Python's value than the two-pass one is, or four units
        // in the last place when that allowance is larger.
        EXPECT_LE(std::abs(result.variance - python), std::max(std::abs(twoPass.variance - python), 4 * ulp))
            << c.name << ": " << result.variance << " against " << python << " (two-pass " << twoPass.variance << ")";
        // A positive exact variance shows that each case has a spread to lose.
        EXPECT_GT(python, 0) << c.name;
    }
}

// The mode of numeric fields by each way of counting that the values call
// for: a narrow range of plain digits (counted by value in an array), a
// wide one (hashed), numbers outside the first records' range that come to
// outnumber the array (its counts handed to the hash table mid-walk), many
// different values or texts (the hash table made large at once), and beside
// them the texts no number key stands for (leading zeros, signs, points,
// blanks, other text). The text, count and records counted are those of
// counting each text in a map, ties going to the text that occurred first.
TEST(Statistics, ModeAgreesWithTheMapOnEveryWayOfCounting) {
    using Text = std::function<std::string(std::mt19937&, std::uint32_t)>;
    // In "narrow range, every value as often", 7 and 50 share no factor. So 119 - (i * 7) % 50
    // goes through all 50 values starting at 119, each 60 times in 3000 records, and the tie goes
    // to 119, the first.
    struct Case {
        const char* name;
        int width, decimals;
        std::uint32_t records;
        bool deletions;  // some records deleted at random
        Text text;
    } cases[] = {
        {"narrow range, random ties", 6, 0, 3000, true,
         [&](std::mt19937& r, std::uint32_t) { return digits(1000 + r() % 50, 6); }},
        {"narrow range, every value as often, the largest first", 6, 0, 3000, false,
         [&](std::mt19937&, std::uint32_t i) { return digits(119 - (i * 7) % 50, 6); }},
        {"narrow range from 0, one digit and more", 3, 0, 2000, true,
         [&](std::mt19937& r, std::uint32_t) { return digits(r() % 40, 3); }},
        {"wide range", 10, 0, 3000, true,
         [&](std::mt19937& r, std::uint32_t) { return digits((r() % 400) * 10000019ULL % 4000000000ULL, 10); }},
        {"sixteen digits", 16, 0, 2000, true,
         [&](std::mt19937& r, std::uint32_t) { return digits(9000000000000000ULL + r() % 60, 16); }},
        {"twelve digits, narrow", 12, 0, 2000, true,
         [&](std::mt19937& r, std::uint32_t) { return digits(123456789000ULL + r() % 300, 12); }},
        {"leading zeros beside the same values", 6, 0, 3000, true,
         [&](std::mt19937& r, std::uint32_t) {
             const std::uint64_t value = r() % 30;
             char text[16];
             // The three formats give one value three texts, such as "000007", "     7" and "
             // 007".
             std::snprintf(text, sizeof text, r() % 3 == 0 ? "%06llu" : r() % 2 ? "%6llu" : "%6.3llu",
                           static_cast<unsigned long long>(value));
             return std::string(text);
         }},
        {"negative numbers and decimals beside plain digits", 8, 2, 3000, true,
         [&](std::mt19937& r, std::uint32_t) {
             // Half the values are plain digits; the rest are quarters from -10 to 9.75, printed
             // to two places.
             if (r() % 2 == 0) return digits(r() % 40, 8);
             char text[16];
             std::snprintf(text, sizeof text, "%8.2f", (static_cast<double>(r() % 80) - 40) / 4);
             return std::string(text);
         }},
        {"blanks and other texts beside plain digits", 5, 0, 3000, true,
         [&](std::mt19937& r, std::uint32_t) {
             // A third of the values come from this list and are counted as texts of their own. "
             // 0" is the same text as digits(0, 5), but "   00" is not.
             const char* others[] = {"     ", "  12a", "1 2  ", " -0  ", "   +3", "  0x1", "    0", "   00"};
             return r() % 3 == 0 ? std::string(others[r() % 8]) : digits(r() % 25, 5);
         }},
        {"the range outgrows the first records' guess", 8, 0, 14000, false,
         [&](std::mt19937& r, std::uint32_t i) {
             // 120 and 180 as often, 120 first but 180 reaching the count first;
             // the first records narrow, then most values far outside them.
             if (i % 7 == 0) return digits(120, 8);
             // 120 is on every i divisible by 7, 2000 times. 180 is on each i % 7 == 1 except
             // 13994, plus i = 2, also 2000 times. 180's last occurrence is 13987 and 120's is
             // 13993, so 180 reaches 2000 first, yet 120 occurred first and must be the mode.
             if ((i % 7 == 1 && i != 14000 - 6) || i == 2) return digits(180, 8);
             // From record 2500 on, values lie far outside the 130 to 169 of the first records.
             if (i < 2500) return digits(130 + r() % 40, 8);
             return digits(1000000 + r() % 9000000, 8);
         }},
        {"eight digits in a narrow range, many ties", 8, 0, 12000, true,
         [&](std::mt19937& r, std::uint32_t) { return digits(40000000 + r() % 300, 8); }},
        {"plain digits in the array's range, now and then a text the array does not count", 7, 0, 12000, true,
         [&](std::mt19937& r, std::uint32_t i) {
             // Leading zeros, a sign, values far outside the range: each
             // interrupts a batch, the rest of which is counted record after
             // record before the next batch.
             if (i % 997 == 500) return std::string("0000520");
             if (i % 1499 == 700) return std::string("   -520");
             if (i % 1201 == 900) return digits(9000000 + r() % 5, 7);
             // The ordinary values, 500 + (i * 13) % 40, stay within 500 to 539.
             return digits(500 + (i * 13) % 40, 7);
         }},
        {"many different values", 10, 0, 40000, true,
         [&](std::mt19937&, std::uint32_t i) {
             // Below 36000 each i gives a different value. The last 4000 records repeat the values
             // of i = 0 to 4, 800 times each, on top of their first occurrence.
             if (i >= 36000) return digits(std::uint64_t{i % 5} * 2654435761ULL % 1000000007ULL, 10);
             return digits(std::uint64_t{i} * 2654435761ULL % 1000000007ULL, 10);
         }},
        {"many different texts", 8, 0, 40000, true,
         [&](std::mt19937& r, std::uint32_t i) {
             char text[16];
             // Below 36000 each text is different; after that, seven texts repeat.
             std::snprintf(text, sizeof text, "T%07u", static_cast<unsigned>(i >= 36000 ? r() % 7 : i));
             return std::string(text);
         }},
    };
    std::mt19937 random(2024);
    for (const auto& c : cases) {
        for (int trial = 0; trial < 2; ++trial) {
            std::vector<std::string> records;
            for (std::uint32_t i = 0; i < c.records; ++i) {
                const std::string text = c.text(random, i);
                ASSERT_EQ(text.size(), static_cast<std::size_t>(c.width)) << c.name << ": '" << text << "'";
                // The number follows the flag byte and "abc", so it starts at offset 4, where the
                // reference reads it.
                records.push_back(std::string(1, c.deletions && random() % 9 == 0 ? '*' : ' ') + "abc" + text + "yz" +
                                  std::string(16, '.'));
            }
            // The record goes on far enough past the number for it to be read in one load.
            OpenTable t({{"A", 'C', 3}, {"V", 'N', c.width, c.decimals}, {"Z", 'C', 18}}, records);
            // The whole table, then a block that starts inside a cache block.
            const std::uint32_t first = trial == 0 ? 0 : 1 + random() % 60;
            const Reference expected =
                referenceOf({records.begin() + first, records.end()}, 4, static_cast<std::size_t>(c.width));
            StatisticResult result;
            ASSERT_EQ(compute(t, StatisticKind::mode, 1, first, c.records - 1, result), StatisticStatus::ok)
                << c.name;
            EXPECT_EQ(result.modeText, expected.modeText) << c.name << " from " << first;
            EXPECT_EQ(result.modeCount, expected.modeCount) << c.name << " from " << first;
            EXPECT_EQ(result.counted, expected.counted) << c.name << " from " << first;
        }
    }
}
