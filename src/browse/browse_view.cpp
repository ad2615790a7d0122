#include "browse/browse_view.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/screen.h"
#include "screen/text_screen.h"
#include "screen/text_util.h"
#include "screen/unicode.h"
#include "table/field_text.h"
#include "table/field_value.h"
#include "table/record_cache.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/stacked_window.h"
#include "ui/status_row.h"

namespace {

// The current window, whose slot holds the view these commands move.
TableWindow& view(Session& session) { return session.currentTableWindow(); }

std::int64_t recordTotal(Session& session) { return session.currentTableWindow().table.header.recordCount; }
std::int64_t lastRecordIndex(Session& session) { return recordTotal(session) - 1; }

// The current record number and its deletion mark on the status row.
void writeNumberPlace(Session& session, std::int64_t number, bool deleted) {
    writeStatusCurrent(session, statusLayout(recordTotal(session)), number, deleted);
}

// The colour of record i's row.
std::uint8_t rowAttribute(Session& session, std::int64_t i) {
    const TableWindow& window = session.currentTableWindow();
    if (i == session.currentRecordIndex()) return attr(session.colors.currentLine);
    if (window.blockValid == 1 && window.blockShown == 1 && window.blockBegin <= i && i <= window.blockEnd) {
        return attr(session.colors.markedBlock);
    }
    return attr(session.colors.normalText);
}

// Reads record index i into the record buffer through the window's cache;
// false (the error shown) when it cannot be read.
bool fetchIndex(Session& session, std::int64_t i) {
    TableWindow& window = session.currentTableWindow();
    const TableStatus status = fetchRecord(window.table, window.cache, static_cast<std::uint32_t>(i + 1));
    if (status == TableStatus::ok) return true;
    showTableError(session, status, false);
    return false;
}

// Whether records from..to (those of them in the table) can all be read; the
// first that cannot is shown as an error. A move checks the records it would
// show before it changes anything, so that a failed read leaves the view, the
// rows and the status as they were.
bool readable(Session& session, std::int64_t from, std::int64_t to) {
    const std::int64_t last = std::min(to, lastRecordIndex(session));
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i <= last; ++i) {
        if (!fetchIndex(session, i)) return false;
    }
    return true;
}

// Sets the view: the first record on the window and the cursor's row. Both
// are computed in 64 bits by the callers and fit the view's 32 bits
// for every record count a table may have (at most 2^31 - 1).
void setView(Session& session, std::int64_t top, std::int64_t bottom, std::int64_t cursorRow) {
    view(session).topRecord = static_cast<std::int32_t>(top);
    view(session).bottomRecord = static_cast<std::int32_t>(bottom);
    view(session).cursorRow = static_cast<std::int32_t>(cursorRow);
}

// The records of from..to that are on the window and in the table.
struct RowRange {
    std::int64_t first;
    std::int64_t last;
};
RowRange visibleRange(Session& session, std::int64_t from, std::int64_t to) {
    const std::int64_t first = std::max<std::int64_t>({from, view(session).topRecord, 0});
    const std::int64_t last =
        std::min<std::int64_t>({to, lastRecordIndex(session),
                                static_cast<std::int64_t>(view(session).topRecord) + view(session).bottomRow});
    return {first, last};
}

// Writes record i (in the record buffer) into its row.
void writeRow(Session& session, std::int64_t i) {
    TableWindow& window = session.currentTableWindow();
    const std::uint8_t attribute = rowAttribute(session, i);
    if (i == session.currentRecordIndex()) showDeletedMark(session, window.table.record[0] == '*');
    const std::u32string line =
        recordText(window.table, window.table.record.data(), window.firstField, window.lastField);
    const int row = static_cast<int>(i - view(session).topRecord);
    for (int column = 0; column < view(session).shownWidth; ++column) {
        const char32_t character = column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : U' ';
        putCell(session, window.window, shownCharacter(character), attribute, row, column);
    }
}

// Sets the attribute of the first shownWidth cells of a window row.
void paintRow(Session& session, int row, std::uint8_t attribute) {
    StackedWindow* window = session.currentTableWindow().window;
    for (int column = 0; column < view(session).shownWidth; ++column) {
        putCell(session, window, getCell(session, window, row, column).character, attribute, row, column);
    }
}

