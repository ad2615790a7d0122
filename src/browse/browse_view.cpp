#include "browse/browse_view.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "screen/color_scheme.h"
#include "app/messages.h"
#include "app/title_screen.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "screen/text_util.h"
#include "table/record_cache.h"
#include "ui/popup_window.h"
#include "ui/stacked_window.h"

namespace {

constexpr int statusRow = 4;
constexpr int numberColumn = 14;
// The current record number and the deletion mark share columns 14-24; the
// file name begins at 25.
constexpr int numberPlaceWidth = 11;
// Where "Del" stands, counted from the number's column, while the number has
// at most five digits.
constexpr std::size_t markOffset = 5;

// Whether the mark beside the current record number says "Del"; showStatus
// writes the number again and keeps the mark.
bool deletedMarkOn = false;

std::uint8_t headerAttr() { return attr(colorScheme.headerLine); }

std::int64_t recordTotal() { return currentTableWindow().table.header.recordCount; }
std::int64_t lastRecordIndex() { return recordTotal() - 1; }

// Columns 14-24 of the status row: the number, left-aligned, and the mark.
// A number of six digits or more moves the mark right, one blank after it;
// the mark is cut at column 24 rather than run into the file name.
void writeNumberPlace(std::int64_t number, bool deleted) {
    std::string place(numberPlaceWidth, ' ');
    const std::string digits = std::to_string(number);
    place.replace(0, std::min(digits.size(), place.size()), digits, 0, place.size());
    if (deleted) {
        std::size_t at = digits.size() <= markOffset ? markOffset : std::min<std::size_t>(digits.size() + 1, 8);
        at = std::max(at, digits.size());
        constexpr std::string_view mark = "Del";
        for (std::size_t k = 0; k < mark.size() && at + k < place.size(); ++k) place[at + k] = mark[k];
    }
    putString(place, headerAttr(), statusRow, numberColumn);
}

// The colour of record i's row.
std::uint8_t rowAttribute(std::int64_t i) {
    const TableWindow& window = currentTableWindow();
    if (i == currentRecordIndex()) return attr(colorScheme.currentLine);
    if (window.blockValid == 1 && window.blockShown == 1 && window.blockBegin <= i && i <= window.blockEnd) {
        return attr(colorScheme.markedBlock);
    }
    return attr(colorScheme.normalText);
}

// Reads record index i into the record buffer through the window's cache;
// false (the error shown) when it cannot be read.
bool fetchIndex(std::int64_t i) {
    TableWindow& window = currentTableWindow();
    const int status = fetchRecord(window.table, working.cache, static_cast<std::uint32_t>(i + 1));
    if (status == TableStatus::ok) return true;
    showError(tableErrorCode(status, false), colorScheme.errorMessage);
    return false;
}

// The records of from..to that are on the window and in the table.
struct RowRange {
    std::int64_t first;
    std::int64_t last;
};
RowRange visibleRange(std::int64_t from, std::int64_t to) {
    const std::int64_t first = std::max<std::int64_t>({from, working.topRecord, 0});
    const std::int64_t last =
        std::min<std::int64_t>({to, lastRecordIndex(), static_cast<std::int64_t>(working.topRecord) + working.bottomRow});
    return {first, last};
}

// Writes record i (in the record buffer) into its row.
void writeRow(std::int64_t i) {
    TableWindow& window = currentTableWindow();
    const std::uint8_t attribute = rowAttribute(i);
    if (i == currentRecordIndex()) showDeletedMark(window.table.record[0] == '*');
    const std::string line = formatRecordLine();
    const int row = static_cast<int>(i - working.topRecord);
    for (int column = 0; column < working.shownWidth; ++column) {
        const auto character =
            static_cast<std::uint8_t>(column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : ' ');
        putCell(window.window, character, attribute, row, column);
    }
}

// Sets the attribute of the first shownWidth cells of a window row.
void paintRow(int row, std::uint8_t attribute) {
    PopupWindow* window = currentTableWindow().window;
    for (int column = 0; column < working.shownWidth; ++column) {
        const std::uint16_t cell = getCell(window, row, column);
        putCell(window, static_cast<std::uint8_t>(cell & 0xFF), attribute, row, column);
    }
}

// Moves the view one page up: by the window's record rows minus one, so that
// the old top record stays on the window, and never above the first record.
// True when it stopped at the first record.
bool pageViewUp() {
    working.topRecord -= working.bottomRow;
    working.bottomRecord -= working.bottomRow;
    if (working.topRecord < 0) {
        working.topRecord = 0;
        working.bottomRecord = working.bottomRow;
        return true;  // clamped
    }
    return false;
}

// One page down, the last page ending on the last record; true when it
// stopped there.
bool pageViewDown() {
    working.topRecord += working.bottomRow;
    working.bottomRecord += working.bottomRow;
    const std::int64_t last = lastRecordIndex();
    if (working.bottomRecord > last) {
        working.bottomRecord = static_cast<std::int32_t>(last);
        working.topRecord = static_cast<std::int32_t>(last - working.bottomRow);
        return true;
    }
    return false;
}

// Draws the page row by row. Before each row, while a further page can be
// skipped to, a waiting key is taken: the same page key (exactly) moves on by
// one more page and starts the drawing again, so that a held key does not
// draw every page in full; any other key is dropped. Returns as drawRows.
int drawPage(bool down) {
    const KeyCode pageKey = down ? Key::PgDn : Key::PgUp;
    for (;;) {
        bool restart = false;
        const RowRange range = visibleRange(working.topRecord, working.bottomRecord);
        for (std::int64_t i = range.first; i <= range.last; ++i) {
            const bool canSkip = down ? working.bottomRecord != lastRecordIndex() : working.topRecord != 0;
            if (canSkip && peekKey() != 0) {
                if (readKey() == pageKey) {
                    const bool clamped = down ? pageViewDown() : pageViewUp();
                    if (clamped) working.cursorRow = down ? working.bottomRow : 0;
                    deletedMarkOn = false;
                    writeNumberPlace(static_cast<std::int64_t>(currentRecordIndex()) + 1, false);
                    console().present(videoMemory());
                    restart = true;
                    break;
                }
            }
            if (!fetchIndex(i)) return 1;
            writeRow(i);
        }
        if (!restart) return 0;
    }
}

}  // namespace

