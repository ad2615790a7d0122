#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "query/expression.h"

namespace {

struct Case {
    const char* text;
    int code;
    const char* shown;  // calculatorText of the value when code is 0
};

}  // namespace

TEST(EvaluateExpression, Table) {
    const Case cases[] = {
        {"1+2*3", 0, "7.00"},
        {"(1+2)*3", 0, "9.00"},
        {"10-4-3", 0, "3.00"},  // left to right
        {"8/4/2", 0, "1.00"},
        {"2^3", 0, "8.00"},
        {"2^0", 0, "1.00"},
        {"-2^2", 0, "4.00"},   // the sign binds before ^
        {"2^3^2", 0, "8.00"},  // one ^ per power; the second ends the expression
        {"3 4", 0, "3.00"},
        {"2+3)", 0, "5.00"},
        {"4*5=", 0, "20.00"},
        {"(2+3", 2, ""},
        {"(2+3)*(4", 2, ""},
        {"(2 x", 2, ""},
        {"2+", 1, ""},
        {"abc", 1, ""},
        {"2+abc", 1, ""},
        {"2 abc", 0, "2.00"},
        {"()", 1, ""},
        {")", 1, ""},
        {"=", 1, ""},
        {"2^", 1, ""},
        {"2^^3", 1, ""},
        {"", 3, ""},
        {"      ", 3, ""},
        {" \t\r\n\v\f", 3, ""},
        {"#5", 3, ""},
        {".5", 3, ""},  // a number begins with a digit
        {"1+.5", 1, ""},
        {"2 #", 0, "2.00"},
        {"2*-3", 0, "-6.00"},
        {"--2", 1, ""},   // one sign only
        {"2---3", 1, ""},
        {"2--3", 0, "5.00"},  // a binary minus, then the sign of 3
        {"+2", 0, "2.00"},
        {" 1 + 2 ", 0, "3.00"},
        {"((2))", 0, "2.00"},
        {"2/3", 0, "0.67"},
        {"1e5", 0, "100000.00"},
        {"2e3", 0, "2000.00"},
        {"12ab", 0, "12.00"},
        {"1.5.5", 0, "1.50"},
        {"16777217", 0, "16777216.00"},  // single precision
        // % truncates the quotient toward zero
        {"7%3", 0, "1.00"},
        {"-7%3", 0, "-1.00"},
        {"7%-3", 0, "1.00"},
        {"7.5%2", 0, "1.50"},
        {"-6%3", 0, "0.00"},
        {"1e10%3", 0, "1.00"},  // 10000000000 = 3 x 3333333333 + 1
        // real powers
        {"2^-2", 0, "0.25"},
        {"2^0.5", 0, "1.41"},
        {"2^2.5", 0, "5.66"},
        {"4^0.5^2", 0, "2.00"},
        {"(0-8)^0.5", 0, "nan"},
        {"0^-1", 0, "inf"},
        // a sign right after the exponent letter belongs to the number
        {"1e-5*100000", 0, "1.00"},
        {"2e+3", 0, "2000.00"},
        {"1.e-2*100", 0, "1.00"},
        {"1E-1", 0, "0.10"},
        {"1e-x", 1, ""},            // no digit after the sign: 1e, -, x
        {"2e-", 1, ""},
        {"1.5.5e-3", 0, "-1.50"},   // the e is not 1.5's exponent letter: 1.5 - 3
        {"2e3-1", 0, "1999.00"},
        // division by zero, overflow, invalid operations
        {"1/0", 0, "inf"},
        {"-1/0", 0, "-inf"},
        {"0/0", 0, "nan"},
        {"5%0", 0, "nan"},
        {"1e30*1e30", 0, "inf"},
        {"-1e30*1e30", 0, "-inf"},
        {"1e39", 0, "inf"},
        {"1e30*1e30-1e30*1e30", 0, "nan"},
        {"1/(1/0)", 0, "0.00"},
    };
    for (const Case& c : cases) {
        float value = 12345.0f;
        EXPECT_EQ(evaluateExpression(c.text, value), c.code) << '"' << c.text << '"';
        if (c.code == 0) {
            EXPECT_EQ(calculatorText(value), c.shown) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(value, 12345.0f) << '"' << c.text << '"';
        }
    }
}

TEST(EvaluateExpression, DeepParentheses) {
    float value = 0;
    EXPECT_EQ(evaluateExpression(std::string(1000, '(') + "7" + std::string(1000, ')'), value), 0);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(evaluateExpression(std::string(100000, '(') + "7", value), 1);
}

TEST(EvaluateExpression, ErrorCodes) {
    EXPECT_EQ(expressionErrorCode(0), 0);
    EXPECT_EQ(expressionErrorCode(1), 18);
    EXPECT_EQ(expressionErrorCode(2), 19);
    EXPECT_EQ(expressionErrorCode(3), 20);
}

TEST(CalculatorText, EveryNanReadsNan) {
    EXPECT_EQ(calculatorText(std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f)), "nan");
    EXPECT_EQ(calculatorText(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(calculatorText(0.125f), "0.12");  // printf's rounding of the exact value
}
