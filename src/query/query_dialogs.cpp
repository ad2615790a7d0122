/*
 * Builds the small dialogs that the search and the filter both use, on top of the popup and
 * line-editor layer. They are a stop question for long walks, a one-line text prompt whose input
 * is limited to the table's code page, and a list to choose from. Each dialog keeps running its
 * input loop until an accepted exit and then hands back only a result value.
 */
#include "query/query_dialogs.h"

#include <cstring>

#include "screen/key_codes.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "screen/unicode.h"
#include "ui/dialogs.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

Interrupt::Question abortQuestion(Ui& ui) {
    // The lambda holds a reference to ui, so the returned question must not outlive it.
    return [&ui] { return keyAsksToStop(ui); };
}

bool askQueryText(Ui& ui, std::string_view title, std::string_view label, const CodePage& codePage,
                  std::string& typed) {
    constexpr int width = 42;
    char buffer[width];
    // The buffer starts as blanks so the editor opens on an empty line; strnlen below reads at
    // most width - 1 of its bytes.
    fillBlanks(buffer, width);
    PopupHandle box = openPopup(ui, {8, 4, 12, 75}, promptStyle(ui.colors));
    if (!box) return false;
    setPopupTitle(ui, *box, title);
    putWindowText(ui, *box, label, attr(ui.colors.promptLine), 1, 3);
    LineExit exit;
    // Only Enter and Esc end the loop; any other exit reopens the editor on the same buffer,
    // keeping what was typed.
    do {
        exit = inputLine(ui, buffer, attr(ui.colors.entryLine), {10, 33, width}, LineText::utf8,
                         [&codePage](char32_t c) { return codePage.encode(c).has_value(); });
    } while (exit != LineExit::enter && exit != LineExit::escape);
    closePopup(box);
    hideCursor(ui);
    // Every character typed is one the code page holds.
    typed = codePage.encode(decodeUtf8(std::string_view(buffer, strnlen(buffer, width - 1)))).value_or("");
    // Trailing blanks are cut, so an all-blank entry becomes empty and counts as nothing typed.
    const std::size_t last = typed.find_last_not_of(' ');
    typed.erase(last == std::string::npos ? 0 : last + 1);
    return exit == LineExit::enter && !typed.empty();
}

int pickFromList(Ui& ui, const Rect& rect, std::string_view title, const std::vector<std::string>& items) {
    PopupHandle list = openPopup(ui, rect, listStyle(ui.colors));
    if (!list) return -1;
    setPopupTitle(ui, *list, title);
    list->utf8Items = true;
    std::vector<const char*> pointers;
    // fillList takes a null-terminated array of C strings, which stay valid because items outlives
    // this call.
    pointers.reserve(items.size() + 1);
    for (const std::string& item : items) pointers.push_back(item.c_str());
    pointers.push_back(nullptr);
    fillList(ui, *list, pointers.data(), 0);
    const KeyWait wait(ui, listWait(title));
    int selection = 0;
    // Any negative result other than Esc loops back into runList with the bar where selection left
    // it.
    for (;;) {
        const int result = runList(ui, *list, selection);
        if (result >= 0) return result;
        if (result == listResult(ListExit::escape)) return -1;
        // Left, Right and F10 choose nothing here.
    }
}
