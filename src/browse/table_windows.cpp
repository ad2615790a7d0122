#include "browse/table_windows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <string_view>
#include <vector>

#include "browse/browse_view.h"
#include "browse/record_form.h"
#include "browse/session.h"
#include "screen/cp437.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/field_text.h"
#include "table/field_value.h"
#include "table/record_cache.h"
#include "table/table_name.h"
#include "ui/dialogs.h"
#include "ui/file_picker.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/stacked_window.h"
#include "ui/status_row.h"

namespace {

constexpr std::uint8_t kDoubleLine = 0xCD;
constexpr std::uint8_t kThumb = 0xB0;
constexpr FrameStyle kDoubleFrame = 1;

TableWindow& slotAt(Session& session, int slot) { return session.tableWindows[static_cast<std::size_t>(slot)]; }

// Redraws the window's frame in its text attribute, as a window that is not
// current, keeping its scroll-bar thumb where it was.
void drawInactive(Session& session, StackedWindow* window) {
    if (window == nullptr) return;
    drawInactiveFrame(session, window);
    if (hasThumb(*window)) {
        putCell(session, window, kThumb, window->style.textAttr, window->thumbRow, window->rect.width() - 2);
    }
}

// The column titles of the current window from scrollColumn on, shownWidth
// characters, in the top frame line.
void showColumnTitles(Session& session) {
    TableWindow& window = session.currentTableWindow();
    const std::size_t from =
        std::min(static_cast<std::size_t>(std::max(window.scrollColumn, 0)), window.columnTitles.size());
    setWindowTitle(session, window.window, std::u32string_view(window.columnTitles).substr(from), window.shownWidth);
}

// Brings the current window's view in line with its rectangle after it was
// given a new one: record rows and text width, the fields that fit from the
// unchanged first field, the cursor lowered onto the last row, the titles,
// and every row drawn again. A view left hanging past the last record of a
// table longer than the window is moved up to end on the last record, and a
// table that now fits whole is shown from its first record, the current
// record staying current: the commands rely on it.
void fitViewToWindow(Session& session) {
    TableWindow& window = session.currentTableWindow();
    const Rect& frame = window.window->rect;
    window.bottomRow = frame.bottom - frame.top - 2;
    window.textWidth = frame.right - frame.left - 2;
    const FieldFit fit = fitVisibleFields(window.table, window.firstField, window.textWidth);
    window.lastField = fit.lastField;
    window.shownWidth = fit.shownWidth;
    if (window.cursorRow > window.bottomRow) window.cursorRow = window.bottomRow;
    window.bottomRecord = window.topRecord + window.bottomRow;

    const std::int64_t last = static_cast<std::int64_t>(window.table.header.recordCount) - 1;
    if (window.bottomRecord > last && window.topRecord > 0) {
        const std::int32_t current = session.currentRecordIndex();
        window.topRecord = static_cast<std::int32_t>(std::max<std::int64_t>(last - window.bottomRow, 0));
        window.bottomRecord = window.topRecord + window.bottomRow;
        window.cursorRow = current - window.topRecord;
    }
    showColumnTitles(session);
    drawWindowRows(session);
    updatePositionMarker(session);
}

// What the current window looked like before it made room for a new one.
struct ViewSnapshot {
    Rect rect;
    std::int32_t topRecord;
    std::int32_t bottomRecord;
    std::int32_t cursorRow;
    std::int32_t bottomRow;
    std::int32_t shownWidth;
    std::int32_t textWidth;
    std::int32_t lastField;
};

ViewSnapshot takeSnapshot(Session& session) {
    const TableWindow& window = session.currentTableWindow();
    return {window.window->rect,
            window.topRecord,
            window.bottomRecord,
            window.cursorRow,
            window.bottomRow,
            window.shownWidth,
            window.textWidth,
            window.lastField};
}

// Gives the current window back the rectangle and view it had.
void restoreSnapshot(Session& session, const ViewSnapshot& snapshot) {
    TableWindow& window = session.currentTableWindow();
    setWindowRect(session, window.window, snapshot.rect);
    window.topRecord = snapshot.topRecord;
    window.bottomRecord = snapshot.bottomRecord;
    window.cursorRow = snapshot.cursorRow;
    window.bottomRow = snapshot.bottomRow;
    window.shownWidth = snapshot.shownWidth;
    window.textWidth = snapshot.textWidth;
    window.lastField = snapshot.lastField;
    showColumnTitles(session);
    drawWindowRows(session);
}

// Empties a slot whose window is closed: its table closed, its blocks freed.
// False when a changed table's header could not be written (shown).
bool releaseSlot(Session& session, TableWindow& window) {
    const TableStatus status = closeTable(window.table, session.clock());
    window = TableWindow{};
    if (status != TableStatus::ok) {
        session.closeFailed = true;
        showTableError(session, status, true);
        return false;
    }
    return true;
}

// The "Get File" prompt the session asks with.
int askForTable(Session& session, std::string& name) {
    return session.askTableName ? session.askTableName(session, name) : getFileName(session, name);
}

// Asks the command loop to end with the status, which it returns.
ExitStatus endWith(Session& session, ExitStatus status) {
    session.requestEnd(status);
    return status;
}

// Shows the window in `slot`, whose table has no records, as the current
// window and runs the append loop on it. True when a record was appended;
// otherwise the window is hidden again and the window current before is
// current again, as if it had never been shown.
bool appendFirstRecords(Session& session, int slot) {
    TableWindow& window = slotAt(session, slot);
    if (window.window == nullptr) return false;
    const int previous = session.currentWindow;
    session.currentWindow = slot;
    showWindow(session, window.window, true);
    showFileName(session);
    appendRecords(session);
    if (window.table.header.recordCount > 0) return true;
    hideWindow(session, window.window);
    session.currentWindow = previous;
    return false;
}

// After the only window was closed: asks for a table until one is open in a
// window in slot 0. Returns ExitStatus::normal then, or the status the end
// of the program was asked with.
ExitStatus openNextTable(Session& session) {
    session.currentWindow = 0;
    TableWindow& window = slotAt(session, 0);
    for (;;) {
        std::string name;
        if (askForTable(session, name) != 0) {
            if (askYesNo(session, "Escape is pressed.", "Do you want to quit the program?",
                         attr(session.colors.errorMessage)) == 1) {
                return endWith(session, ExitStatus::quitAtPrompt);
            }
            continue;
        }
        window.table.fileName = name;
        const TableStatus status = openTable(window.table);
        if (status != TableStatus::ok) {
            showTableError(session, status, false);
            if (status == TableStatus::noMemory) return endWith(session, ExitStatus::noMemory);
            continue;
        }
        session.newWindowRect.top = windowAreaTop;
        window.window = createTableWindowFrame(session);
        if (window.window == nullptr) {
            showError(session, Error::noMemory, session.colors.errorMessage);
            releaseSlot(session, window);
            return endWith(session, ExitStatus::noMemory);
        }
        if (setUpWindow(session, 0) != 0) {
            // A table without records, or no memory for it: the program cannot
            // go on without a window, so the user names another table.
            closeWindow(session, window.window);
            window.window = nullptr;
            releaseSlot(session, window);
            continue;
        }
        showWindow(session, window.window, true);
        drawWindowRows(session);
        updatePositionMarker(session);
        return ExitStatus::normal;
    }
}

}  // namespace


