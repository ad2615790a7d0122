// Numbers read from field texts and typed values, the way the C library's atof
// and atoi read decimal text: leading white space skipped, an optional sign,
// then as many characters as still form a number; whatever follows is ignored
// and a text without a number reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A decimal number as whole digits and a power of ten: its value is
// digits / 10^fraction, negated when `negative`.
struct ScaledDecimal {
    std::uint64_t digits = 0;
    std::uint32_t fraction = 0;
    bool negative = false;

    friend bool operator==(const ScaledDecimal&, const ScaledDecimal&) = default;
};

// Length of the longest prefix of text (after nothing: no blanks skipped)
// that is a decimal number without sign: digits, optionally a point and more
// digits, optionally an exponent letter e or E with an optional sign and at
// least one digit. At least one digit must come before or after the point.
// 0 when the text does not begin so.
std::size_t decimalNumberLength(std::string_view text);

// The decimal number at the start of text as atof reads it: blanks, tabs and
// the other white space skipped, an optional + or -, then the longest decimal
// number (decimalNumberLength). Hexadecimal numbers and the words inf and nan
// are not numbers here: they read as 0, as for any other text. A number too
// large for a double reads as an infinity of its sign, one too small as 0.
double decimalValue(std::string_view text);

// The number decimalValue reads from text, as digits and a power of ten, when
// that is how decimalValue computes it: at most 19 digits, their value below
// 2^53, and no exponent letter after them. A text without digits gives 0 (not
// negative). False for any other number: decimalValue then reads it through
// the C library.
bool readScaledDecimal(std::string_view text, ScaledDecimal& number);

// Powers of ten that a double holds exactly.
inline constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double of a number read by readScaledDecimal, rounded as decimalValue
// rounds it: the digits (below 2^53, so exact) divided by the exact power.
inline double scaledDecimalValue(const ScaledDecimal& number) {
    double value = static_cast<double>(number.digits);
    if (number.fraction > 0) value /= exactPowersOfTen[number.fraction];
    return number.negative ? -value : value;
}

// The whole number at the start of text as atoi reads it: white space
// skipped, an optional sign, then decimal digits up to the first other
// character. Values beyond the 32-bit range are held at its ends.
std::int32_t integerValue(std::string_view text);