// Moves the view one page up: by the window's record rows minus one, so that
// the old top record stays on the window, and never above the first record.
// True when it stopped at the first record.
bool pageViewUp(Session& session) {
    const std::int64_t rows = view(session).bottomRow;
    const std::int64_t top = view(session).topRecord - rows;
    if (top < 0) {
        setView(session, 0, rows, view(session).cursorRow);
        return true;  // clamped
    }
    setView(session, top, top + rows, view(session).cursorRow);
    return false;
}

// One page down, the last page ending on the last record; true when it
// stopped there.
bool pageViewDown(Session& session) {
    const std::int64_t rows = view(session).bottomRow;
    const std::int64_t last = lastRecordIndex(session);
    const std::int64_t bottom = static_cast<std::int64_t>(view(session).bottomRecord) + rows;
    if (bottom > last) {
        setView(session, last - rows, last, view(session).cursorRow);
        return true;
    }
    setView(session, bottom - rows, bottom, view(session).cursorRow);
    return false;
}

// The page one further (down or up) when its records can be read; the view
// stays as it is otherwise. Returns whether it moved; `clamped` tells whether
// it stopped at the table's end.
bool pageViewOn(Session& session, bool down, bool& clamped) {
    TableWindow& window = view(session);
    const std::int32_t top = window.topRecord;
    const std::int32_t bottom = window.bottomRecord;
    const std::int32_t cursorRow = window.cursorRow;
    clamped = down ? pageViewDown(session) : pageViewUp(session);
    if (readable(session, window.topRecord, window.bottomRecord)) return true;
    setView(session, top, bottom, cursorRow);
    return false;
}

// Draws the page row by row. Before each row, while a further page can be
// skipped to, a waiting key is taken: the same page key (exactly) moves on by
// one more page and starts the drawing again, so that a held key does not
// draw every page in full; any other key is dropped. Returns as drawRows.
int drawPage(Session& session, bool down) {
    const KeyCode pageKey = down ? Key::PgDn : Key::PgUp;
    for (;;) {
        bool restart = false;
        const RowRange range = visibleRange(session, view(session).topRecord, view(session).bottomRecord);
        for (std::int64_t i = range.first; i <= range.last; ++i) {
            const bool canSkip =
                down ? view(session).bottomRecord != lastRecordIndex(session) : view(session).topRecord != 0;
            if (canSkip && peekKey(session) != 0) {
                bool clamped = false;
                // A page that cannot be read is not skipped to: this one is
                // drawn to its end.
                if (readKey(session) == pageKey && pageViewOn(session, down, clamped)) {
                    if (clamped) view(session).cursorRow = down ? view(session).bottomRow : 0;
                    session.deletedMarkOn = false;
                    writeNumberPlace(session, static_cast<std::int64_t>(session.currentRecordIndex()) + 1, false);
                    session.console.present(session.video());
                    restart = true;
                    break;
                }
            }
            if (!fetchIndex(session, i)) return 1;
            writeRow(session, i);
        }
        if (!restart) return 0;
    }
}

}  // namespace

std::string formatRecordLine(const TableFile& table, int firstField, int lastField) {
    return recordLine(table, table.record.data(), firstField, lastField);
}

std::string formatRecordLine(Session& session) {
    const TableWindow& window = session.currentTableWindow();
    return formatRecordLine(window.table, window.firstField, window.lastField);
}

int drawRows(Session& session, std::int32_t from, std::int32_t to) {
    const RowRange range = visibleRange(session, from, to);
    for (std::int64_t i = range.first; i <= range.last; ++i) {
        if (!fetchIndex(session, i)) return 1;
        writeRow(session, i);
    }
    return 0;
}

int recolourRows(Session& session, std::int32_t from, std::int32_t to) {
    const RowRange range = visibleRange(session, from, to);
    for (std::int64_t i = range.first; i <= range.last; ++i) {
        if (!fetchIndex(session, i)) return 1;
        if (i == session.currentRecordIndex()) {
            showDeletedMark(session, session.currentTableWindow().table.record[0] == '*');
        }
        paintRow(session, static_cast<int>(i - view(session).topRecord), rowAttribute(session, i));
    }
    return 0;
}

int drawWindowRows(Session& session) {
    return drawRows(session, view(session).topRecord, view(session).bottomRecord);
}

int recolourWindowRows(Session& session) {
    return recolourRows(session, view(session).topRecord, view(session).bottomRecord);
}

