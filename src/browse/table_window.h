// A table window's slot: the open table, its browse window, its view and
// record cache. The current window's slot is the one copy of its view.
// The slots themselves are kept by the session.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "browse/filter_condition.h"
#include "table/record_cache.h"
#include "table/table_file.h"

struct StackedWindow;

// The per-table state every browse, edit and analysis command works on.
// Record indexes count from 0; the table operations count from 1.
struct TableWindow {
    TableFile table;
    StackedWindow* window = nullptr;  // the stacked window on the screen
    // Every field's name at the start of its column, the rest the double line:
    // lineWidth - 1 characters.
    std::u32string columnTitles;
    // The read cache of the window's records; the only one the window has.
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
    FilterCondition filter;
    // Field numbers from 0 in the order the record form visits them.
    std::vector<std::int16_t> fieldOrder;
    int fieldOrderCount() const { return static_cast<int>(fieldOrder.size()); }
};

inline constexpr int maxTableWindows = 20;


