#include "browse/blocks.h"

#include <algorithm>
#include <new>
#include <vector>

#include "screen/color_scheme.h"
#include "app/messages.h"
#include "browse/browse_view.h"
#include "browse/table_window.h"
#include "print/block_print.h"
#include "screen/screen.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace {

constexpr ErrorCode kNoMemory = 5;
constexpr ErrorCode kNoBlock = 23;
constexpr ErrorCode kBlocksOverlap = 24;

void showTableError(int status, bool writing) {
    showError(static_cast<ErrorCode>(tableErrorCode(status, writing)), colorScheme.errorMessage);
}

// After an end was set: valid when both ends are set and in order.
void settleBlock(TableWindow& window) {
    window.blockShown = 1;
    window.blockValid = window.blockBegin != -1 && window.blockEnd != -1 && window.blockBegin <= window.blockEnd ? 1 : 0;
}

void recolourWindow() { recolourRows(working.topRecord, working.bottomRecord); }

// Reads the current record through the cache and shows its deletion mark.
void refreshDeletedMark() {
    TableWindow& window = currentTableWindow();
    const int status =
        fetchRecord(window.table, working.cache, static_cast<std::uint32_t>(currentRecordIndex()) + 1);
    if (status != TableStatus::ok) {
        showTableError(status, false);
        return;
    }
    showDeletedMark(window.table.record[0] == '*');
}

}  // namespace

bool blockUsable(const TableWindow& window) { return window.blockValid == 1 && window.blockShown == 1; }

void markBlockBegin() {
    TableWindow& window = currentTableWindow();
    window.blockBegin = currentRecordIndex();
    settleBlock(window);
    recolourWindow();
}

void markBlockEnd() {
    TableWindow& window = currentTableWindow();
    window.blockEnd = currentRecordIndex();
    settleBlock(window);
    recolourWindow();
}

void markAllRecords() {
    TableWindow& window = currentTableWindow();
    window.blockBegin = 0;
    window.blockEnd = static_cast<std::int32_t>(window.table.header.recordCount) - 1;
    window.blockShown = 1;
    window.blockValid = window.blockEnd >= 0 ? 1 : 0;
    recolourWindow();
}

void toggleBlockShown() {
    TableWindow& window = currentTableWindow();
    window.blockShown = window.blockShown == 0 ? 1 : 0;
    recolourWindow();
}

int setDeletionMark(std::int32_t i, int mode) {
    TableWindow& window = currentTableWindow();
    TableFile& table = window.table;
    const auto number = static_cast<std::uint32_t>(i) + 1;
    const int read = readRecord(table, number);
    if (read != TableStatus::ok) {
        showTableError(read, false);
        return 1;
    }
    char& flag = table.record[0];
    switch (mode) {
        case DeletionMode::deleted: flag = '*'; break;
        case DeletionMode::live: flag = ' '; break;
        default: flag = flag == '*' ? ' ' : '*'; break;
    }
    const int written = writeRecord(table, number);
    if (written != TableStatus::ok) {
        showTableError(written, true);
        return 1;
    }
    updateCachedRecord(table, working.cache, number);
    return 0;
}

int setBlockDeletionMarks(int mode) {
    const TableWindow& window = currentTableWindow();
    if (!blockUsable(window)) return 0;
    int failed = 0;
    // The ends are read once: an error box in between changes nothing of them.
    const std::int32_t begin = window.blockBegin;
    const std::int32_t end = window.blockEnd;
    for (std::int32_t i = begin; i <= end; ++i) failed += setDeletionMark(i, mode);
    return failed;
}

void toggleRecordDeletion() {
    setDeletionMark(currentRecordIndex(), DeletionMode::toggle);
    refreshDeletedMark();
}

void deleteBlock() {
    if (!blockUsable(currentTableWindow())) return;
    setBlockDeletionMarks(DeletionMode::deleted);
    refreshDeletedMark();
}

void recallBlock() {
    if (!blockUsable(currentTableWindow())) return;
    setBlockDeletionMarks(DeletionMode::live);
    refreshDeletedMark();
}

int copyBlock() {
    TableWindow& window = currentTableWindow();
    TableFile& table = window.table;
    if (!blockUsable(window)) {
        showError(kNoBlock, colorScheme.errorMessage);
        return 1;
    }
    const std::int32_t current = currentRecordIndex();
    if (window.blockBegin <= current && current <= window.blockEnd) {
        showError(kBlocksOverlap, colorScheme.errorMessage);
        return 1;
    }
    std::vector<char> source;
    try {
        source.resize(table.record.size());
    } catch (const std::bad_alloc&) {
        showError(kNoMemory, colorScheme.errorMessage);
        return 1;
    }
    // Copying runs forward and the destination never starts inside the
    // block, so a source record is always read before anything is written
    // over it: a destination just before the block still gets every record
    // as it was.
    const std::int64_t recordCount = table.header.recordCount;
    std::int64_t d = current;
    for (std::int64_t s = window.blockBegin; s <= window.blockEnd && d < recordCount; ++s, ++d) {
        int status = fetchRecord(table, working.cache, static_cast<std::uint32_t>(s + 1));
        if (status != TableStatus::ok) {
            showTableError(status, false);
            return 1;
        }
        std::copy(table.record.begin(), table.record.end(), source.begin());
        const auto destination = static_cast<std::uint32_t>(d + 1);
        status = fetchRecord(table, working.cache, destination);
        if (status != TableStatus::ok) {
            showTableError(status, false);
            return 1;
        }
        // Everything but the deletion flag: the destination stays deleted or live.
        std::copy(source.begin() + 1, source.end(), table.record.begin() + 1);
        status = writeRecord(table, destination);
        if (status != TableStatus::ok) {
            showTableError(status, true);
            return 1;
        }
        updateCachedRecord(table, working.cache, destination);
    }
    return 0;
}

void copyBlockCommand() {
    copyBlock();
    drawRows(working.topRecord, working.bottomRecord);
}

void printBlockCommand() {
    printCurrentBlock();
    hideCursor();
}
