#include "browse/table_window.h"

#include <utility>

std::array<TableWindow, maxTableWindows> tableWindows;
int currentWindow = 0;
int lastWindow = 0;
WorkingCopy working;

void saveWorkingCopy(int slot) {
    storeViewNumbers(slot);
    tableWindows[static_cast<std::size_t>(slot)].cache = std::move(working.cache);
    working.cache = RecordCache{};
}

void loadWorkingCopy(int slot) {
    TableWindow& window = tableWindows[static_cast<std::size_t>(slot)];
    working.topRecord = window.topRecord;
    working.bottomRecord = window.bottomRecord;
    working.cursorRow = window.cursorRow;
    working.bottomRow = window.bottomRow;
    working.shownWidth = window.shownWidth;
    working.scrollColumn = window.scrollColumn;
    working.cache = std::move(window.cache);
    window.cache = RecordCache{};
}

void storeViewNumbers(int slot) {
    TableWindow& window = tableWindows[static_cast<std::size_t>(slot)];
    window.topRecord = working.topRecord;
    window.bottomRecord = working.bottomRecord;
    window.cursorRow = working.cursorRow;
    window.bottomRow = working.bottomRow;
    window.shownWidth = working.shownWidth;
    window.scrollColumn = working.scrollColumn;
}