int lineWidthOf(const TableFile& table) {
    int width = 0;
    for (const FieldDescriptor& field : table.fields) width += columnWidth(field);
    return width;
}

std::string screenFieldName(const TableFile& table, const FieldDescriptor& field, std::size_t most) {
    std::string shown;
    for (char32_t c : shownFieldName(table.codePage, field, most)) {
        const int screenByte = unicodeToCp437(c);
        shown += static_cast<char>(screenByte >= 0 ? screenByte : '?');
    }
    return shown;
}

std::u32string buildColumnTitles(const TableFile& table) {
    const int width = lineWidthOf(table);
    if (width == 0) return {};
    std::u32string titles(static_cast<std::size_t>(width), cp437ToUnicode(kDoubleLine));
    std::size_t start = 0;
    for (const FieldDescriptor& field : table.fields) {
        // Up to 10 characters, or a dBASE 7 name as far as its column goes,
        // decoded in the table's code page: each character takes a cell.
        const std::size_t most = std::max<std::size_t>(10, static_cast<std::size_t>(columnWidth(field)) - 2);
        const std::u32string name = shownFieldName(table.codePage, field, most);
        for (std::size_t k = 0; k < name.size() && start + k < titles.size(); ++k) {
            if (name[k] != U' ') titles[start + k] = name[k];
        }
        start += static_cast<std::size_t>(columnWidth(field));
    }
    titles.resize(static_cast<std::size_t>(width - 1));
    return titles;
}