std::string formatRecordLine(const TableFile& table, int firstField, int lastField) {
    std::string line;
    std::string text;
    for (int k = firstField; k <= lastField; ++k) {
        if (getField(table, k, text) == 0) break;
        if (k > firstField) line += "  ";
        line += text;
        if (text.size() < 10) line.append(10 - text.size(), ' ');
    }
    return line;
}

std::string formatRecordLine() {
    const TableWindow& window = currentTableWindow();
    return formatRecordLine(window.table, window.firstField, window.lastField);
}

int drawRows(std::int32_t from, std::int32_t to) {
    const RowRange range = visibleRange(from, to);
    for (std::int64_t i = range.first; i <= range.last; ++i) {
        if (!fetchIndex(i)) return 1;
        writeRow(i);
    }
    return 0;
}

int recolourRows(std::int32_t from, std::int32_t to) {
    const RowRange range = visibleRange(from, to);
    for (std::int64_t i = range.first; i <= range.last; ++i) {
        if (!fetchIndex(i)) return 1;
        if (i == currentRecordIndex()) showDeletedMark(currentTableWindow().table.record[0] == '*');
        paintRow(static_cast<int>(i - working.topRecord), rowAttribute(i));
    }
    return 0;
}

void showDeletedMark(bool deleted) {
    deletedMarkOn = deleted;
    writeNumberPlace(static_cast<std::int64_t>(currentRecordIndex()) + 1, deleted);
}

void showStatus() {
    writeNumberPlace(static_cast<std::int64_t>(currentRecordIndex()) + 1, deletedMarkOn);
    writeStatusNumber(StatusColumn::total, recordTotal());
    updatePositionMarker();
}

void showFileName() { writeStatusFileName(currentTableWindow().table.fileName); }

