#include "table/number_text.h"

#include <cstdlib>
#include <string>

#include "table/field_value.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The white space of the C locale's isspace.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Powers of ten that a double holds exactly.
constexpr double exactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of an unsigned decimal number of `length` characters (as
// decimalNumberLength found it). Most field values have few digits and a
// small exponent: their digits make an integer below 2^53 and one division or
// multiplication by an exact power of ten gives the correctly rounded double.
// Everything else goes to strtod.
double unsignedValue(std::string_view number) {
    std::uint64_t digits = 0;
    int significant = 0;
    int scale = 0;  // power of ten to apply to `digits`
    std::size_t at = 0;
    bool tooMany = false;
    auto take = [&](char c, bool fraction) {
        if (significant == 0 && c == '0') {
            if (fraction) --scale;  // leading zeros of a fraction only move the point
            return;
        }
        if (significant < 19) {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++significant;
            if (fraction) --scale;
        } else {
            tooMany = true;
        }
    };
    while (at < number.size() && isDigit(number[at])) {
        take(number[at++], false);
    }
    if (at < number.size() && number[at] == '.') {
        ++at;
        while (at < number.size() && isDigit(number[at])) {
            take(number[at++], true);
        }
    }
    int exponent = 0;
    if (at < number.size()) {  // the exponent: decimalNumberLength took it only with a digit
        ++at;
        bool negative = false;
        if (number[at] == '+' || number[at] == '-') {
            negative = number[at] == '-';
            ++at;
        }
        while (at < number.size()) {
            if (exponent < 100000) exponent = exponent * 10 + (number[at] - '0');
            ++at;
        }
        if (negative) exponent = -exponent;
    }
    if (!tooMany && digits < (std::uint64_t{1} << 53)) {
        if (digits == 0) return 0.0;
        const int power = scale + exponent;
        if (power >= 0 && power <= 22) return static_cast<double>(digits) * exactPowers[power];
        if (power < 0 && power >= -22) return static_cast<double>(digits) / exactPowers[-power];
    }
    const std::string copy(number);
    return std::strtod(copy.c_str(), nullptr);
}

}  // namespace

std::size_t decimalNumberLength(std::string_view text) {
    std::size_t at = 0;
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0) return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            at = exponent;
            while (at < text.size() && isDigit(text[at])) ++at;
        }
    }
    return at;
}

double decimalValue(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end && isSpace(*at)) ++at;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    // The usual field value, digits with or without a fraction, in one pass;
    // anything longer, or with an exponent, is read by unsignedValue.
    const char* const start = at;
    std::uint64_t digits = 0;  // wraps harmlessly when there are more than 19
    while (at < end && isDigit(*at)) digits = digits * 10 + static_cast<std::uint64_t>(*at++ - '0');
    const std::size_t wholeDigits = static_cast<std::size_t>(at - start);
    std::size_t fraction = 0;
    if (at < end && *at == '.') {
        const char* const point = ++at;
        while (at < end && isDigit(*at)) digits = digits * 10 + static_cast<std::uint64_t>(*at++ - '0');
        fraction = static_cast<std::size_t>(at - point);
    }
    if (wholeDigits + fraction == 0) return 0.0;
    double value;
    if (wholeDigits + fraction <= 19 && fraction <= 22 && digits < (std::uint64_t{1} << 53) &&
        (at == end || (*at != 'e' && *at != 'E'))) {
        value = static_cast<double>(digits);
        if (fraction > 0) value /= exactPowers[fraction];
    } else {
        const std::string_view rest(start, static_cast<std::size_t>(end - start));
        value = unsignedValue(rest.substr(0, decimalNumberLength(rest)));
    }
    return negative ? -value : value;
}

std::int32_t integerValue(std::string_view text) {
    const long value = fieldInteger(text);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}
