/*
 * Marks the ends of the current table window's block, sets records' deletion flags one at a time
 * or across the block, copies the block over later records, and prints it. Every command works on
 * session.currentTableWindow(): the block's ends and its blockValid and blockShown flags live in
 * that window, settleBlock brings validity up to date after an end moves, and blockUsable gates
 * the block commands. Each write goes through changeRecord, then updateCachedRecord, so the
 * window's cache holds what the file now holds. After a command the window's rows are recoloured
 * or redrawn, or the current record's mark is shown again.
 */
#include "browse/blocks.h"

#include <algorithm>
#include <new>
#include <vector>

#include "browse/browse_view.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "print/block_print.h"
#include "screen/screen.h"
#include "table/record_cache.h"
#include "table/table_file.h"
#include "ui/messages.h"

namespace {

// After an end was set: valid when both ends are set and in order.
void settleBlock(TableWindow& window) {
    // Setting either end always shows the block; -1 means an end not set yet. With begin 5 and end
    // 3 the block stays invalid until the end moves to 5 or later.
    window.blockShown = 1;
    window.blockValid = window.blockBegin != -1 && window.blockEnd != -1 && window.blockBegin <= window.blockEnd ? 1 : 0;
}

void recolourWindow(Session& session) {
    recolourWindowRows(session);
}

// Reads the current record through the cache and shows its deletion mark.
void refreshDeletedMark(Session& session) {
    TableWindow& window = session.currentTableWindow();
    // Indexes count from 0 and record numbers from 1; the sum is taken in 64 bits so that index +
    // 1 cannot overflow.
    const TableStatus status =
        fetchRecord(window.table, window.cache, static_cast<std::uint32_t>(std::int64_t{session.currentRecordIndex()} + 1));
    if (status != TableStatus::ok) {
        showTableError(session, status, false);
        return;
    }
    // Byte 0 of the record buffer is the deletion flag: '*' means deleted.
    showDeletedMark(session, window.table.record[0] == '*');
}

}  // namespace

bool blockUsable(const TableWindow& window) { return window.blockValid == 1 && window.blockShown == 1; }

void markBlockBegin(Session& session) {
    TableWindow& window = session.currentTableWindow();
    window.blockBegin = session.currentRecordIndex();
    settleBlock(window);
    recolourWindow(session);
}

void markBlockEnd(Session& session) {
    TableWindow& window = session.currentTableWindow();
    window.blockEnd = session.currentRecordIndex();
    settleBlock(window);
    recolourWindow(session);
}

void markAllRecords(Session& session) {
    TableWindow& window = session.currentTableWindow();
    window.blockBegin = 0;
    // Taken in 64 bits: an empty table gives -1 rather than a wrapped count, and the check below
    // then leaves the block invalid.
    window.blockEnd = static_cast<std::int32_t>(std::int64_t{window.table.header.recordCount} - 1);
    window.blockShown = 1;
    window.blockValid = window.blockEnd >= 0 ? 1 : 0;
    recolourWindow(session);
}

void toggleBlockShown(Session& session) {
    TableWindow& window = session.currentTableWindow();
    window.blockShown = window.blockShown == 0 ? 1 : 0;
    recolourWindow(session);
}

int setDeletionMark(Session& session, std::int32_t i, int mode) {
    TableWindow& window = session.currentTableWindow();
    TableFile& table = window.table;
    const auto number = static_cast<std::uint32_t>(std::int64_t{i} + 1);
    // The record as the file holds it, its mark changed and written back
    // under one lock: an edit another program made meanwhile stays.
    const TableStatus written = changeRecord(table, number, [mode](TableFile& changed) {
        char& flag = changed.record[0];
        switch (mode) {
            case DeletionMode::deleted: flag = '*'; break;
            case DeletionMode::live: flag = ' '; break;
            // Toggle: any byte other than '*' becomes '*'.
            default: flag = flag == '*' ? ' ' : '*'; break;
        }
    });
    if (written != TableStatus::ok) {
        showTableError(session, written, written != TableStatus::noRecord);
        return 1;
    }
    // The cache is refreshed only after a successful write; after a failed write it keeps its old
    // copy.
    updateCachedRecord(table, window.cache, number);
    return 0;
}

