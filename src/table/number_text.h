// Numbers read from field texts and typed values, the way the C library's atof
// and atoi read decimal text: leading white space skipped, an optional sign,
// then as many characters as still form a number; whatever follows is ignored
// and a text without a number reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The whole number at the start of text as atoi reads it: white space
// skipped, an optional sign, then decimal digits up to the first other
// character. Values beyond the 32-bit range are held at its ends.
std::int32_t integerValue(std::string_view text);