void showDeletedMark(Session& session, bool deleted) {
    session.deletedMarkOn = deleted;
    writeNumberPlace(session, static_cast<std::int64_t>(session.currentRecordIndex()) + 1, deleted);
}

void showStatus(Session& session) {
    writeNumberPlace(session, static_cast<std::int64_t>(session.currentRecordIndex()) + 1, session.deletedMarkOn);
    // The file name with the count: a count of another length moves both.
    showFileName(session);
    updatePositionMarker(session);
}

void showFileName(Session& session) {
    const std::int64_t count = recordTotal(session);
    const TableFile& table = session.currentTableWindow().table;
    writeStatusFileAndTotal(session, statusLayout(count), table.fileName, count, table.readOnly);
}

void updatePositionMarker(Session& session) {
    StackedWindow* window = session.currentTableWindow().window;
    if (window == nullptr || !hasThumb(*window)) return;
    // The thumb's place computed here in 64 bits, so that millions of records
    // cannot overflow the scroll bar's own arithmetic: t = p * (h - 5) / last + 1.
    const std::int64_t span = window->rect.height() - 5;
    const std::int64_t last = lastRecordIndex(session);
    if (last <= 0 || span <= 0) {
        updateScrollBar(session, *window, 0, 0);
        return;
    }
    const std::int64_t position = std::clamp<std::int64_t>(session.currentRecordIndex(), 0, last);
    updateScrollBar(session, *window, static_cast<int>(position * span / last), static_cast<int>(span));
}

void centreOnRecord(Session& session, std::int32_t n) {
    const std::int64_t last = lastRecordIndex(session);
    const std::int64_t rows = view(session).bottomRow;
    std::int64_t top = 0;
    std::int64_t bottom = rows;
    if (last >= rows) {
        top = std::max<std::int64_t>(n - rows / 2, 0);
        bottom = top + rows;
        if (bottom > last) {
            bottom = last;
            top = last - rows;
        }
    }
    if (!readable(session, top, bottom)) return;
    setView(session, top, bottom, n - top);
    drawWindowRows(session);
}

void cursorUp(Session& session) {
    const std::int64_t current = session.currentRecordIndex();
    if (current == 0 || !readable(session, current - 1, current - 1)) return;
    if (view(session).cursorRow > 0) {
        --view(session).cursorRow;
        recolourRows(session, session.currentRecordIndex(), session.currentRecordIndex() + 1);
    } else {
        --view(session).topRecord;
        --view(session).bottomRecord;
        paintRow(session, 0, attr(session.colors.normalText));
        scrollWindow(session, session.currentTableWindow().window, -1);
        drawRows(session, view(session).topRecord, view(session).topRecord);
        recolourRows(session, view(session).topRecord + 1, view(session).topRecord + 1);
    }
}

void cursorDown(Session& session) {
    const std::int64_t last = lastRecordIndex(session);
    const std::int64_t current = session.currentRecordIndex();
    if (current >= last || !readable(session, current + 1, current + 1)) return;
    if (view(session).cursorRow < view(session).bottomRow) {
        ++view(session).cursorRow;
        recolourRows(session, session.currentRecordIndex() - 1, session.currentRecordIndex());
    } else {
        ++view(session).topRecord;
        ++view(session).bottomRecord;
        scrollWindow(session, session.currentTableWindow().window, 1);
        recolourRows(session, view(session).bottomRecord - 1, view(session).bottomRecord - 1);
        drawRows(session, view(session).bottomRecord, view(session).bottomRecord);
    }
}

namespace {

// After firstField or scrollColumn changed: fits the fields again, shows the
// titles from scrollColumn and draws every row on a blank interior.
void redrawColumns(Session& session) {
    TableWindow& window = session.currentTableWindow();
    const FieldFit fit = fitVisibleFields(window.table, window.firstField, window.textWidth);
    window.lastField = fit.lastField;
    view(session).shownWidth = fit.shownWidth;
    const std::size_t from = std::min(static_cast<std::size_t>(std::max(view(session).scrollColumn, 0)),
                                      window.columnTitles.size());
    setWindowTitle(session, window.window, std::u32string_view(window.columnTitles).substr(from),
                   view(session).shownWidth);
    scrollWindow(session, window.window, 0);
    drawWindowRows(session);
}

}  // namespace