FieldFit fitVisibleFields(const TableFile& table, int firstField, int textWidth) {
    FieldFit fit;
    fit.lastField = firstField - 1;
    int sum = 0;
    for (int k = firstField; k <= table.fieldCount; ++k) {
        const int width = columnWidth(table.fields[static_cast<std::size_t>(k - 1)]);
        if (sum + width > textWidth) break;
        sum += width;
        fit.lastField = k;
    }
    if (fit.lastField < firstField && firstField >= 1 && firstField <= table.fieldCount) {
        fit.lastField = firstField;
        sum += table.fields[static_cast<std::size_t>(firstField - 1)].length + 2;
    }
    fit.shownWidth = std::min(sum - 2, textWidth);
    return fit;
}

StackedWindow* createTableWindowFrame(Session& session) {
    const Rect& rect = session.newWindowRect;
    return createWindow(session, rect,
                        {attr(session.colors.normalText), attr(session.colors.promptFrame),
                         attr(session.colors.currentLine), kDoubleFrame, true});
}

int setUpWindow(Session& session, int slot) {
    TableWindow& window = slotAt(session, slot);
    const std::int32_t bottomRow = session.newWindowRect.bottom - session.newWindowRect.top - 2;
    window.textWidth = session.newWindowRect.right - session.newWindowRect.left - 2;
    session.newWindowRect.top = laterWindowTop;

    window.searchPosition = -1;
    window.filterPosition = -1;
    window.firstField = 1;
    window.lastField = 0;
    window.blockBegin = -1;
    window.blockEnd = -1;
    window.blockValid = 0;
    window.blockShown = 0;
    window.searchText = std::string(41, ' ');
    releaseRecordCache(window.cache);
    window.topRecord = 0;
    window.cursorRow = 0;
    window.bottomRow = bottomRow;
    window.bottomRecord = bottomRow;
    window.scrollColumn = 0;
    window.shownWidth = 0;

    // A table without records (a copied structure, say) can get its first
    // record here; refused, it cannot be shown.
    const bool empty = window.table.header.recordCount == 0;
    if (empty && (window.table.readOnly ||
                  askYesNo(session, "The file has no records", "Do you want to append a record?",
                           attr(session.colors.errorMessage)) != 1)) {
        showError(session, Error::noRecord, session.colors.errorMessage);
        return 1;
    }

    const FieldFit fit = fitVisibleFields(window.table, 1, window.textWidth);
    window.lastField = fit.lastField;
    window.shownWidth = fit.shownWidth;
    window.lineWidth = lineWidthOf(window.table);

    try {
        // A read that fails here is reported when the rows are drawn: the
        // cache tries again then.
        if (setUpRecordCache(window.cache, window.table) == TableStatus::noMemory) throw std::bad_alloc();
        window.fieldOrder.resize(window.table.fieldCount);
        for (std::size_t k = 0; k < window.fieldOrder.size(); ++k) {
            window.fieldOrder[k] = static_cast<std::int16_t>(k);
        }
        window.columnTitles = buildColumnTitles(window.table);
    } catch (const std::bad_alloc&) {
        releaseRecordCache(window.cache);
        window.fieldOrder = {};
        window.columnTitles = {};
        showError(session, Error::noMemory, session.colors.errorMessage);
        return 1;
    }
    // A null handle would name the topmost window, which is not this one.
    if (window.window != nullptr) {
        setWindowTitle(session, window.window, window.columnTitles, window.shownWidth);
    }
    if (empty && !appendFirstRecords(session, slot)) {
        showError(session, Error::noRecord, session.colors.errorMessage);
        return 1;
    }
    return 0;
}

