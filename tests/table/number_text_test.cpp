/*
 * Tests decimalValue and integerValue, which read numbers stored as text. Leading blanks are
 * skipped, reading stops at the first character that cannot continue the number, and empty or
 * unreadable text gives 0. decimalValue is checked against fixed cases and against std::strtod;
 * integerValue is checked for clamping past 32 bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "table/number_text.h"

TEST(DecimalValue, ReadsAsAtof) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},
        {"     ", 0},
        {"   12.50", 12.5},
        {"\t-3abc", -3},
        {"+.5", 0.5},
        {"5.", 5},
        {".", 0},
        {"-", 0},
        {"- 5", 0},
        {"1e3", 1000},
        {"1e", 1},
        {"1e+", 1},
        {"2.5E-2x", 0.025},
        {"1.5.5", 1.5},
        {"0x10", 0},  // decimal only
        {"inf", 0},
        {"nan", 0},
        {"0.1", 0.1},
        {"000123.4500", 123.45},
        {"9007199254740993", 9007199254740993.0},  // more than 53 bits: correctly rounded
        {"123456789012345678901234", 123456789012345678901234.0},
        {"0.000000000000000000000000001", 1e-27},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"1e-400", 0},
        {"12 34", 12},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ compares doubles exactly, so every value must match to the last bit.
        EXPECT_EQ(decimalValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(DecimalValue, AgreesWithStrtodOnDecimalText) {
    // Digits, points and exponents in many shapes, against the C library.
    const char* mantissas[] = {"0", "7", "12.5", "0.1", "3.14159", "999999999999999", "123456789.123456789",
                               "4503599627370497", "0.000123", "17976931348623157"};
    const char* exponents[] = {"", "e0", "e5", "e-5", "e22", "e-22", "e23", "e-23", "e300", "e-320"};
    // Ten mantissas times ten exponents make 100 texts, each compared exactly with strtod.
    // Near-limit texts such as "17976931348623157e300" reach infinity in both.
    for (const char* mantissa : mantissas) {
        for (const char* exponent : exponents) {
            const std::string text = std::string(mantissa) + exponent;
            EXPECT_EQ(decimalValue(text), std::strtod(text.c_str(), nullptr)) << text;
        }
    }
}

TEST(IntegerValue, ReadsAsAtoi) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"19900101", 19900101}, {"01/01/90", 1},   {"", 0},
        {"        ", 0},        {"  -12x", -12},   {"+7", 7},
        {"12.9", 12},           {"2147483647", 2147483647},
        {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN}, {"99999999999999999999", INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integerValue(c.text), c.value) << '"' << c.text << '"';
    }
}
