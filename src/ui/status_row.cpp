/*
 * Keeps the status row (row 4), the hint row (row 23) and the key-help row (row 24) up to date.
 * statusLayout turns a record count into column places, which writeStatusCurrent and
 * writeStatusFileAndTotal then fill, each blanking its whole place so nothing stale remains. The
 * hint-row writers push the screen to the terminal at once, and hintUntilKey records whether a
 * finished command's text is waiting to be blanked at the next key.
 */
#include "ui/status_row.h"

#include <algorithm>
#include <string>

#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "screen/unicode.h"
#include "ui/ui.h"

void showKeyHelp(Ui& ui, std::string_view text) { putString(ui, text, attr(ui.colors.footerLine), 24, 0); }

namespace {

constexpr int statusRow = 4;
// Where "Del" stands, counted from the number's column, while the number has
// at most four digits.
constexpr std::size_t markOffset = 5;
constexpr std::string_view totalLabelText = "Total : ";

std::size_t digitCount(std::int64_t number) { return std::to_string(number).size(); }

}  // namespace

StatusLayout statusLayout(std::int64_t count) {
    // A negative count is measured as 0. Up to seven digits every place keeps its StatusColumn
    // default; with eight digits (12345678), currentEnd is 25, the name starts at 26, total at 72,
    // "Total : " at 64, and the name width is 36.
    const int digits = static_cast<int>(digitCount(std::max<std::int64_t>(count, 0)));
    StatusLayout layout;
    // The number, a blank and "Del".
    layout.currentEnd = StatusColumn::current + std::max(11, digits + 4) - 1;
    layout.fileName = layout.currentEnd + 1;
    layout.total = 80 - std::max(7, digits);
    layout.totalLabel = layout.total - static_cast<int>(totalLabelText.size());
    layout.fileNameWidth = std::max(layout.totalLabel - 2 - layout.fileName, 0);
    return layout;
}

void writeStatusCurrent(Ui& ui, const StatusLayout& layout, std::int64_t number, bool deleted) {
    std::string place(static_cast<std::size_t>(layout.currentEnd - StatusColumn::current + 1), ' ');
    const std::string digits = std::to_string(number);
    // A number wider than its place is cut at the place's end.
    place.replace(0, std::min(digits.size(), place.size()), digits, 0, place.size());
    if (deleted) {
        // For 42 the mark starts at offset 5 (column 19); for 123456 it starts at offset 7, one
        // blank after the digits.
        const std::size_t at = std::max(markOffset, digits.size() + 1);
        constexpr std::string_view mark = "Del";
        for (std::size_t k = 0; k < mark.size() && at + k < place.size(); ++k) place[at + k] = mark[k];
    }
    putString(ui, place, attr(ui.colors.headerLine), statusRow, StatusColumn::current);
}

void writeStatusFileAndTotal(Ui& ui, const StatusLayout& layout, std::string_view name, std::int64_t count,
                             bool readOnly) {
    constexpr std::u32string_view mark = U" [R/O]";
    const auto width = static_cast<std::size_t>(layout.fileNameWidth);
    std::u32string text = decodeUtf8(name);
    if (readOnly) {
        text.resize(std::min(text.size(), width > mark.size() ? width - mark.size() : 0));
        text += mark;
    }
    text.resize(std::min(text.size(), width));
    // Pads the name out to two columns before "Total : " (40 cells with the default layout).
    text.resize(static_cast<std::size_t>(layout.totalLabel - layout.fileName), U' ');
    for (const char c : std::string(totalLabelText) + std::to_string(count)) text += static_cast<char32_t>(c);
    // Blanks to the row's end, and never on into the window area below.
    text.resize(static_cast<std::size_t>(80 - layout.fileName), U' ');
    putText(ui, text, attr(ui.colors.headerLine), statusRow, layout.fileName);
}

void blankHintRow(Ui& ui, int width) {
    putString(ui, std::string(static_cast<std::size_t>(width), ' '), attr(ui.colors.helpLine), hintRow, 0);
}

void showHintText(Ui& ui, std::string_view text) {
    putString(ui, text, attr(ui.colors.helpLine), hintRow, (80 - static_cast<int>(text.size())) / 2);
    ui.console.present(ui.video());
}

void showHintUntilKey(Ui& ui, std::string_view text) {
    blankHintRow(ui);
    // Cut to 78 so the centring column stays at 1 or more.
    showHintText(ui, text.substr(0, std::min<std::size_t>(text.size(), 78)));
    ui.hintUntilKey = true;
}

void endHintUntilKey(Ui& ui) {
    if (!ui.hintUntilKey) return;
    ui.hintUntilKey = false;
    blankHintRow(ui);
}

RecordCounter::RecordCounter(Ui& ui) : ui_(ui), last_(std::chrono::steady_clock::now()) {}

void RecordCounter::show(std::uint64_t records, std::string_view done) {
    const auto now = std::chrono::steady_clock::now();
    // last_ starts at construction, so calls in the first 100 ms show nothing.
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    // Right-aligned to column 77, the last one the progress texts clear, and
    // wide enough for a count of a billion records.
    std::string text = std::to_string(records) + " records " + std::string(done);
    constexpr std::size_t width = 24;
    // "412000 records read" (19 characters) gets five leading blanks and so starts at column 54.
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    putString(ui_, text, attr(ui_.colors.helpLine), hintRow, 78 - static_cast<int>(text.size()));
    ui_.console.present(ui_.video());
}