int getFileName(Session& session, std::string& destination) {
    const std::uint8_t promptLine = attr(session.colors.promptLine);
    const std::uint8_t promptFrame = attr(session.colors.promptFrame);
    const std::uint8_t entryLine = attr(session.colors.entryLine);
    const std::uint8_t helpLine = attr(session.colors.helpLine);
    const CursorPosition cursor = getCursorPosition(session);
    PopupHandle popup = openPopup(session, {12, 4, 16, 75}, promptStyle(session.colors, kDoubleFrame));
    if (popup) {
        setPopupTitle(session, *popup, " Get File ");
        putWindowText(session, *popup, "Name of file to READ :                  ", promptLine, 1, 3);
    }
    char field[42];
    fillBlanks(field, 42);
    putString(session, field, entryLine, 14, 32);

    std::string name;
    for (;;) {
        putString(session, "Press <Up Arrow> or <Down Arrow> to choose the file", helpLine, 23, 14);
        const LineExit result = inputLine(session, field, entryLine, {14, 32, 42}, LineText::utf8);
        if (result == LineExit::enter) {
            const std::string formed = formTableName(field);
            name = findTableFile(field, formed);
            if (name.empty()) name = formed;
            break;
        }
        if (result == LineExit::up || result == LineExit::down) {
            putString(session, std::string(46, ' '), helpLine, 23, 14);
            std::string picked;
            const PickerLook look{23, {promptLine, promptFrame, attr(session.colors.menuSelect), 0, true}, helpLine};
            if (pickFile(session, picked, "*.dbf", {session.startDrive, session.startDirectory}, look) == 0) {
                name = picked;
                break;
            }
            fillBlanks(field, 42);
            putString(session, field, entryLine, 14, 32);
            // The picker leaves its folder on the hint row.
            blankHintRow(session);
            continue;
        }
        if (result == LineExit::escape) {
            blankHintRow(session);
            closePopup(popup);
            setCursorPosition(session, cursor.row, cursor.column);
            return 1;
        }
    }
    destination = name;
    closePopup(popup);
    blankHintRow(session);
    setCursorPosition(session, cursor.row, cursor.column);
    return 0;
}

int openTableWindow(Session& session) {
    if (session.lastWindow >= maxTableWindows - 1) {
        showError(session, Error::tooManyWindows, session.colors.errorMessage);
        return 1;
    }
    const int slot = session.lastWindow + 1;
    const int previous = session.currentWindow;
    TableWindow& fresh = slotAt(session, slot);
    for (;;) {
        std::string name;
        if (getFileName(session, name) != 0) return 1;
        fresh.table.fileName = name;
        const TableStatus status = openTable(fresh.table);
        if (status == TableStatus::ok) break;
        showTableError(session, status, false);
    }

    TableWindow& old = slotAt(session, previous);
    const bool madeRoom = session.lastWindow == 0;
    const ViewSnapshot before = takeSnapshot(session);
    if (madeRoom) {
        const Rect& rect = session.newWindowRect;
        setWindowRect(session, old.window, {windowAreaTop, rect.left, rect.top - 1, rect.right});
        fitViewToWindow(session);
    }
    drawInactive(session, old.window);

    // Puts the previous window back exactly as it was.
    auto giveUp = [&] {
        session.lastWindow = slot - 1;
        releaseSlot(session, fresh);
        drawWindowFrame(session, old.window);
        if (madeRoom) restoreSnapshot(session, before);
        updatePositionMarker(session);
        return 1;
    };

    session.lastWindow = slot;
    fresh.window = createTableWindowFrame(session);
    if (fresh.window == nullptr) {
        showError(session, Error::noMemory, session.colors.errorMessage);
        return giveUp();
    }
    if (setUpWindow(session, slot) != 0) {
        closeWindow(session, fresh.window);
        fresh.window = nullptr;
        return giveUp();
    }
    session.currentWindow = slot;
    showWindow(session, fresh.window, true);
    drawWindowRows(session);
    updatePositionMarker(session);
    hideCursor(session);
    return 0;
}

ExitStatus closeTableWindow(Session& session) {
    TableWindow& closing = session.currentTableWindow();
    closeWindow(session, closing.window);
    closing.window = nullptr;
    releaseSlot(session, closing);

    if (session.lastWindow == 0) return openNextTable(session);
    for (int i = session.currentWindow; i < session.lastWindow; ++i) {
        slotAt(session, i) = std::move(slotAt(session, i + 1));
    }
    slotAt(session, session.lastWindow) = TableWindow{};
    --session.lastWindow;
    if (session.currentWindow > session.lastWindow) session.currentWindow = session.lastWindow;

    TableWindow& current = session.currentTableWindow();
    StackedWindow* formerTop = session.topWindow();
    bringToFront(session, current.window);
    if (formerTop != current.window) drawInactive(session, formerTop);
    if (session.lastWindow == 0) {
        const Rect& rect = session.newWindowRect;
        setWindowRect(session, current.window, {windowAreaTop, rect.left, rect.bottom, rect.right});
        fitViewToWindow(session);
    }
    recolourWindowRows(session);
    updatePositionMarker(session);
    return ExitStatus::normal;
}

