#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../query/query_test_support.h"
#include "stats/statistics.h"

using querytest::CountingInterrupt;
using querytest::OpenTable;

namespace {

// VALUE N 3 (right-aligned numbers), NAME C 3 (left-aligned text).
const std::vector<tabletest::FieldSpec> fields = {{"VALUE", 'N', 3}, {"NAME", 'C', 3}};

// A live record with the number right-aligned and the text left-aligned.
std::string record(const char* value, const char* name = "", char flag = ' ') {
    char text[64];
    std::snprintf(text, sizeof text, "%c%3s%-3s", flag, value, name);
    return text;
}

std::vector<std::string> eightValues() {
    std::vector<std::string> records;
    for (const char* value : {"2", "4", "4", "4", "5", "5", "7", "9"}) records.push_back(record(value, value));
    return records;
}

StatisticStatus compute(OpenTable& t, StatisticKind kind, int field, std::uint32_t first, std::uint32_t last,
                        StatisticResult& result) {
    Interrupt never;
    return computeStatistic(t.table, t.cache, kind, field, first, last, never, {}, result);
}

std::vector<std::string> shownLines(const StatisticResult& result) {
    std::vector<std::string> lines;
    for (const StatisticLine& line : statisticWindow(result).lines) {
        lines.push_back(std::to_string(line.row) + "," + std::to_string(line.column) + ":" + line.text);
    }
    return lines;
}

}  // namespace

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
        EXPECT_EQ(result.counted, 8u);
    }
    StatisticResult result;
    compute(t, StatisticKind::standardDeviation, 0, 0, 7, result);
    EXPECT_DOUBLE_EQ(result.mean, 5.0);
    EXPECT_DOUBLE_EQ(result.variance, 4.0);
    EXPECT_DOUBLE_EQ(result.standardDeviation, 2.0);
}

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
    for (const auto& c : cases) {
        OpenTable t(fields, c.records);
        StatisticResult result;
        EXPECT_EQ(compute(t, c.kind, c.field, c.first, c.last, result), c.status) << c.name;
        if (c.status == StatisticStatus::ok) {
            EXPECT_EQ(shownLines(result), c.lines) << c.name;
        }
    }
}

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
        ASSERT_EQ(computeStatistic(t.table, t.cache, kind, 0, 3, 1990, no.interrupt, {}, asked), StatisticStatus::ok);
        EXPECT_GE(no.asked, 15) << static_cast<int>(kind);  // about once per block of 112 records
        EXPECT_EQ(shownLines(asked), shownLines(plain)) << static_cast<int>(kind);
        EXPECT_EQ(asked.sum, plain.sum);
        EXPECT_EQ(asked.variance, plain.variance);
        EXPECT_EQ(asked.counted, plain.counted);

        CountingInterrupt yes(true);
        StatisticResult stopped;
        EXPECT_EQ(computeStatistic(t.table, t.cache, kind, 0, 3, 1990, yes.interrupt, {}, stopped),
                  StatisticStatus::stopped);
        EXPECT_EQ(yes.asked, 1);
    }
}

TEST(Statistics, ProgressOfBothWalks) {
    std::vector<std::string> records(300, record("1"));
    OpenTable t(fields, records);
    std::vector<std::string> told;
    Interrupt never;
    StatisticResult result;
    ASSERT_EQ(computeStatistic(t.table, t.cache, StatisticKind::standardDeviation, 0, 10, 259, never,
                               [&](int walk, std::uint32_t done, std::uint32_t total) {
                                   told.push_back(std::to_string(walk) + ":" + std::to_string(done) + "/" +
                                                  std::to_string(total));
                               },
                               result),
              StatisticStatus::ok);
    ASSERT_GE(told.size(), 4u);
    EXPECT_EQ(told.front(), "1:0/250");
    EXPECT_EQ(told.back(), "2:250/250");
    EXPECT_NE(std::find(told.begin(), told.end(), "1:250/250"), told.end());
    EXPECT_NE(std::find(told.begin(), told.end(), "2:0/250"), told.end());
}

// The mode by its definition: every live record is a candidate, counted
// against itself and every later live record of the block; a candidate
// replaces the best only with a greater count.
TEST(Statistics, ModeAgreesWithThePairwiseCount) {
    std::mt19937 random(12345);
    const char* values[] = {"A", "B", "C", "AB", "BA", " A", "", "ZZZ"};
    for (int trial = 0; trial < 300; ++trial) {
        const std::uint32_t count = 1 + random() % 40;
        std::vector<std::string> records;
        for (std::uint32_t i = 0; i < count; ++i) {
            records.push_back(record("", values[random() % (trial % 7 + 2)], random() % 5 == 0 ? '*' : ' '));
        }
        OpenTable t(fields, records);
        const std::uint32_t first = random() % count;
        const std::uint32_t last = first + random() % (count - first);

        std::string bestText;
        std::uint32_t bestCount = 0;
        for (std::uint32_t i = first; i <= last; ++i) {
            ASSERT_EQ(fetchRecord(t.table, t.cache, i + 1), TableStatus::ok);
            if (t.table.record[0] == '*') continue;
            char candidate[8];
            getField(t.table, 2, candidate);
            std::uint32_t occurrences = 1;
            for (std::uint32_t j = i + 1; j <= last; ++j) {
                ASSERT_EQ(fetchRecord(t.table, t.cache, j + 1), TableStatus::ok);
                char other[8];
                getField(t.table, 2, other);
                if (t.table.record[0] != '*' && std::strcmp(candidate, other) == 0) ++occurrences;
            }
            if (occurrences > bestCount) {
                bestCount = occurrences;
                bestText = candidate;
            }
        }

        StatisticResult result;
        const StatisticStatus status = compute(t, StatisticKind::mode, 1, first, last, result);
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
    for (int i = 0; i < 20000; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", i % 997);
        records.push_back(record("", text));
    }
    // 000-059 occur 21 times, the others 20; 500 takes the places of 058 and 059.
    records[19998] = record("", "500");
    records[19999] = record("", "500");
    OpenTable t(fields, records);
    StatisticResult result;
    ASSERT_EQ(compute(t, StatisticKind::mode, 1, 0, 19999, result), StatisticStatus::ok);
    EXPECT_EQ(result.modeText, "500");
    EXPECT_EQ(result.modeCount, 22u);
    ASSERT_EQ(compute(t, StatisticKind::mode, 1, 0, 19998, result), StatisticStatus::ok);
    EXPECT_EQ(result.modeText, "000");  // 21 times, as 001-057 and 500, but first
    EXPECT_EQ(result.modeCount, 21u);
}

TEST(Statistics, BinaryNumbersTotalByValue) {
    // An integer (32-bit little-endian) and a currency field (ten-thousandths).
    const std::vector<tabletest::FieldSpec> binary = {{"COUNT", 'I', 4}, {"PRICE", 'Y', 8}};
    const auto le = [](std::int64_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) text += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
        return text;
    };
    OpenTable t(binary, {" " + le(3, 4) + le(12500, 8), " " + le(-2, 4) + le(-2500, 8), " " + le(10, 4) + le(1, 8)});
    StatisticResult result;
    ASSERT_EQ(compute(t, StatisticKind::sumMean, 0, 0, 2, result), StatisticStatus::ok);
    EXPECT_EQ(result.sum, 11);
    ASSERT_EQ(compute(t, StatisticKind::sumMean, 1, 0, 2, result), StatisticStatus::ok);
    EXPECT_DOUBLE_EQ(result.sum, 1.0001);
    EXPECT_TRUE(t.table.readOnly);  // the form does not write these types
}
