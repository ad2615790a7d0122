#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "query/expression.h"

namespace {

struct Case {
    const char* text;
    ExpressionResult code;
    const char* shown;  // calculatorText of the value when code is 0
};

}  // namespace

TEST(EvaluateExpression, Table) {
    using enum ExpressionResult;
    const Case cases[] = {
        {"1+2*3", ok, "7.00"},
        {"(1+2)*3", ok, "9.00"},
        {"10-4-3", ok, "3.00"},  // left to right
        {"8/4/2", ok, "1.00"},
        {"2^3", ok, "8.00"},
        {"2^0", ok, "1.00"},
        {"-2^2", ok, "4.00"},   // the sign binds before ^
        {"2^3^2", ok, "8.00"},  // one ^ per power; the second ends the expression
        {"3 4", ok, "3.00"},
        {"2+3)", ok, "5.00"},
        {"4*5=", ok, "20.00"},
        {"(2+3", unbalanced, ""},
        {"(2+3)*(4", unbalanced, ""},
        {"(2 x", unbalanced, ""},
        {"2+", syntaxError, ""},
        {"abc", syntaxError, ""},
        {"2+abc", syntaxError, ""},
        {"2 abc", ok, "2.00"},
        {"()", syntaxError, ""},
        {")", syntaxError, ""},
        {"=", syntaxError, ""},
        {"2^", syntaxError, ""},
        {"2^^3", syntaxError, ""},
        {"", noExpression, ""},
        {"      ", noExpression, ""},
        {" \t\r\n\v\f", noExpression, ""},
        {"#5", noExpression, ""},
        {".5", noExpression, ""},  // a number begins with a digit
        {"1+.5", syntaxError, ""},
        {"2 #", ok, "2.00"},
        {"2*-3", ok, "-6.00"},
        {"--2", syntaxError, ""},   // one sign only
        {"2---3", syntaxError, ""},
        {"2--3", ok, "5.00"},  // a binary minus, then the sign of 3
        {"+2", ok, "2.00"},
        {" 1 + 2 ", ok, "3.00"},
        {"((2))", ok, "2.00"},
        {"2/3", ok, "0.67"},
        {"1e5", ok, "100000.00"},
        {"2e3", ok, "2000.00"},
        {"12ab", ok, "12.00"},
        {"1.5.5", ok, "1.50"},
        {"16777217", ok, "16777216.00"},  // single precision
        // % truncates the quotient toward zero
        {"7%3", ok, "1.00"},
        {"-7%3", ok, "-1.00"},
        {"7%-3", ok, "1.00"},
        {"7.5%2", ok, "1.50"},
        {"-6%3", ok, "0.00"},
        {"1e10%3", ok, "1.00"},  // 10000000000 = 3 x 3333333333 + 1
        // real powers
        {"2^-2", ok, "0.25"},
        {"2^0.5", ok, "1.41"},
        {"2^2.5", ok, "5.66"},
        {"4^0.5^2", ok, "2.00"},
        {"(0-8)^0.5", ok, "nan"},
        {"0^-1", ok, "inf"},
        // a sign right after the exponent letter belongs to the number
        {"1e-5*100000", ok, "1.00"},
        {"2e+3", ok, "2000.00"},
        {"1.e-2*100", ok, "1.00"},
        {"1E-1", ok, "0.10"},
        {"1e-x", syntaxError, ""},            // no digit after the sign: 1e, -, x
        {"2e-", syntaxError, ""},
        {"1.5.5e-3", ok, "-1.50"},   // the e is not 1.5's exponent letter: 1.5 - 3
        {"2e3-1", ok, "1999.00"},
        // division by zero, overflow, invalid operations
        {"1/0", ok, "inf"},
        {"-1/0", ok, "-inf"},
        {"0/0", ok, "nan"},
        {"5%0", ok, "nan"},
        {"1e30*1e30", ok, "inf"},
        {"-1e30*1e30", ok, "-inf"},
        {"1e39", ok, "inf"},
        {"1e30*1e30-1e30*1e30", ok, "nan"},
        {"1/(1/0)", ok, "0.00"},
    };
    for (const Case& c : cases) {
        float value = 12345.0f;
        EXPECT_EQ(evaluateExpression(c.text, value), c.code) << '"' << c.text << '"';
        if (c.code == ExpressionResult::ok) {
            EXPECT_EQ(calculatorText(value), c.shown) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(value, 12345.0f) << '"' << c.text << '"';
        }
    }
}

TEST(EvaluateExpression, DeepParentheses) {
    float value = 0;
    EXPECT_EQ(evaluateExpression(std::string(1000, '(') + "7" + std::string(1000, ')'), value), ExpressionResult::ok);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(evaluateExpression(std::string(100000, '(') + "7", value), ExpressionResult::syntaxError);
}

TEST(EvaluateExpression, ErrorCodes) {
    EXPECT_EQ(expressionErrorCode(ExpressionResult::ok), ErrorCode{});
    EXPECT_EQ(expressionErrorCode(ExpressionResult::syntaxError), Error::expressionSyntax);
    EXPECT_EQ(expressionErrorCode(ExpressionResult::unbalanced), Error::unbalancedParentheses);
    EXPECT_EQ(expressionErrorCode(ExpressionResult::noExpression), Error::noExpression);
}

TEST(CalculatorText, EveryNanReadsNan) {
    EXPECT_EQ(calculatorText(std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f)), "nan");
    EXPECT_EQ(calculatorText(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(calculatorText(0.125f), "0.12");  // printf's rounding of the exact value
}
