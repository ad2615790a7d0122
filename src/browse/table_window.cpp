#include "browse/table_window.h"

#include <utility>

std::array<TableWindow, maxTableWindows> tableWindows;
int currentWindow = 0;
int lastWindow = 0;
WorkingCopy working;

namespace {

// The six view numbers a slot and the working copy both keep, either way.
template <typename From, typename To>
void copyViewNumbers(const From& from, To& to) {
    to.topRecord = from.topRecord;
    to.bottomRecord = from.bottomRecord;
    to.cursorRow = from.cursorRow;
    to.bottomRow = from.bottomRow;
    to.shownWidth = from.shownWidth;
    to.scrollColumn = from.scrollColumn;
}

}  // namespace

void saveWorkingCopy(int slot) {
    storeViewNumbers(slot);
    tableWindows[static_cast<std::size_t>(slot)].cache = std::move(working.cache);
    working.cache = RecordCache{};
}

void loadWorkingCopy(int slot) {
    TableWindow& window = tableWindows[static_cast<std::size_t>(slot)];
    copyViewNumbers(window, working);
    working.cache = std::move(window.cache);
    window.cache = RecordCache{};
}

void storeViewNumbers(int slot) {
    copyViewNumbers(working, tableWindows[static_cast<std::size_t>(slot)]);
}