void fieldLeft(Session& session) {
    TableWindow& window = session.currentTableWindow();
    if (window.firstField <= 1) return;
    --window.firstField;
    view(session).scrollColumn -= columnWidth(window.table.fields[static_cast<std::size_t>(window.firstField - 1)]);
    redrawColumns(session);
}

void fieldRight(Session& session) {
    TableWindow& window = session.currentTableWindow();
    if (window.firstField >= window.table.fieldCount || window.lastField >= window.table.fieldCount) return;
    view(session).scrollColumn += columnWidth(window.table.fields[static_cast<std::size_t>(window.firstField - 1)]);
    ++window.firstField;
    redrawColumns(session);
}

bool scrollToField(Session& session, int k) {
    TableWindow& window = session.currentTableWindow();
    if (window.window == nullptr || k < 1 || k > window.table.fieldCount) return false;
    if (k >= window.firstField && k <= window.lastField) return false;
    const auto width = [&window](int field) {
        return columnWidth(window.table.fields[static_cast<std::size_t>(field - 1)]);
    };
    if (k < window.firstField) {
        while (window.firstField > k) {
            --window.firstField;
            window.scrollColumn -= width(window.firstField);
        }
    } else {
        // Right as often as it takes: each step the fields that fit after the
        // new first one, until k is among them.
        while (window.lastField < k) {
            window.scrollColumn += width(window.firstField);
            ++window.firstField;
            window.lastField = fitVisibleFields(window.table, window.firstField, window.textWidth).lastField;
        }
    }
    redrawColumns(session);
    return true;
}

namespace {

// The column, counted from the field's first one, at which the character of
// byte `at` of a field's bytes is shown: the byte's own in a single-byte code
// page; in a multi-byte one the characters before it, each in one column.
int columnInField(const TableFile& table, std::string_view bytes, std::size_t at) {
    if (!table.codePage.multiByte()) return static_cast<int>(at);
    return static_cast<int>(table.codePage.decodeForEdit(bytes.substr(0, at)).size());
}

}  // namespace

void showFoundBytes(Session& session, std::size_t offset, std::size_t length) {
    TableWindow& window = session.currentTableWindow();
    const TableFile& table = window.table;
    int first = 0;
    for (int k = 1; k <= table.fieldCount && first == 0; ++k) {
        const FieldDescriptor& field = table.fields[static_cast<std::size_t>(k - 1)];
        if (offset >= field.dataAddress && offset < std::size_t{field.dataAddress} + field.length) first = k;
    }
    if (first == 0 || window.window == nullptr) return;
    scrollToField(session, first);
    const std::int32_t current = session.currentRecordIndex();
    if (!fetchIndex(session, current)) return;

    // The block colour; where the current row already has it (the
    // monochrome roles give both the same attribute) the match is shown in
    // the normal text colour instead, so that it still stands out.
    std::uint8_t found = attr(session.colors.markedBlock);
    if (found == attr(session.colors.currentLine)) found = attr(session.colors.normalText);
    const std::size_t end = offset + length;
    int column = 0;  // where field k's column begins in the row
    for (int k = window.firstField; k <= window.lastField && column < window.shownWidth; ++k) {
        const FieldDescriptor& field = table.fields[static_cast<std::size_t>(k - 1)];
        const std::size_t from = std::max<std::size_t>(offset, field.dataAddress);
        const std::size_t to = std::min<std::size_t>(end, std::size_t{field.dataAddress} + field.length);
        if (from < to) {
            const std::string_view bytes = fieldText(table, table.record.data(), k);
            const int begin = column + columnInField(table, bytes, from - field.dataAddress);
            // A match that ends inside a character still shows that character.
            const int stop = std::max(column + columnInField(table, bytes, to - field.dataAddress), begin + 1);
            for (int c = begin; c < stop && c < window.shownWidth; ++c) {
                putCell(session, window.window, getCell(session, window.window, window.cursorRow, c).character, found,
                        window.cursorRow, c);
            }
        }
        column += columnWidth(field);
    }
    session.foundMark = {true, session.currentWindow, current};
}

void endFoundMark(Session& session) {
    if (!session.foundMark.shown) return;
    session.foundMark.shown = false;
    if (session.foundMark.slot != session.currentWindow || session.currentTableWindow().window == nullptr) return;
    recolourRows(session, session.foundMark.record, session.foundMark.record);
}