void updatePositionMarker() {
    PopupWindow* window = currentTableWindow().window;
    if (window == nullptr || !window->hasScrollBar || window->height <= 4) return;
    // The thumb's place computed here in 64 bits, so that millions of records
    // cannot overflow the scroll bar's own arithmetic: t = p * (h - 5) / last + 1.
    const std::int64_t span = window->height - 5;
    const std::int64_t last = lastRecordIndex();
    if (last <= 0 || span <= 0) {
        updateScrollBar(*window, 0, 0);
        return;
    }
    const std::int64_t position = std::clamp<std::int64_t>(currentRecordIndex(), 0, last);
    updateScrollBar(*window, static_cast<int>(position * span / last), static_cast<int>(span));
}

void centreOnRecord(std::int32_t n) {
    const std::int64_t last = lastRecordIndex();
    if (last < working.bottomRow) {
        working.topRecord = 0;
        working.bottomRecord = working.bottomRow;
    } else {
        working.topRecord = std::max(n - working.bottomRow / 2, 0);
        working.bottomRecord = working.topRecord + working.bottomRow;
        if (working.bottomRecord > last) {
            working.bottomRecord = static_cast<std::int32_t>(last);
            working.topRecord = static_cast<std::int32_t>(last - working.bottomRow);
        }
    }
    working.cursorRow = n - working.topRecord;
    drawRows(working.topRecord, working.bottomRecord);
}

void cursorUp() {
    if (working.cursorRow > 0) {
        --working.cursorRow;
        const std::int32_t current = currentRecordIndex();
        recolourRows(current, current + 1);
    } else if (working.topRecord > 0) {
        --working.topRecord;
        --working.bottomRecord;
        paintRow(0, attr(colorScheme.normalText));
        scrollWindow(currentTableWindow().window, -1);
        drawRows(working.topRecord, working.topRecord);
        recolourRows(working.topRecord + 1, working.topRecord + 1);
    }
}

void cursorDown() {
    const std::int64_t last = lastRecordIndex();
    if (working.cursorRow < working.bottomRow && currentRecordIndex() < last) {
        ++working.cursorRow;
        const std::int32_t current = currentRecordIndex();
        recolourRows(current - 1, current);
    } else if (working.bottomRecord >= last) {
        // The last record is on the window already.
    } else {
        ++working.topRecord;
        ++working.bottomRecord;
        scrollWindow(currentTableWindow().window, 1);
        recolourRows(working.bottomRecord - 1, working.bottomRecord - 1);
        drawRows(working.bottomRecord, working.bottomRecord);
    }
}

namespace {

// After firstField or scrollColumn changed: fits the fields again, shows the
// titles from scrollColumn and draws every row on a blank interior.
void redrawColumns() {
    TableWindow& window = currentTableWindow();
    const FieldFit fit = fitVisibleFields(window.table, window.firstField, window.textWidth);
    window.lastField = fit.lastField;
    working.shownWidth = fit.shownWidth;
    const std::size_t from = std::min(static_cast<std::size_t>(std::max(working.scrollColumn, 0)),
                                      window.columnTitles.size());
    setWindowTitle(window.window, std::string_view(window.columnTitles).substr(from), working.shownWidth);
    scrollWindow(window.window, 0);
    drawRows(working.topRecord, working.bottomRecord);
}

}  // namespace

void fieldLeft() {
    TableWindow& window = currentTableWindow();
    if (window.firstField <= 1) return;
    --window.firstField;
    working.scrollColumn -= columnWidth(window.table.fields[static_cast<std::size_t>(window.firstField - 1)]);
    redrawColumns();
}

void fieldRight() {
    TableWindow& window = currentTableWindow();
    if (window.firstField >= window.table.fieldCount || window.lastField >= window.table.fieldCount) return;
    working.scrollColumn += columnWidth(window.table.fields[static_cast<std::size_t>(window.firstField - 1)]);
    ++window.firstField;
    redrawColumns();
}

