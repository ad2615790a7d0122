#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "table/field_value.h"
#include "table/table_file.h"
#include "table_test_support.h"

using tabletest::TempDir;

namespace {

// NAME C 3, AMOUNT N 12.2, a field whose type byte is 0, WHEN D 8, FLAG of the
// unknown type '?' 1: records of 29 bytes.
const std::vector<tabletest::FieldSpec> mixedFields = {
    {"NAME", 'C', 3}, {"AMOUNT", 'N', 12, 2}, {"ZERO", '\0', 4}, {"WHEN", 'D', 8}, {"FLAG", '?', 1}};
const std::string mixedRecord = " abc" "     1234.50" "wxyz" "20240506" "Q";

// Opens a table of the mixed fields holding mixedRecord.
void openMixed(TableFile& table, const TempDir& dir) {
    tabletest::writeBytes(dir.file("T.DBF"), tabletest::tableBytes(mixedFields, {mixedRecord}));
    table.fileName = dir.file("T.DBF");
    ASSERT_EQ(openTable(table), TableStatus::ok);
    ASSERT_EQ(readRecord(table, 1), TableStatus::ok);
}

bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every text of up to five bytes made of the bytes a number is built from.
std::vector<std::string> everyShortText() {
    const std::string alphabet = " +-.e19";
    std::vector<std::string> texts = {""};
    for (std::size_t from = 0; from < texts.size(); ++from) {
        if (texts[from].size() == 5) continue;
        for (char c : alphabet) texts.push_back(texts[from] + c);
    }
    return texts;
}

// Texts that the C library's decimal conversions read, and the ways they stop.
const char* const numberTexts[] = {
    "", "   ", "12", "  12.5", "12.50   ", "    1250", "   -12.5", "  -1.5", "+3", "-0", "007",
    "1e3", "1E+3", "2.5e-2x", "1e", "1e+", "1e-", "1ex", ".5", "5.", ".", "-", "+", "-.5", "- 5", "--5",
    "+-5", "12,5", "1 2", "1.2.3", "\t7", "\n8", "\v\f\r 9", "abc", "*5", "1e999", "-1e999", "1e-400",
    "0.1", "123456789012345678901234567890", "4.9406564584124654e-324", "1.7976931348623157e308",
    "99999999999999999999", "-99999999999999999999", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "2147483647", "-2147483648", "0e5", "00.00",
    "  +.e5", "1d5", "1..2", "3-4", "\x80" "5",
};

}  // namespace

TEST(FieldValue, FieldName) {
    struct Case {
        const char bytes[11];
        const char* name;
    } cases[] = {
        {"NAME", "NAME"},
        {"ABCDEFGHIJ", "ABCDEFGHIJ"},
        {{'A', 'B', '\0', 'C', 'D'}, "AB"},  // bytes after the NUL are no part of it
        {{'\0', 'X'}, ""},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'}, "ABCDEFGHIJK"},  // no NUL at all
        {"MY FIELD", "MY FIELD"},
    };
    for (const Case& c : cases) {
        FieldDescriptor field;
        std::memcpy(field.name, c.bytes, sizeof c.bytes);
        EXPECT_EQ(fieldName(field), c.name) << c.name;
    }
}

TEST(FieldValue, UpperType) {
    struct Case {
        char type;
        char upper;
    } cases[] = {{'c', 'C'}, {'n', 'N'}, {'N', 'N'}, {'d', 'D'}, {'\0', '\0'}, {'?', '?'}, {'\x82', '\x82'}};
    for (const Case& c : cases) {
        EXPECT_EQ(upperType(c.type), c.upper) << static_cast<int>(c.type);
    }
}

TEST(FieldValue, FieldTextOfEveryType) {
    TempDir dir;
    TableFile table;
    openMixed(table, dir);
    ASSERT_EQ(table.fieldCount, 5);  // the field of type byte 0 ends nothing
    EXPECT_EQ(table.fields[2].type, '\0');
    struct Case {
        int k;
        const char* text;
    } cases[] = {
        {1, "abc"}, {2, "     1234.50"}, {3, "wxyz"}, {4, "20240506"}, {5, "Q"}, {0, ""}, {6, ""}, {-1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fieldText(table, table.record.data(), c.k), c.text) << c.k;
    }
    // Any record of the table's layout, not only its record buffer.
    const std::string other = " xyz" "       -0.25" "    " "        " " ";
    EXPECT_EQ(fieldText(table, other.data(), 2), "       -0.25");
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}

