/*
 * Builds the ready-made dialogs on popups. Each saves the cursor, opens a popup sized from its
 * text, waits for keys inside a KeyWait scope, then closes the popup and puts the cursor back. The
 * Yes/No buttons and the OK box sit at fixed screen rows and columns rather than relative to the
 * popup. keyAsksToStop puts a fixed question through askYesNo.
 */
#include "ui/dialogs.h"

#include <algorithm>
#include <string>

#include "screen/key_codes.h"
#include "screen/text_util.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

// The two-tone beep of questions and messages.
void beep(Screen& screen) {
    tone(screen, 250, 100);
    tone(screen, 600, 100);
}

// One button: a frame from column left to column right on rows kButtonTop to kButtonBottom, with
// its label written at labelColumn on kButtonRow.
struct Button {
    int left;
    int right;
    const char* label;
    int labelColumn;
};

// These columns are fixed on the screen. The narrowest allowed question (w = 28) gives a popup
// spanning columns 24 to 58, which still holds Cancel's right edge at 54.
constexpr Button kButtons[3] = {
    {30, 36, "Yes", 32},
    {38, 43, "No", 40},
    {45, 54, "Cancel", 47},
};
// Rows 18 to 20 lie inside the popup's rows 14 to 21, under the two question lines.
constexpr int kButtonTop = 18;
constexpr int kButtonBottom = 20;
constexpr int kButtonRow = 19;

void drawButton(Screen& screen, int index, bool focused) {
    const Button& button = kButtons[index];
    // Frame style 1 marks the focused button and 0 marks the others.
    drawFrame(screen, kButtonTop, button.left, kButtonBottom, button.right, focused ? 1 : 0);
}

// Keeps the low 8 bits of the key code, which the letter shortcuts below compare with characters.
int letterOf(KeyCode key) { return key & 0xFF; }

// A question's two lines as one, for KeyWait: without the blanks that centre
// them.
std::string questionText(std::string_view line1, std::string_view line2) {
    std::string text = trimmedTitle(line1);
    const std::string second = trimmedTitle(line2);
    // The blank goes in only when both parts are non-empty, so one empty line adds no stray space.
    if (!text.empty() && !second.empty()) text += ' ';
    return text + second;
}

}  // namespace

int askYesNo(Ui& ui, std::string_view line1, std::string_view line2, std::uint8_t attribute) {
    // The lambda below restores this position on every return path, including the early ones.
    const CursorPosition saved = getCursorPosition(ui, 0);
    hideCursor(ui);
    const int w = static_cast<int>(std::max(line1.size(), line2.size()));
    auto leave = [&](int result) {
        setCursorPosition(ui, saved.row, saved.column, 0);
        return result;
    };
    // This check comes before the beep and the popup, so a short question returns 0 silently.
    if (w < 28) return leave(0);

    beep(ui);
    // The width follows the longer line. For w = 30 the popup spans columns 23 to 59.
    PopupHandle window = openPopup(ui, {14, 38 - w / 2, 21, 44 + w / 2}, messageStyle(attribute));
    if (!window) return leave(0);
    putWindowText(ui, *window, line1, attribute, 0, -1);
    putWindowText(ui, *window, line2, attribute, 1, -1);
    // Focus starts on Yes (index 0), so a plain Enter answers Yes.
    int focus = 0;
    for (int i = 0; i < 3; ++i) {
        drawButton(ui, i, i == focus);
        putString(ui, kButtons[i].label, attribute, kButtonRow, kButtons[i].labelColumn);
    }

    const KeyWait wait(ui, questionText(line1, line2));
    // -1 means no answer yet; the loop runs until a key sets 0 or 1.
    int result = -1;
    while (result < 0) {
        // The cursor sits on the focused button's label while waiting for a key.
        setCursorPosition(ui, kButtonRow, kButtons[focus].labelColumn, 0);
        const KeyCode key = readKey(ui);
        int next = focus;
        switch (key) {
            case Key::Esc: result = 0; break;
            // Enter counts as Yes only while Yes is focused; No and Cancel both give 0.
            case Key::Enter: result = focus == 0 ? 1 : 0; break;
            case Key::Tab:
            case Key::Space:
            case Key::Right:
            // Adding 1 modulo 3 moves forward and wraps from Cancel back to Yes.
            case Key::Down: next = (focus + 1) % 3; break;
            case Key::Left:
            // Adding 2 modulo 3 steps back one, so from Yes (0) it wraps to Cancel (2).
            case Key::Up: next = (focus + 2) % 3; break;
            default:
                switch (letterOf(key)) {
                    case 'Y':
                    case 'y': result = 1; break;
                    case 'N':
                    case 'n':
                    case 'C':
                    case 'c': result = 0; break;
                    default: break;
                }
                break;
        }
        // Only the two buttons whose focus changed are redrawn.
        if (next != focus) {
            drawButton(ui, focus, false);
            drawButton(ui, next, true);
            focus = next;
        }
    }
    closePopup(window);
    return leave(result);
}