int setBlockDeletionMarks(Session& session, int mode) {
    const TableWindow& window = session.currentTableWindow();
    if (!blockUsable(window)) return 0;
    int failed = 0;
    // The ends are read once: an error box in between changes nothing of them.
    const std::int64_t begin = window.blockBegin;
    const std::int64_t end = window.blockEnd;
    // A failure does not stop the loop: each failed record shows its own error and is counted, and
    // the rest are still marked.
    for (std::int64_t i = begin; i <= end; ++i) failed += setDeletionMark(session, static_cast<std::int32_t>(i), mode);
    return failed;
}

void toggleRecordDeletion(Session& session) {
    if (refuseReadOnly(session, session.currentTableWindow().table)) return;
    setDeletionMark(session, session.currentRecordIndex(), DeletionMode::toggle);
    // Read again from the cache so the status row shows the flag as the file now holds it, or
    // unchanged when the write failed.
    refreshDeletedMark(session);
}

void deleteBlock(Session& session) {
    if (refuseReadOnly(session, session.currentTableWindow().table)) return;
    if (!blockUsable(session.currentTableWindow())) return;
    setBlockDeletionMarks(session, DeletionMode::deleted);
    refreshDeletedMark(session);
}

void recallBlock(Session& session) {
    if (refuseReadOnly(session, session.currentTableWindow().table)) return;
    if (!blockUsable(session.currentTableWindow())) return;
    setBlockDeletionMarks(session, DeletionMode::live);
    refreshDeletedMark(session);
}

int copyBlock(Session& session) {
    TableWindow& window = session.currentTableWindow();
    TableFile& table = window.table;
    if (refuseReadOnly(session, table)) return 1;
    if (!blockUsable(window)) {
        showError(session, Error::noBlock, session.colors.errorMessage);
        return 1;
    }
    const std::int32_t current = session.currentRecordIndex();
    // Example: with block 3..6, current 4 is refused. Current 2 is allowed, because each
    // destination s-1 is written only after source s was read. Current 8 writes 8..11 and never
    // touches the sources.
    if (window.blockBegin <= current && current <= window.blockEnd) {
        showError(session, Error::blocksOverlap, session.colors.errorMessage);
        return 1;
    }
    std::vector<char> source;
    try {
        // The record buffer is reused by changeRecord, so each source record is copied out here
        // first. One buffer the size of a record serves the whole loop.
        source.resize(table.record.size());
    } catch (const std::bad_alloc&) {
        showError(session, Error::noMemory, session.colors.errorMessage);
        return 1;
    }
    // Copying runs forward and the destination never starts inside the
    // block, so a source record is always read before anything is written
    // over it: a destination just before the block still gets every record
    // as it was.
    const std::int64_t recordCount = table.header.recordCount;
    std::int64_t d = current;
    // Example: with 10 records, block 0..4 and current 7, the loop copies records 0, 1 and 2 into
    // 7, 8 and 9, then stops at the table's end.
    for (std::int64_t s = window.blockBegin; s <= window.blockEnd && d < recordCount; ++s, ++d) {
        TableStatus status = fetchRecord(table, window.cache, static_cast<std::uint32_t>(s + 1));
        if (status != TableStatus::ok) {
            showTableError(session, status, false);
            return 1;
        }
        std::copy(table.record.begin(), table.record.end(), source.begin());
        const auto destination = static_cast<std::uint32_t>(d + 1);
        // Everything but the deletion flag: the destination stays deleted or
        // live, as the file holds it now.
        status = changeRecord(table, destination, [&source](TableFile& changed) {
            // The copy starts at offset 1, so the flag byte is skipped.
            std::copy(source.begin() + 1, source.end(), changed.record.begin() + 1);
        });
        if (status != TableStatus::ok) {
            showTableError(session, status, status != TableStatus::noRecord);
            return 1;
        }
        updateCachedRecord(table, window.cache, destination);
    }
    return 0;
}

void copyBlockCommand(Session& session) {
    copyBlock(session);
    // The rows are redrawn even when copyBlock failed, because records copied before the failure
    // stay written.
    drawWindowRows(session);
}

BlockPrint printCurrentBlock(Session& session) {
    TableWindow& window = session.currentTableWindow();
    return printBlock(session, window.table, window.cache,
                      {window.blockBegin, window.blockEnd, window.blockValid, window.blockShown});
}

void printBlockCommand(Session& session) {
    printCurrentBlock(session);
    hideCursor(session);
}
