#include "query/calculator.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/screen_checks.h"
#include "../support/session_on.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using screentest::textAt;
using Calculator = testsession::SessionOn<Ui, screentest::WatchingConsole>;

// The value shown for an expression typed and evaluated with Enter, read at
// the key wait that follows.
TEST(CalculatorDialog, ShowsValuesWithTwoDecimals) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"2/3", "0.67"},         {"1e5", "100000.00"}, {"1e-5*100000", "1.00"}, {"-7%3", "-1.00"},
        {"2^0.5", "1.41"},       {"2^-2", "0.25"},     {"1/0", "inf"},          {"0/0", "nan"},
        {"4*5=6", "20.00"},      {"2^3^2", "8.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Calculator on(std::string(c.typed) + "<Enter><Esc>");
        runCalculator(on.part);
        const TextScreen& result = on.console.seen.back();
        EXPECT_EQ(textAt(result, 15, 27, 12), (std::string(c.shown) + std::string(12, ' ')).substr(0, 12));
        EXPECT_EQ(on.console.keysLeft(), 0u);
    }
}

// A faulty expression shows its message and another is asked for in an empty
// entry; Esc at a shown value leaves, and the screen is as it was.
TEST(CalculatorDialog, ErrorsThenAnotherExpression) {
    struct Case {
        const char* typed;
        ErrorCode error;
    };
    const Case cases[] = {{"(2+3", Error::unbalancedParentheses}, {"2+", Error::expressionSyntax},
                          {"", Error::noExpression}, {"#5", Error::noExpression}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Calculator on(std::string(c.typed) + "<Enter> 3*3<Enter><Esc>");
        const std::string before = on.console.dump();
        runCalculator(on.part);
        const auto& seen = on.console.seen;
        const std::size_t errorAt = std::string(c.typed).size() + 1;  // the key after Enter
        ASSERT_GT(seen.size(), errorAt);
        EXPECT_TRUE(screentest::Snapshot{seen[errorAt]}.contains(errorMessageText(c.error)));
        // The next expression is typed into a blank entry.
        EXPECT_EQ(textAt(seen[errorAt + 1], 14, 27, 41), std::string(41, ' '));
        const TextScreen& last = seen.back();
        EXPECT_EQ(textAt(last, 12, 34, 12), " Calculator ");
        EXPECT_EQ(textAt(last, 14, 8, 19), "Enter Expression : ");
        EXPECT_EQ(textAt(last, 14, 27, 4), "3*3 ");
        EXPECT_EQ(textAt(last, 15, 8, 19), "The result is    : ");
        EXPECT_EQ(textAt(last, 15, 27, 5), "9.00 ");
        EXPECT_EQ(textAt(last, 17, 30, 19), "Press <ESC> to quit");
        EXPECT_EQ(on.console.keysLeft(), 0u);
        EXPECT_EQ(on.console.dump(), before);
    }
}

}  // namespace
