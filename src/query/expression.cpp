/*
 * A recursive-descent evaluator over a string_view. next() keeps exactly one token of lookahead,
 * and expression, term, power, signedFactor and primary each consume their own grammar level,
 * leaving the next unread token in token_ and kind_. Every arithmetic step is computed in double
 * and narrowed with toSingle. A failure stores its kind in error_ and returns false up the chain,
 * so evaluate can report it without touching the caller's result.
 */
#include "query/expression.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "table/number_text.h"

namespace {

bool isDelimiter(char c) {
    switch (c) {
    // '=' becomes a token that no grammar rule accepts, so it ends the expression.
    case '+': case '-': case '*': case '/': case '%': case '^': case '=': case '(': case ')': return true;
    default: return false;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Skipped before a token.
bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Ends a name or a number (line feeds and the like do not).
bool isTerminator(char c) { return c == ' ' || c == '\t' || c == '\r' || isDelimiter(c); }

// Whether a number's text so far is digits, maybe a point and digits, and
// then an exponent letter: a sign after it is the exponent's.
bool endsInExponentLetter(std::string_view number) {
    // Needs at least one character before the letter. "1.5e" passes; "1.5.5e" fails because the
    // longest decimal number in "1.5.5" is only three characters.
    if (number.size() < 2 || (number.back() != 'e' && number.back() != 'E')) return false;
    const std::string_view mantissa = number.substr(0, number.size() - 1);
    return decimalNumberLength(mantissa) == mantissa.size() &&
           mantissa.find_first_not_of("0123456789.") == std::string_view::npos;
}

// 2^128 - 2^103: from here on a double rounds to infinity as a float.
const double singleOverflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);

// A double rounded to single precision, beyond its range to an infinity.
float toSingle(double value) {
    // A NaN passes through as a quiet NaN. The cast at the end is reached only by values that
    // round to a finite float.
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(value) >= singleOverflow) {
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

double quotient(double a, double b) {
    if (b == 0) {
        // 0/0 and NaN/0 give NaN. Otherwise the sign of the infinity comes from the two sign bits:
        // -3/+0 and 3/-0 both give -inf.
        if (a == 0 || std::isnan(a)) return std::numeric_limits<double>::quiet_NaN();
        return std::signbit(a) != std::signbit(b) ? -std::numeric_limits<double>::infinity()
                                                  : std::numeric_limits<double>::infinity();
    }
    return a / b;
}

enum class TokenKind { none, delimiter, name, number };

class Evaluator {
public:
    // Reading the first token at construction lets evaluate detect empty input before parsing.
    explicit Evaluator(std::string_view text) : text_(text) { next(); }

    ExpressionResult evaluate(float& result) {
        // kind_ is none when the text is empty, blank, or starts with a character that is neither
        // a delimiter, a letter nor a digit, such as ".5".
        if (kind_ == TokenKind::none) return ExpressionResult::noExpression;
        float value = 0;
        if (!expression(value)) return error_;
        result = value;
        return ExpressionResult::ok;
    }

private:
    void next() {
        while (at_ < text_.size() && isWhiteSpace(text_[at_])) ++at_;
        token_ = {};
        kind_ = TokenKind::none;
        if (at_ == text_.size()) return;
        const char c = text_[at_];
        if (isDelimiter(c)) {
            kind_ = TokenKind::delimiter;
            token_ = text_.substr(at_++, 1);
            return;
        }
        if (!isLetter(c) && !isDigit(c)) return;  // starts no token: the expression ends here
        kind_ = isLetter(c) ? TokenKind::name : TokenKind::number;
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const char d = text_[at_];
            // In "1e-5", at the '-' the text so far is "1e" and a digit follows, so the sign stays
            // inside the number. In "1e-x" or "2-3" the '-' ends the number instead.
            const bool exponentSign = kind_ == TokenKind::number && (d == '+' || d == '-') &&
                                      at_ + 1 < text_.size() && isDigit(text_[at_ + 1]) &&
                                      endsInExponentLetter(text_.substr(start, at_ - start));
            if (isTerminator(d) && !exponentSign) break;
            ++at_;
        }
        token_ = text_.substr(start, at_ - start);
    }

    // token_[0] is read only for delimiter tokens, and these always have one character.
    bool isOperator(char op) const { return kind_ == TokenKind::delimiter && token_[0] == op; }

    bool fail(ExpressionResult error) {
        error_ = error;
        return false;
    }

    bool expression(float& value) {
        if (!term(value)) return false;
        while (isOperator('+') || isOperator('-')) {
            const char op = token_[0];
            next();
            float right = 0;
            if (!term(right)) return false;
            // The operands are widened, combined and rounded once: 16777216 + 1 is 16777217 in
            // double, which rounds back to 16777216 as a float.
            value = toSingle(op == '+' ? static_cast<double>(value) + right : static_cast<double>(value) - right);
        }
        return true;
    }

    bool term(float& value) {
        if (!power(value)) return false;
        while (isOperator('*') || isOperator('/') || isOperator('%')) {
            const char op = token_[0];
            next();
            float right = 0;
            if (!power(right)) return false;
            const double a = value;
            const double b = right;
            double result;
            if (op == '*') {
                result = a * b;
            } else if (op == '/') {
                result = quotient(a, b);
            } else {
                // a - q * b with q = a / b truncated toward zero, computed exactly;
                // an exact 0 is +0 as the subtraction would give it.
                result = std::fmod(a, b) + 0.0;
            }
            value = toSingle(result);
        }
        return true;
    }

    bool power(float& value) {
        if (!signedFactor(value)) return false;
        // An if, not a loop: a second ^ is left unread and so ends the expression.
        if (isOperator('^')) {
            next();
            float exponent = 0;
            // The exponent is a signed factor, so 2^-2 parses; an exponent that is a sum needs
            // parentheses.
            if (!signedFactor(exponent)) return false;
            value = toSingle(std::pow(static_cast<double>(value), static_cast<double>(exponent)));
        }
        return true;
    }

    bool signedFactor(float& value) {
        bool negative = false;
        // Only one sign is taken. In "--2" the second '-' reaches primary as a stray operator and
        // is a syntax error.
        if (isOperator('+') || isOperator('-')) {
            negative = token_[0] == '-';
            next();
        }
        if (!primary(value)) return false;
        if (negative) value = -value;
        return true;
    }

    bool primary(float& value) {
        if (isOperator('(')) {
            // The calculator's line holds 41 characters; a longer text from
            // elsewhere must not run the stack out.
            if (++depth_ > maxDepth) return fail(ExpressionResult::syntaxError);
            next();
            if (!expression(value)) return false;
            --depth_;
            // "(2+3" reaches the end of the text here and gives unbalanced.
            if (!isOperator(')')) return fail(ExpressionResult::unbalanced);
            next();
            return true;
        }
        if (kind_ == TokenKind::number) {
            // The value of the longest decimal number at the token's start, rounded to single
            // precision.
            value = toSingle(decimalValue(token_));
            next();
            return true;
        }
        return fail(ExpressionResult::syntaxError);  // a name, a stray operator or nothing
    }

    static constexpr int maxDepth = 1000;

    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
    TokenKind kind_ = TokenKind::none;
    std::string_view token_;
    ExpressionResult error_ = ExpressionResult::ok;
};

}  // namespace

// A fresh Evaluator for each call, so no state carries over between evaluations.
ExpressionResult evaluateExpression(std::string_view text, float& result) { return Evaluator(text).evaluate(result); }

ErrorCode expressionErrorCode(ExpressionResult result) {
    switch (result) {
    case ExpressionResult::syntaxError: return Error::expressionSyntax;
    case ExpressionResult::unbalanced: return Error::unbalancedParentheses;
    case ExpressionResult::noExpression: return Error::noExpression;
    case ExpressionResult::ok: break;
    }
    return ErrorCode{};
}

std::string calculatorText(float value) {
    // NaN is tested first, so a NaN with its sign bit set also shows "nan".
    if (std::isnan(value)) return "nan";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}
