#include "browse/table_windows.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "screen/color_scheme.h"
#include "app/messages.h"
#include "app/startup.h"
#include "browse/browse_view.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/record_cache.h"
#include "table/table_name.h"
#include "ui/dialogs.h"
#include "ui/file_picker.h"
#include "ui/popup_window.h"
#include "ui/stacked_window.h"

WindowRect newWindowRect{windowAreaTop, 0, windowAreaBottom, 79};

namespace {

constexpr std::uint8_t kDoubleLine = 0xCD;
constexpr std::uint8_t kThumb = 0xB0;
constexpr FrameStyle kDoubleFrame = 1;

TableWindow& slotAt(int slot) { return tableWindows[static_cast<std::size_t>(slot)]; }

void blankHintRow() { putString(std::string(80, ' '), attr(colorScheme.helpLine), 23, 0); }

// Redraws the window's frame in its text attribute, as a window that is not
// current, keeping its scroll-bar thumb where it was.
void drawInactive(PopupWindow* window) {
    if (window == nullptr) return;
    drawInactiveFrame(window);
    if (window->hasScrollBar && window->height > 4) {
        putCell(window, kThumb, window->textAttr, window->thumbRow, window->width - 2);
    }
}

// The column titles of the current window from scrollColumn on, shownWidth
// characters, in the top frame line.
void showColumnTitles() {
    TableWindow& window = currentTableWindow();
    const std::size_t from =
        std::min(static_cast<std::size_t>(std::max(working.scrollColumn, 0)), window.columnTitles.size());
    setWindowTitle(window.window, std::string_view(window.columnTitles).substr(from), working.shownWidth);
}

// Brings the current window's view in line with its rectangle after it was
// given a new one: record rows and text width, the fields that fit from the
// unchanged first field, the cursor lowered onto the last row, the titles,
// and every row drawn again. A view left hanging past the last record of a
// table longer than the window is moved up to end on the last record, and a
// table that now fits whole is shown from its first record, the current
// record staying current: the commands rely on it.
void fitViewToWindow() {
    TableWindow& window = currentTableWindow();
    const PopupWindow& frame = *window.window;
    working.bottomRow = frame.bottom - frame.top - 2;
    window.textWidth = frame.right - frame.left - 2;
    const FieldFit fit = fitVisibleFields(window.table, window.firstField, window.textWidth);
    window.lastField = fit.lastField;
    working.shownWidth = fit.shownWidth;
    if (working.cursorRow > working.bottomRow) working.cursorRow = working.bottomRow;
    working.bottomRecord = working.topRecord + working.bottomRow;

    const std::int64_t last = static_cast<std::int64_t>(window.table.header.recordCount) - 1;
    if (working.bottomRecord > last && working.topRecord > 0) {
        const std::int32_t current = currentRecordIndex();
        working.topRecord = static_cast<std::int32_t>(std::max<std::int64_t>(last - working.bottomRow, 0));
        working.bottomRecord = working.topRecord + working.bottomRow;
        working.cursorRow = current - working.topRecord;
    }
    storeViewNumbers(currentWindow);
    showColumnTitles();
    drawRows(working.topRecord, working.bottomRecord);
    updatePositionMarker();
}

// What the current window looked like before it made room for a new one.
struct ViewSnapshot {
    WindowRect rect;
    std::int32_t topRecord;
    std::int32_t bottomRecord;
    std::int32_t cursorRow;
    std::int32_t bottomRow;
    std::int32_t shownWidth;
    std::int32_t textWidth;
    std::int32_t lastField;
};

ViewSnapshot takeSnapshot() {
    const TableWindow& window = currentTableWindow();
    const PopupWindow& frame = *window.window;
    return {{frame.top, frame.left, frame.bottom, frame.right},
            working.topRecord,
            working.bottomRecord,
            working.cursorRow,
            working.bottomRow,
            working.shownWidth,
            window.textWidth,
            window.lastField};
}

// Gives the current window back the rectangle and view it had.
void restoreSnapshot(const ViewSnapshot& snapshot) {
    TableWindow& window = currentTableWindow();
    setWindowRect(window.window, snapshot.rect.top, snapshot.rect.left, snapshot.rect.bottom, snapshot.rect.right);
    working.topRecord = snapshot.topRecord;
    working.bottomRecord = snapshot.bottomRecord;
    working.cursorRow = snapshot.cursorRow;
    working.bottomRow = snapshot.bottomRow;
    working.shownWidth = snapshot.shownWidth;
    window.textWidth = snapshot.textWidth;
    window.lastField = snapshot.lastField;
    storeViewNumbers(currentWindow);
    showColumnTitles();
    drawRows(working.topRecord, working.bottomRecord);
}

// Empties a slot whose window is closed: its table closed, its blocks freed.
// False when a changed table's header could not be written (shown).
bool releaseSlot(TableWindow& window) {
    const int status = closeTable(window.table);
    window = TableWindow{};
    if (status != TableStatus::ok) {
        showError(tableErrorCode(status, true), colorScheme.errorMessage);
        return false;
    }
    return true;
}

// After the only window was closed: asks for a table until one is open in a
// window in slot 0, or the program ends.
void openNextTable() {
    currentWindow = 0;
    TableWindow& window = slotAt(0);
    for (;;) {
        std::string name;
        if (getFileName(name) != 0) {
            if (askYesNo("Escape is pressed.", "Do you want to quit the program?", attr(colorScheme.errorMessage)) ==
                1) {
                endProgram(ExitStatus::quitAtPrompt);
                return;
            }
            continue;
        }
        window.table.fileName = name;
        const int status = openTable(window.table);
        if (status != TableStatus::ok) {
            showError(tableErrorCode(status, false), colorScheme.errorMessage);
            if (status == TableStatus::noMemory) {
                endProgram(ExitStatus::noMemory);
                return;
            }
            continue;
        }
        newWindowRect.top = windowAreaTop;
        window.window = createTableWindowFrame();
        if (window.window == nullptr) {
            showError(5, colorScheme.errorMessage);
            releaseSlot(window);
            endProgram(ExitStatus::noMemory);
            return;
        }
        if (setUpWindow(0) != 0) {
            // A table without records, or no memory for it: the program cannot
            // go on without a window, so the user names another table.
            closeWindow(window.window);
            window.window = nullptr;
            releaseSlot(window);
            working = WorkingCopy{};
            continue;
        }
        showWindow(window.window, true);
        drawRows(working.topRecord, working.bottomRecord);
        updatePositionMarker();
        return;
    }
}

}  // namespace