void showMessage(Ui& ui, std::string_view text, std::uint8_t attribute) {
    const CursorPosition saved = getCursorPosition(ui, 0);
    hideCursor(ui);
    const int n = static_cast<int>(text.size());
    beep(ui);
    // There is no minimum width here. For n = 10 the popup spans columns 33 to 47, and the OK box
    // stays at columns 38 to 43.
    PopupHandle window = openPopup(ui, {16, 38 - n / 2, 21, 42 + n / 2}, messageStyle(attribute));
    if (!window) {
        setCursorPosition(ui, saved.row, saved.column, 0);
        return;
    }
    setPopupTitle(ui, *window, " Message ");
    putWindowText(ui, *window, text, attribute, 0, 1);
    drawFrame(ui, 18, 38, 20, 43, 1);
    putString(ui, "OK", attribute, 19, 40);
    {
        const KeyWait anyKey(ui, "");
        readKey(ui);
    }
    setCursorPosition(ui, saved.row, saved.column, 0);
    closePopup(window);
}

int editForm(Ui& ui, FormFields fields, int top, std::string_view title, const PopupStyle& style,
             std::uint8_t valueAttr) {
    // The spans are copied, but values still refers to the caller's strings, which are edited in
    // place.
    const auto [labels, values] = fields;
    const std::uint8_t textAttr = style.textAttr;
    const int count = static_cast<int>(std::min(labels.size(), values.size()));
    // Returns before the cursor is read or anything is drawn.
    if (count == 0) return 1;
    const CursorPosition saved = getCursorPosition(ui, 0);
    std::size_t longestLabel = 0;
    std::size_t longestValue = 0;
    for (int i = 0; i < count; ++i) {
        longestLabel = std::max(longestLabel, labels[static_cast<std::size_t>(i)].size());
        longestValue = std::max(longestValue, values[static_cast<std::size_t>(i)].size());
    }
    const int labelWidth = static_cast<int>(longestLabel);
    // For labels of 8 and values of 12 characters, half is (8 + 12 + 7) / 2 = 13, so the popup
    // spans columns 27 to 55.
    const int half = (labelWidth + static_cast<int>(longestValue) + 7) / 2;
    PopupHandle window =
        openPopup(ui, {top, 40 - half, top + count + 3, 42 + half}, style);
    if (!window) return 1;

    setPopupTitle(ui, *window, title);
    putWindowText(ui, *window, "Press F10 to return, ESC to abort", textAttr, 0, -1);
    // The label starts at column 2 and its colon at labelWidth + 3; the value starts one blank
    // after the colon.
    const int valueColumn = labelWidth + 5;
    for (int i = 0; i < count; ++i) {
        putWindowText(ui, *window, labels[static_cast<std::size_t>(i)], textAttr, i + 2, 2);
        putWindowText(ui, *window, ":", textAttr, i + 2, labelWidth + 3);
        putWindowText(ui, *window, values[static_cast<std::size_t>(i)], valueAttr, i + 2, valueColumn);
    }

    // The form's fields are edited under its name, not their labels.
    const KeyWait wait(ui, trimmedTitle(title));
    // k is the index of the field being edited, kept within 0 to count - 1.
    int k = 0;
    for (;;) {
        std::string& value = values[static_cast<std::size_t>(k)];
        const LineExit exit = inputLineInWindow(ui, *window, value.data(), valueAttr,
                                                {k + 2, valueColumn, static_cast<int>(value.size())});
        switch (exit) {
            case LineExit::enter:
            // Enter and Down both advance to the next field, wrapping from the last field to the
            // first.
            case LineExit::down: k = (k + 1) % count; break;
            // Adding count - 1 steps back one without going negative, so the first field wraps to
            // the last.
            case LineExit::up: k = (k + count - 1) % count; break;
            case LineExit::f10:
            case LineExit::escape:
                closePopup(window);
                setCursorPosition(ui, saved.row, saved.column, 0);
                // F10 and Esc both close the form; only F10 returns 0.
                return exit == LineExit::f10 ? 0 : 1;
        }
    }
}

bool keyAsksToStop(Ui& ui) {
    // A peek result of 0 means no key is waiting, and nothing is consumed.
    if (peekKey(ui) == 0) return false;
    // The key is taken so that it does not reach the caller's own key handling afterwards.
    readKey(ui);
    return askYesNo(ui, "Any key is pressed", "Do you want to abort the operation?", attr(ui.colors.errorMessage)) ==
           1;
}