// fieldNumber reads what atof reads, never further than the text.
TEST(FieldValue, FieldNumberAgreesWithAtof) {
    for (const char* text : numberTexts) {
        EXPECT_TRUE(sameDouble(fieldNumber(text), std::atof(text))) << '"' << text << "\" " << fieldNumber(text);
        // The same text followed by more digits outside the view.
        const std::string longer = std::string(text) + "987";
        const std::string_view view(longer.data(), std::strlen(text));
        EXPECT_TRUE(sameDouble(fieldNumber(view), std::atof(text))) << '"' << text << "\" in a longer buffer";
    }
    for (const std::string& text : everyShortText()) {
        ASSERT_TRUE(sameDouble(fieldNumber(text), std::atof(text.c_str()))) << '"' << text << '"';
    }
}

// A table's numbers are decimal: the C library's hexadecimal and its words for
// infinity and NaN read as no number, so no NaN reaches sorting or statistics.
TEST(FieldValue, FieldNumberReadsOnlyDecimals) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"0x10", 0.0}, {"  0X1p3", 0.0}, {"inf", 0.0}, {"-infinity", 0.0}, {"nan", 0.0}, {" NAN(123)", 0.0},
        {"12inf", 12.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fieldNumber(c.text), c.value) << c.text;
        EXPECT_FALSE(std::isnan(fieldNumber(c.text))) << c.text;
    }
}

TEST(FieldValue, FieldIntegerAgreesWithStrtolAndAtoi) {
    const char* const extra[] = {"0x1F", "12.9", "1e3", "\t\n 5", " -0", "+0012", "2147483648", "-2147483649"};
    std::vector<const char*> texts(std::begin(numberTexts), std::end(numberTexts));
    texts.insert(texts.end(), std::begin(extra), std::end(extra));
    for (const char* text : texts) {
        const long expected = std::strtol(text, nullptr, 10);
        EXPECT_EQ(fieldInteger(text), expected) << '"' << text << '"';
        if (expected >= INT_MIN && expected <= INT_MAX) {
            EXPECT_EQ(fieldInteger(text), std::atoi(text)) << '"' << text << '"';
        }
        const std::string longer = std::string(text) + "987";
        EXPECT_EQ(fieldInteger(std::string_view(longer.data(), std::strlen(text))), expected)
            << '"' << text << "\" in a longer buffer";
    }
    for (const std::string& text : everyShortText()) {
        ASSERT_EQ(fieldInteger(text), std::atoi(text.c_str())) << '"' << text << '"';
    }
}

TEST(FieldValue, ColumnWidth) {
    struct Case {
        int length;
        int width;
    } cases[] = {{0, 12}, {1, 12}, {9, 12}, {10, 12}, {11, 13}, {254, 256}, {255, 257}};
    for (const Case& c : cases) {
        FieldDescriptor field;
        field.length = static_cast<std::uint8_t>(c.length);
        EXPECT_EQ(columnWidth(field), c.width) << c.length;
    }
}

// Fields of every type, the type byte 0 among them, each at the start of its
// column: short fields padded to 10, two blanks between columns.
TEST(FieldValue, RecordLine) {
    TempDir dir;
    TableFile table;
    openMixed(table, dir);
    struct Case {
        int first;
        int last;
        bool padLast;
        const char* line;
    } cases[] = {
        {1, 5, true, "abc       " "  " "     1234.50" "  " "wxyz      " "  " "20240506  " "  " "Q         "},
        {1, 5, false, "abc       " "  " "     1234.50" "  " "wxyz      " "  " "20240506  " "  " "Q"},
        {3, 4, true, "wxyz      " "  " "20240506  "},
        {3, 4, false, "wxyz      " "  " "20240506"},
        {2, 2, false, "     1234.50"},
        {0, 99, true, "abc       " "  " "     1234.50" "  " "wxyz      " "  " "20240506  " "  " "Q         "},
        {4, 3, true, ""},
        {6, 9, true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recordLine(table, table.record.data(), c.first, c.last, c.padLast), c.line)
            << c.first << "-" << c.last << " " << c.padLast;
    }
    EXPECT_EQ(recordLine(table, table.record.data()), cases[0].line);

    // Each field starts where the widths of the columns before it say.
    const std::string line = recordLine(table, table.record.data());
    std::size_t column = 0;
    for (int k = 1; k <= table.fieldCount; ++k) {
        const std::string_view text = fieldText(table, table.record.data(), k);
        EXPECT_EQ(line.substr(column, text.size()), text) << k;
        column += static_cast<std::size_t>(columnWidth(table.fields[static_cast<std::size_t>(k - 1)]));
    }
    EXPECT_EQ(line.size(), column - 2);
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}
