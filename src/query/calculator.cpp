/*
 * Runs the calculator window. It loops reading an expression line, evaluates it with
 * evaluateExpression, and shows either the value or an error, until Esc.
 */
#include "query/calculator.h"

#include <cstring>
#include <string>
#include <string_view>

#include "browse/session.h"
#include "query/expression.h"
#include "screen/key_codes.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

void runCalculator(Ui& ui) {
    constexpr int width = 42;
    PopupHandle box = openPopup(ui, {12, 4, 18, 75}, promptStyle(ui.colors, 2));
    if (!box) return;
    char buffer[width];
    const std::uint8_t text = attr(ui.colors.promptLine);
    const std::uint8_t entry = attr(ui.colors.entryLine);
    setPopupTitle(ui, *box, " Calculator ");
    putWindowText(ui, *box, "Enter Expression : ", text, 1, 3);
    putWindowText(ui, *box, "The result is    : ", text, 2, 3);
    putWindowText(ui, *box, "Press <ESC> to quit", attr(ui.colors.promptFrame), 4, -1);
    for (;;) {
        // Blanked and redrawn each round, so the previous expression disappears.
        fillBlanks(buffer, width);
        putWindowText(ui, *box, buffer, entry, 1, 22);
        // Screen row 14, column 27 is box row 1, column 22 in a box whose top-left corner is at
        // 12,4, with one more for the frame: 12+1+1 and 4+22+1.
        if (inputLine(ui, buffer, entry, {14, 27, width}) == LineExit::escape) break;
        float value = 0;
        // Only the text up to the first NUL is evaluated.
        const ExpressionResult result = evaluateExpression(std::string_view(buffer, std::strlen(buffer)), value);
        if (result != ExpressionResult::ok) {
            // After an error no value is shown, and the loop asks for a new expression.
            showError(ui, expressionErrorCode(result), ui.colors.errorMessage);
            continue;
        }
        putWindowText(ui, *box, calculatorText(value), text, 2, 22);
        const KeyCode key = readKey(ui);
        // The value stays on screen until any key is pressed and is then blanked. Only Esc leaves
        // the loop.
        putWindowText(ui, *box, std::string(width, ' '), text, 2, 22);
        if (key == Key::Esc) break;
    }
    closePopup(box);
    hideCursor(ui);
}

void calculatorCommand(Session& session) { runCalculator(session); }