void closeAllWindows(Session& session) {
    for (int slot = maxTableWindows - 1; slot >= 0; --slot) {
        TableWindow& window = slotAt(session, slot);
        if (window.window != nullptr) closeWindow(session, window.window);
        window.window = nullptr;
        releaseSlot(session, window);
    }
    session.currentWindow = 0;
    session.lastWindow = 0;
    session.newWindowRect = Rect{windowAreaTop, 0, windowAreaBottom, 79};
}

void switchWindow(Session& session, int slot) {
    if (slot < 0 || slot > session.lastWindow) return;
    StackedWindow* previous = session.currentTableWindow().window;
    bringToFront(session, slotAt(session, slot).window);
    if (slot != session.currentWindow) drawInactive(session, previous);
    session.currentWindow = slot;
    // Another window on the same file may have added or rewritten records
    // meanwhile; then the rows are drawn afresh instead of only recoloured.
    TableFile& table = slotAt(session, slot).table;
    const std::uint32_t shownCount = table.header.recordCount;
    const bool changedElsewhere =
        refreshTable(table) != shownCount || writesByOthers(table) != slotAt(session, slot).cache.othersWritesSeen;
    if (changedElsewhere) {
        drawWindowRows(session);
    } else {
        recolourWindowRows(session);
    }
    updatePositionMarker(session);
}

bool followRecordCount(Session& session) {
    TableWindow& window = session.currentTableWindow();
    if (window.window == nullptr || !window.table.isOpen()) return false;
    const std::uint32_t shown = window.table.header.recordCount;
    const std::uint32_t count = refreshTable(window.table);
    if (count == shown) return false;
    if (count < shown) {
        scrollWindow(session, window.window, 0);
        if (count > 0 && static_cast<std::uint32_t>(session.currentRecordIndex()) >= count) {
            centreOnRecord(session, static_cast<std::int32_t>(count - 1));
        }
    }
    drawWindowRows(session);
    showStatus(session);
    return true;
}

void previousWindow(Session& session) {
    if (session.currentWindow > 0) switchWindow(session, session.currentWindow - 1);
}

void nextWindow(Session& session) {
    if (session.currentWindow < session.lastWindow) switchWindow(session, session.currentWindow + 1);
}

void gotoWindow(Session& session) {
    std::vector<const char*> items;
    for (int slot = 0; slot <= session.lastWindow; ++slot) {
        items.push_back(slotAt(session, slot).table.fileName.c_str());
    }
    items.push_back(nullptr);
    PopupHandle popup =
        openPopup(session, {10, 10, 15, 69}, listStyle(session.colors, kDoubleFrame, true));
    if (!popup) return;
    setPopupTitle(session, *popup, " Goto Window ");
    popup->utf8Items = true;
    fillList(session, *popup, items.data(), 0);
    int selection = session.currentWindow;
    const KeyWait wait(session, listWait(" Goto Window "));
    const int chosen = runList(session, *popup, selection);
    closePopup(popup);
    if (chosen >= 0 && chosen <= session.lastWindow) switchWindow(session, chosen);
}

void resizeTableWindow(Session& session) {
    resizeWindow(session, session.currentTableWindow().window, windowAreaTop, windowAreaBottom);
    fitViewToWindow(session);
}

void moveTableWindow(Session& session) {
    moveWindow(session, session.currentTableWindow().window, windowAreaTop, windowAreaBottom);
    updatePositionMarker(session);
}

bool isOpenInAWindow(Session& session, const std::string& name) {
    struct stat named {};
    if (::stat(pathForNewFile(name).c_str(), &named) != 0) return false;
    for (int slot = 0; slot <= session.lastWindow && slot < maxTableWindows; ++slot) {
        const TableFile& table = session.tableWindows[static_cast<std::size_t>(slot)].table;
        struct stat open {};
        if (table.isOpen() && table.file.isOpen() && ::fstat(table.file.get(), &open) == 0 &&
            open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
            return true;
        }
    }
    return false;
}