int columnWidth(const FieldDescriptor& field) { return field.length >= 10 ? field.length + 2 : 12; }

int lineWidthOf(const TableFile& table) {
    int width = 0;
    for (const FieldDescriptor& field : table.fields) width += columnWidth(field);
    return width;
}

std::string buildColumnTitles(const TableFile& table) {
    const int width = lineWidthOf(table);
    if (width == 0) return {};
    std::string titles(static_cast<std::size_t>(width), static_cast<char>(kDoubleLine));
    std::size_t start = 0;
    for (const FieldDescriptor& field : table.fields) {
        const std::size_t length = static_cast<std::size_t>(std::find(field.name, field.name + 10, '\0') - field.name);
        for (std::size_t k = 0; k < length; ++k) {
            if (field.name[k] != ' ') titles[start + k] = field.name[k];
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

PopupWindow* createTableWindowFrame() {
    return createWindow(newWindowRect.top, newWindowRect.left, newWindowRect.bottom, newWindowRect.right,
                        attr(colorScheme.normalText), attr(colorScheme.promptFrame), attr(colorScheme.currentLine),
                        kDoubleFrame, true);
}

int setUpWindow(int slot) {
    TableWindow& window = slotAt(slot);
    const std::int32_t bottomRow = newWindowRect.bottom - newWindowRect.top - 2;
    window.textWidth = newWindowRect.right - newWindowRect.left - 2;
    newWindowRect.top = laterWindowTop;

    window.searchPosition = -1;
    window.filterPosition = -1;
    window.firstField = 1;
    window.lastField = 0;
    window.blockBegin = -1;
    window.blockEnd = -1;
    window.blockValid = 0;
    window.blockShown = 0;
    window.searchText = std::string(41, ' ');
    releaseRecordCache(working.cache);
    working.topRecord = 0;
    working.cursorRow = 0;
    working.bottomRow = bottomRow;
    working.bottomRecord = bottomRow;
    working.scrollColumn = 0;
    working.shownWidth = 0;
    storeViewNumbers(slot);

    if (window.table.header.recordCount == 0) {
        showError(8, colorScheme.errorMessage);
        return 1;
    }

    const FieldFit fit = fitVisibleFields(window.table, 1, window.textWidth);
    window.lastField = fit.lastField;
    working.shownWidth = fit.shownWidth;
    window.shownWidth = fit.shownWidth;
    window.lineWidth = lineWidthOf(window.table);

    try {
        // A read that fails here is reported when the rows are drawn: the
        // cache tries again then.
        if (setUpRecordCache(working.cache, window.table) == TableStatus::noMemory) throw std::bad_alloc();
        window.fieldOrder.resize(window.table.fieldCount);
        for (std::size_t k = 0; k < window.fieldOrder.size(); ++k) {
            window.fieldOrder[k] = static_cast<std::int16_t>(k);
        }
        window.columnTitles = buildColumnTitles(window.table);
    } catch (const std::bad_alloc&) {
        releaseRecordCache(working.cache);
        window.fieldOrder = {};
        window.columnTitles = {};
        showError(5, colorScheme.errorMessage);
        return 1;
    }
    // A null handle would name the topmost window, which is not this one.
    if (window.window != nullptr) setWindowTitle(window.window, window.columnTitles, working.shownWidth);
    return 0;
}

int getFileName(std::string& destination) {
    const std::uint8_t promptLine = attr(colorScheme.promptLine);
    const std::uint8_t promptFrame = attr(colorScheme.promptFrame);
    const std::uint8_t entryLine = attr(colorScheme.entryLine);
    const std::uint8_t helpLine = attr(colorScheme.helpLine);
    const CursorPosition cursor = getCursorPosition();
    PopupHandle popup = openPopup(12, 4, 16, 75, promptLine, promptFrame, promptFrame, kDoubleFrame, false);
    if (popup) {
        setPopupTitle(*popup, " Get File ");
        putWindowText(*popup, "Name of file to READ :                  ", promptLine, 1, 3);
    }
    char field[42];
    fillBlanks(field, 42);
    putString(field, entryLine, 14, 32);

    std::string name;
    for (;;) {
        putString("Press <Up Arrow> or <Down Arrow> to choose the file", helpLine, 23, 14);
        const int result = inputLine(field, entryLine, 14, 32, 42);
        if (result == 0) {
            name = field;
            break;
        }
        if (result == 3 || result == 4) {
            putString(std::string(46, ' '), helpLine, 23, 14);
            std::string picked;
            if (pickFile(picked, "*.dbf", startDrive, startDirectory, 23, promptLine, promptFrame,
                         attr(colorScheme.menuSelect), helpLine) == 0) {
                name = picked;
                break;
            }
            fillBlanks(field, 42);
            putString(field, entryLine, 14, 32);
            // The picker leaves its folder on the hint row.
            blankHintRow();
            continue;
        }
        if (result == -1) {
            blankHintRow();
            closePopup(popup);
            setCursorPosition(cursor.row, cursor.column);
            return 1;
        }
    }
    destination = formTableName(name);
    closePopup(popup);
    blankHintRow();
    setCursorPosition(cursor.row, cursor.column);
    return 0;
}

int openTableWindow() {
    if (lastWindow >= maxTableWindows - 1) {
        showError(10, colorScheme.errorMessage);
        return 1;
    }
    const int slot = lastWindow + 1;
    const int previous = currentWindow;
    TableWindow& fresh = slotAt(slot);
    for (;;) {
        std::string name;
        if (getFileName(name) != 0) return 1;
        fresh.table.fileName = name;
        const int status = openTable(fresh.table);
        if (status == TableStatus::ok) break;
        showError(tableErrorCode(status, false), colorScheme.errorMessage);
    }

    TableWindow& old = slotAt(previous);
    const bool madeRoom = lastWindow == 0;
    const ViewSnapshot before = takeSnapshot();
    if (madeRoom) {
        setWindowRect(old.window, windowAreaTop, newWindowRect.left, newWindowRect.top - 1, newWindowRect.right);
        fitViewToWindow();
    }
    drawInactive(old.window);

    // Puts the previous window back exactly as it was.
    auto giveUp = [&](bool workingSaved) {
        lastWindow = slot - 1;
        releaseSlot(fresh);
        drawWindowFrame(old.window);
        if (workingSaved) loadWorkingCopy(previous);
        if (madeRoom) restoreSnapshot(before);
        updatePositionMarker();
        return 1;
    };

    lastWindow = slot;
    fresh.window = createTableWindowFrame();
    if (fresh.window == nullptr) {
        showError(5, colorScheme.errorMessage);
        return giveUp(false);
    }
    saveWorkingCopy(previous);
    if (setUpWindow(slot) != 0) {
        closeWindow(fresh.window);
        fresh.window = nullptr;
        return giveUp(true);
    }
    currentWindow = slot;
    showWindow(fresh.window, true);
    drawRows(working.topRecord, working.bottomRecord);
    updatePositionMarker();
    hideCursor();
    return 0;
}

void closeTableWindow() {
    TableWindow& closing = currentTableWindow();
    closeWindow(closing.window);
    closing.window = nullptr;
    working = WorkingCopy{};
    releaseSlot(closing);

    if (lastWindow == 0) {
        openNextTable();
        return;
    }
    for (int i = currentWindow; i < lastWindow; ++i) slotAt(i) = std::move(slotAt(i + 1));
    slotAt(lastWindow) = TableWindow{};
    --lastWindow;
    if (currentWindow > lastWindow) currentWindow = lastWindow;

    TableWindow& current = currentTableWindow();
    PopupWindow* formerTop = topWindow;
    bringToFront(current.window);
    if (formerTop != current.window) drawInactive(formerTop);
    loadWorkingCopy(currentWindow);
    if (lastWindow == 0) {
        setWindowRect(current.window, windowAreaTop, newWindowRect.left, newWindowRect.bottom, newWindowRect.right);
        fitViewToWindow();
    }
    recolourRows(working.topRecord, working.bottomRecord);
    updatePositionMarker();
}

void closeAllWindows() {
    for (int slot = maxTableWindows - 1; slot >= 0; --slot) {
        TableWindow& window = slotAt(slot);
        if (window.window != nullptr) closeWindow(window.window);
        window.window = nullptr;
        releaseSlot(window);
    }
    working = WorkingCopy{};
    currentWindow = 0;
    lastWindow = 0;
    newWindowRect = WindowRect{windowAreaTop, 0, windowAreaBottom, 79};
}

void switchWindow(int slot) {
    if (slot < 0 || slot > lastWindow) return;
    PopupWindow* previous = currentTableWindow().window;
    bringToFront(slotAt(slot).window);
    if (slot != currentWindow) drawInactive(previous);
    saveWorkingCopy(currentWindow);
    currentWindow = slot;
    loadWorkingCopy(slot);
    // Another window on the same file may have added or rewritten records
    // meanwhile; then the rows are drawn afresh instead of only recoloured.
    TableFile& table = slotAt(slot).table;
    const std::uint32_t shownCount = table.header.recordCount;
    const bool changedElsewhere =
        refreshTable(table) != shownCount || writesByOthers(table) != working.cache.othersWritesSeen;
    if (changedElsewhere) {
        drawRows(working.topRecord, working.bottomRecord);
    } else {
        recolourRows(working.topRecord, working.bottomRecord);
    }
    updatePositionMarker();
}

void previousWindow() {
    if (currentWindow > 0) switchWindow(currentWindow - 1);
}

void nextWindow() {
    if (currentWindow < lastWindow) switchWindow(currentWindow + 1);
}

void gotoWindow() {
    std::vector<const char*> items;
    for (int slot = 0; slot <= lastWindow; ++slot) items.push_back(slotAt(slot).table.fileName.c_str());
    items.push_back(nullptr);
    PopupHandle popup = openPopup(10, 10, 15, 69, attr(colorScheme.promptLine), attr(colorScheme.promptFrame),
                                  attr(colorScheme.menuSelect), kDoubleFrame, true);
    if (!popup) return;
    setPopupTitle(*popup, " Goto Window ");
    fillList(*popup, items.data(), 0);
    int selection = currentWindow;
    const int chosen = runList(*popup, selection);
    closePopup(popup);
    if (chosen >= 0 && chosen <= lastWindow) switchWindow(chosen);
}

void resizeTableWindow() {
    resizeWindow(currentTableWindow().window, windowAreaTop, windowAreaBottom);
    fitViewToWindow();
}

void moveTableWindow() {
    moveWindow(currentTableWindow().window, windowAreaTop, windowAreaBottom);
    updatePositionMarker();
}
