#include "table/number_text.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

#include "table/field_value.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The white space of the C locale's isspace.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value of an unsigned decimal number (as decimalNumberLength found it),
// correctly rounded. A value beyond a double's range goes to strtod, which
// gives the infinity or the 0 (or the subnormal) that atof gives.
double unsignedValue(std::string_view number) {
    double value = 0.0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc()) return value;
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

namespace {

// Past the leading blanks and one sign of a number's text; `negative` says
// whether the sign was a minus.
const char* skipBlanksAndSign(const char* at, const char* end, bool& negative) {
    while (at < end && isSpace(*at)) ++at;
    negative = at < end && *at == '-';
    if (at < end && (*at == '+' || *at == '-')) ++at;
    return at;
}

}  // namespace

bool readScaledDecimal(std::string_view text, ScaledDecimal& number) {
    const char* const end = text.data() + text.size();
    bool negative = false;
    const char* at = skipBlanksAndSign(text.data(), end, negative);
    // The usual field value, digits with or without a fraction, in one pass.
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
    if (wholeDigits + fraction == 0) {
        number = ScaledDecimal{};
        return true;
    }
    if (wholeDigits + fraction > 19 || digits >= (std::uint64_t{1} << 53) ||
        (at != end && (*at == 'e' || *at == 'E'))) {
        return false;
    }
    number = {digits, static_cast<std::uint32_t>(fraction), negative};
    return true;
}

double decimalValue(std::string_view text) {
    ScaledDecimal number;
    if (readScaledDecimal(text, number)) return scaledDecimalValue(number);
    // More digits than a 64-bit count holds exactly, or an exponent.
    const char* const end = text.data() + text.size();
    bool negative = false;
    const char* at = skipBlanksAndSign(text.data(), end, negative);
    const std::string_view rest(at, static_cast<std::size_t>(end - at));
    const double value = unsignedValue(rest.substr(0, decimalNumberLength(rest)));
    return negative ? -value : value;
}

std::int32_t integerValue(std::string_view text) {
    const long value = fieldInteger(text);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}
