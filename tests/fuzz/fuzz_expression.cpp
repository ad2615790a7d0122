// Any text typed into the calculator: the evaluator answers a value or an
// error code and never reads outside the text, overflows or recurses without
// end; the same text always gives the same answer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "query/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    float first = 0.0f;
    float second = 0.0f;
    const ExpressionResult code = evaluateExpression(text, first);
    if (evaluateExpression(text, second) != code) std::abort();
    if (code == ExpressionResult::ok) {
        if (std::memcmp(&first, &second, sizeof first) != 0 && !(std::isnan(first) && std::isnan(second))) {
            std::abort();
        }
        if (calculatorText(first).empty()) std::abort();
    } else if (expressionErrorCode(code) == ErrorCode{}) {
        std::abort();
    }
    return 0;
}
