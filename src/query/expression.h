// The calculator's arithmetic: single-precision expressions with + - * / % ^,
// one optional sign before each operand, and parentheses.
//
// expression := term { (+ | -) term }          left to right
// term       := power { (* | / | %) power }    left to right
// power      := signed [ ^ signed ]            one ^ only: 2^3^2 is 8
// signed     := [ + | - ] primary              the sign binds first: -2^2 is 4
// primary    := ( expression ) | number
//
// Evaluation stops at the first token that cannot continue the expression and
// ignores the rest: "3 4" is 3, "2+3)" is 5, "4*5=" is 20.
#pragma once

#include <string>
#include <string_view>

#include "table/error_code.h"

enum class ExpressionResult {
    ok = 0,
    syntaxError = 1,    // ErrorCode 18
    unbalanced = 2,     // ErrorCode 19: a "(" without its ")"
    noExpression = 3,   // ErrorCode 20: empty, blank, or no token at the start
};

// Evaluates text. Returns 0 with the value in result; 1, 2 or 3 (result
// unchanged) otherwise. Every operation is computed in double precision and
// rounded to single precision. x / 0 is inf or -inf by the sign of x, 0 / 0
// and other invalid operations are nan, and results beyond the single
// precision range are inf or -inf: they are values, never failures.
// % is the remainder of the quotient truncated toward zero (7 % 3 = 1,
// -7 % 3 = -1); ^ is the real power (2^-2 = 0.25, 2^0.5 = 1.414...).
// A number begins with a digit (.5 is not a number) and runs to the next
// blank, tab, carriage return, operator or parenthesis; its value is the
// longest decimal number at its start (12ab is 12, 1.5.5 is 1.5), with a sign
// directly after the exponent letter taken as the exponent's when a digit
// follows it (1e-5 is 0.00001, 2e+3 is 2000). Parentheses nested more than
// 1000 deep are a syntax error.
[[nodiscard]] ExpressionResult evaluateExpression(std::string_view text, float& result);

// The ErrorCode the calculator shows for a failed result; ErrorCode 0 for ok.
[[nodiscard]] ErrorCode expressionErrorCode(ExpressionResult result);

// A value as the calculator shows it: printf's "%.2f" ("0.67", "100000.00",
// "inf", "-inf"); every NaN is shown as "nan", whatever its sign bit.
std::string calculatorText(float value);
