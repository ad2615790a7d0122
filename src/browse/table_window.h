// The open tables and their browse windows: up to 20 slots, the current one,
// and the working copy of the current window's view.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "table/record_cache.h"
#include "table/table_file.h"

struct PopupWindow;

// The per-table state every browse, edit and analysis command works on.
// Record indexes count from 0; the table operations count from 1.
struct TableWindow {
    TableFile table;
    PopupWindow* window = nullptr;  // the stacked window on the screen
    // Every field's name at the start of its column, the rest 0xCD:
    // lineWidth - 1 characters.
    std::string columnTitles;
    RecordCache cache;
    std::int32_t scrollColumn = 0;  // offset in the record line of the first visible column
    std::int32_t lineWidth = 0;     // sum of all column widths
    std::int32_t shownWidth = 0;    // characters of the record line shown
    std::int32_t topRecord = 0;
    std::int32_t bottomRecord = 0;  // topRecord + bottomRow, even past the last record
    std::int32_t cursorRow = 0;
    std::int32_t bottomRow = 0;     // last interior row: window bottom - top - 2
    std::int32_t textWidth = 0;     // window right - left - 2
    std::int32_t firstField = 1;    // leftmost visible field, from 1
    std::int32_t lastField = 0;     // rightmost visible field, from 1
    std::int32_t searchPosition = -1;
    std::int32_t filterPosition = -1;
    std::string searchText = std::string(41, ' ');
    std::int32_t blockBegin = -1;
    std::int32_t blockEnd = -1;
    std::int16_t blockValid = 0;
    std::int16_t blockShown = 0;
    std::array<std::uint8_t, 47> filterSpec{};
    // Field numbers from 0 in the order the record form visits them.
    std::vector<std::int16_t> fieldOrder;
    int fieldOrderCount() const { return static_cast<int>(fieldOrder.size()); }
};

// The eight view values that live outside the slot while a window is current.
struct WorkingCopy {
    std::int32_t topRecord = 0;
    std::int32_t bottomRecord = 0;
    std::int32_t cursorRow = 0;
    std::int32_t bottomRow = 0;
    std::int32_t shownWidth = 0;
    std::int32_t scrollColumn = 0;
    RecordCache cache;  // cacheFirst lives in it
};

inline constexpr int maxTableWindows = 20;

// Slots 0..lastWindow are in use, in the order the tables were opened.
extern std::array<TableWindow, maxTableWindows> tableWindows;
extern int currentWindow;
extern int lastWindow;
extern WorkingCopy working;

inline TableWindow& currentTableWindow() { return tableWindows[static_cast<std::size_t>(currentWindow)]; }
// The current record's index (from 0): topRecord + cursorRow of the working copy.
inline std::int32_t currentRecordIndex() { return working.topRecord + working.cursorRow; }

// Brings the slot's eight view values up to date from the working copy. The
// record cache is handed over, not copied: until the next loadWorkingCopy the
// working copy holds none.
void saveWorkingCopy(int slot);
// Makes the slot's eight view values the working copy, taking over its record
// cache (the slot keeps an empty one while it is current).
void loadWorkingCopy(int slot);
// Copies the six view numbers of the working copy into the slot, leaving the
// cache where it is: for the changes that go to both at once.
void storeViewNumbers(int slot);