void pageUp() {
    if (working.topRecord == 0) {
        const std::int32_t old = currentRecordIndex();
        working.cursorRow = 0;
        recolourRows(working.topRecord, working.topRecord);
        recolourRows(old, old);
        return;
    }
    pageViewUp();
    drawPage(false);
}

void pageDown() {
    const std::int64_t last = lastRecordIndex();
    if (working.bottomRecord == last) {
        const std::int32_t old = currentRecordIndex();
        working.cursorRow = working.bottomRow;
        recolourRows(old, old);
        recolourRows(working.bottomRecord, working.bottomRecord);
        return;
    }
    if (last < working.bottomRow) {
        working.topRecord = 0;
        working.bottomRecord = working.bottomRow;
        working.cursorRow = static_cast<std::int32_t>(last);
        recolourRows(working.topRecord, working.bottomRecord);
        return;
    }
    pageViewDown();
    if (drawPage(true) != 0) return;
    recolourRows(working.topRecord, working.bottomRecord);
}

void windowTop() {
    working.cursorRow = 0;
    recolourRows(working.topRecord, working.bottomRecord);
}

void windowBottom() {
    // The last row of the window, or the last record when the table ends
    // before the window does.
    const std::int64_t lastRow = lastRecordIndex() - working.topRecord;
    working.cursorRow = static_cast<std::int32_t>(std::min<std::int64_t>(working.bottomRow, lastRow));
    recolourRows(working.topRecord, working.bottomRecord);
}

void fileTop() {
    if (working.topRecord == 0 && working.cursorRow == 0) return;
    if (working.topRecord == 0) {
        working.cursorRow = 0;
        recolourRows(working.topRecord, working.bottomRecord);
        return;
    }
    working.topRecord = 0;
    working.bottomRecord = working.bottomRow;
    working.cursorRow = 0;
    drawRows(working.topRecord, working.bottomRecord);
}

void fileBottom() {
    const std::int64_t last = lastRecordIndex();
    if (last < working.bottomRow) {
        working.bottomRecord = working.bottomRow;
        working.topRecord = 0;
        working.cursorRow = static_cast<std::int32_t>(last);
        recolourRows(working.topRecord, working.bottomRecord);
    } else if (working.bottomRecord == last) {
        if (working.cursorRow == working.bottomRow) return;
        working.cursorRow = working.bottomRow;
        recolourRows(working.topRecord, working.bottomRecord);
    } else {
        working.bottomRecord = static_cast<std::int32_t>(last);
        working.topRecord = static_cast<std::int32_t>(last - working.bottomRow);
        working.cursorRow = working.bottomRow;
        drawRows(working.topRecord, working.bottomRecord);
    }
}

void gotoRecord() {
    const std::uint8_t promptLine = attr(colorScheme.promptLine);
    const std::uint8_t promptFrame = attr(colorScheme.promptFrame);
    const std::uint8_t entryLine = attr(colorScheme.entryLine);
    // Four digits, or as many as the record count has: the prompt grows to
    // the right for tables of 10,000 records and more.
    const int digits = std::max<int>(4, static_cast<int>(std::to_string(recordTotal()).size()));
    PopupHandle popup = openPopup(12, 27, 16, 48 + digits, promptLine, promptFrame, promptFrame, 1, false);
    if (!popup) return;
    setPopupTitle(*popup, " Goto Record ");
    putWindowText(*popup, "Enter record no. : ", promptLine, 1, 1);
    std::string field(static_cast<std::size_t>(digits) + 1, ' ');
    field.back() = '\0';
    putWindowText(*popup, std::string_view(field.data(), static_cast<std::size_t>(digits)), entryLine, 1, 18);
    std::int64_t n = 0;
    for (;;) {
        const int result = inputLine(field.data(), entryLine, 14, 46, digits + 1);
        if (result == -1) return;
        if (result != 0) continue;
        n = static_cast<std::int64_t>(std::atol(field.c_str())) - 1;
        if (n < 0 || n > lastRecordIndex()) {
            showError(9, colorScheme.errorMessage);
            continue;
        }
        break;
    }
    closePopup(popup);
    centreOnRecord(static_cast<std::int32_t>(n));
}