void pageUp(Session& session) {
    if (view(session).topRecord == 0) {
        const std::int32_t old = session.currentRecordIndex();
        if (!readable(session, 0, 0)) return;
        view(session).cursorRow = 0;
        recolourRows(session, view(session).topRecord, view(session).topRecord);
        recolourRows(session, old, old);
        return;
    }
    bool clamped = false;
    if (!pageViewOn(session, false, clamped)) return;
    drawPage(session, false);
}

void pageDown(Session& session) {
    const std::int64_t last = lastRecordIndex(session);
    if (view(session).bottomRecord == last) {
        const std::int32_t old = session.currentRecordIndex();
        if (!readable(session, last, last)) return;
        view(session).cursorRow = view(session).bottomRow;
        recolourRows(session, old, old);
        recolourRows(session, view(session).bottomRecord, view(session).bottomRecord);
        return;
    }
    if (last < view(session).bottomRow) {
        if (!readable(session, 0, last)) return;
        setView(session, 0, view(session).bottomRow, last);
        recolourWindowRows(session);
        return;
    }
    bool clamped = false;
    if (!pageViewOn(session, true, clamped)) return;
    if (drawPage(session, true) != 0) return;
    recolourWindowRows(session);
}

void windowTop(Session& session) {
    if (!readable(session, view(session).topRecord, view(session).bottomRecord)) return;
    view(session).cursorRow = 0;
    recolourWindowRows(session);
}

void windowBottom(Session& session) {
    if (!readable(session, view(session).topRecord, view(session).bottomRecord)) return;
    // The last row of the window, or the last record when the table ends
    // before the window does.
    const std::int64_t lastRow = lastRecordIndex(session) - view(session).topRecord;
    view(session).cursorRow = static_cast<std::int32_t>(std::min<std::int64_t>(view(session).bottomRow, lastRow));
    recolourWindowRows(session);
}

void fileTop(Session& session) {
    if (view(session).topRecord == 0 && view(session).cursorRow == 0) return;
    const std::int64_t rows = view(session).bottomRow;
    if (!readable(session, 0, rows)) return;
    if (view(session).topRecord == 0) {
        view(session).cursorRow = 0;
        recolourWindowRows(session);
        return;
    }
    setView(session, 0, rows, 0);
    drawWindowRows(session);
}

void fileBottom(Session& session) {
    const std::int64_t last = lastRecordIndex(session);
    const std::int64_t rows = view(session).bottomRow;
    if (last < rows) {
        if (!readable(session, 0, last)) return;
        setView(session, 0, rows, last);
        recolourWindowRows(session);
    } else if (view(session).bottomRecord == last) {
        if (view(session).cursorRow == view(session).bottomRow) return;
        if (!readable(session, view(session).topRecord, last)) return;
        view(session).cursorRow = view(session).bottomRow;
        recolourWindowRows(session);
    } else {
        if (!readable(session, last - rows, last)) return;
        setView(session, last - rows, last, rows);
        drawWindowRows(session);
    }
}

void gotoRecord(Session& session) {
    const std::uint8_t promptLine = attr(session.colors.promptLine);
    const std::uint8_t entryLine = attr(session.colors.entryLine);
    // Four digits, or as many as the record count has: the prompt grows to
    // the right for tables of 10,000 records and more.
    const int digits = std::max<int>(4, static_cast<int>(std::to_string(recordTotal(session)).size()));
    PopupHandle popup = openPopup(session, {12, 27, 16, 48 + digits}, promptStyle(session.colors, 1));
    if (!popup) return;
    setPopupTitle(session, *popup, " Goto Record ");
    putWindowText(session, *popup, "Enter record no. : ", promptLine, 1, 1);
    std::string field(static_cast<std::size_t>(digits) + 1, ' ');
    field.back() = '\0';
    putWindowText(session, *popup, std::string_view(field.data(), static_cast<std::size_t>(digits)), entryLine, 1, 18);
    std::int64_t n = 0;
    for (;;) {
        const LineExit result = inputLine(session, field.data(), entryLine, {14, 46, digits + 1});
        if (result == LineExit::escape) return;
        if (result != LineExit::enter) continue;
        n = static_cast<std::int64_t>(std::atol(field.c_str())) - 1;
        if (n < 0 || n > lastRecordIndex(session)) {
            showError(session, Error::invalidInput, session.colors.errorMessage);
            continue;
        }
        break;
    }
    closePopup(popup);
    centreOnRecord(session, static_cast<std::int32_t>(n));
}
