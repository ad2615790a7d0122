#include "ui/status_row.h"

#include <algorithm>
#include <string>

#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "screen/unicode.h"
#include "ui/ui.h"

void showKeyHelp(Ui& ui, std::string_view text) { putString(ui, text, attr(ui.colors.footerLine), 24, 0); }

void writeStatusNumber(Ui& ui, int column, std::int64_t number) {
    std::string text = std::to_string(number);
    // At least four columns; the current record number's place ends before
    // the file name, the record count's at the row's end.
    const int end = column < StatusColumn::fileName ? StatusColumn::fileName - 1 : 79;
    const std::size_t width = static_cast<std::size_t>(std::max(end - column + 1, 4));
    text.resize(std::max(text.size(), width), ' ');
    // Never run on into the window area below.
    if (column + text.size() > 80) text.resize(static_cast<std::size_t>(80 - column));
    putString(ui, text, attr(ui.colors.headerLine), 4, column);
}

void writeStatusFileName(Ui& ui, std::string_view name, bool readOnly) {
    constexpr std::u32string_view mark = U" [R/O]";
    constexpr std::size_t place = 38;
    std::u32string shown = decodeUtf8(name);
    if (readOnly) {
        shown.resize(std::min(shown.size(), place - mark.size()));
        shown += mark;
    }
    putString(ui, std::string(39, ' '), attr(ui.colors.headerLine), 4, StatusColumn::fileName);
    putText(ui, std::u32string_view(shown).substr(0, place), attr(ui.colors.headerLine), 4, StatusColumn::fileName);
}
