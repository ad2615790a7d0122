// Walking a run of records of a table through its record cache, a whole
// cache block at a time, for the search, the filter and the statistics; and
// the question that lets the user stop a long walk.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "table/record_cache.h"
#include "table/table_file.h"

// Lets the user stop a long walk. The walk calls check() between cache blocks;
// the question is asked only once `interval` has passed since it was last asked
// (or since the Interrupt was made), so that looking at the keyboard costs
// nothing per record while a key press is still noticed within a few tens of
// milliseconds.
class Interrupt {
public:
    // Returns true when the walk is to stop (the user answered Yes to the abort
    // question); false lets it go on from where it is.
    using Question = std::function<bool()>;
    using Duration = std::chrono::steady_clock::duration;

    static constexpr Duration defaultInterval = std::chrono::milliseconds(20);

    // An empty question never stops a walk. An interval of 0 asks at every
    // check.
    explicit Interrupt(Question stopRequested = {}, Duration interval = defaultInterval)
        : stopRequested_(std::move(stopRequested)), interval_(interval), last_(std::chrono::steady_clock::now()) {}

    // Whether the walk is to stop now.
    bool check() {
        if (!stopRequested_) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < interval_) return false;
        const bool stop = stopRequested_();
        // The time the user spent answering does not count towards the next question.
        last_ = std::chrono::steady_clock::now();
        return stop;
    }

private:
    Question stopRequested_;
    Duration interval_;
    std::chrono::steady_clock::time_point last_;
};

// Told how many records a long operation has done so far: now and then while
// it runs (every few thousand records), and once more at its end with the
// whole count.
using RecordProgress = std::function<void(std::uint64_t records)>;

// How a walk ended.
enum class WalkStatus {
    completed,   // every record was visited
    found,       // the visitor stopped at a record
    stopped,     // the user stopped it
    readFailed,  // fetchRecord failed
};

struct WalkOutcome {
    WalkStatus status = WalkStatus::completed;
    // found: the record's index (from 0); stopped or readFailed: the index of
    // the record the walk was about to visit; completed: the end index.
    std::uint32_t index = 0;
    TableStatus tableStatus = TableStatus::ok;  // readFailed: what fetchRecord returned
};

// Whether a search or filter may start from `position` (-1 for a new one,
// otherwise the current record's number) in a table of recordCount records:
// not when |position| is greater than recordCount - 1, the two compared as
// unsigned 32-bit numbers. So nothing follows the last record, a new search
// in a table of one record ends at once, and an empty table (whose
// recordCount - 1 wraps to the largest number) lets a new one start.
inline bool walkCanStart(std::int32_t position, std::uint32_t recordCount) {
    const std::uint32_t magnitude =
        position < 0 ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(position))
                     : static_cast<std::uint32_t>(position);
    return magnitude <= recordCount - 1u;
}

// The text of a field in a record as getField hands it to C string functions:
// the field's bytes up to its first NUL, if any.
inline std::string_view fieldText(const char* record, const FieldDescriptor& field) {
    const char* start = record + field.dataAddress;
    const void* nul = std::memchr(start, '\0', field.length);
    return {start, nul == nullptr ? field.length : static_cast<std::size_t>(static_cast<const char*>(nul) - start)};
}

// Makes record n present in the cache, as fetchRecord does. When n is the
// record just after the block, as it is for every block of a walk but the
// first, the block is read from n on rather than from 16 records before it (a
// fetch of record n + 16 reads forward so), so that a walk reads every record
// once; should the cache not hold n after that, record n is fetched plainly.
[[nodiscard]] inline TableStatus fetchRun(TableFile& table, RecordCache& cache, std::uint32_t n, std::uint32_t to) {
    constexpr std::uint32_t keptBehind = 16;
    const bool follows = cache.cachedCount > 0 && n == cache.cacheFirst + cache.cachedCount &&
                         cache.cachedCount == RecordCache::blockRecords;
    if (follows && to >= n + keptBehind && n + keptBehind <= followSharedCount(table) &&
        fetchRecord(table, cache, n + keptBehind) == TableStatus::ok && cache.cacheFirst <= n &&
        n - cache.cacheFirst < cache.cachedCount) {
        return TableStatus::ok;
    }
    return fetchRecord(table, cache, n);
}

// Visits the records with indexes from..to-1 (record numbers from+1..to) in
// order, a run of consecutive records of the cache block at a time. Each run
// is made present with fetchRun (so a record that cannot be read ends the
// walk with readFailed, as a record number above the table's count does) and
// handed to
//     std::uint32_t visit(const char* records, std::uint32_t firstIndex, std::uint32_t count)
// as `count` records of recordLength bytes each, back to back. visit returns
// count to go on, or the offset k < count of a record at which the walk is to
// end as found; that record is then fetched into the record buffer, as a
// record-by-record walk would leave it. Between runs the interrupt is checked.
template <class Visit>
WalkOutcome walkRecords(TableFile& table, RecordCache& cache, std::uint32_t from, std::uint32_t to,
                        Interrupt& interrupt, Visit&& visit) {
    std::uint32_t index = from;
    while (index < to) {
        if (index != from && interrupt.check()) return {WalkStatus::stopped, index, TableStatus::ok};
        const TableStatus status = fetchRun(table, cache, index + 1, to);
        if (status != TableStatus::ok) return {WalkStatus::readFailed, index, status};
        // fetchRun succeeded: the record lies in the block, and in the table.
        const std::uint32_t slot = index + 1 - cache.cacheFirst;
        std::uint32_t count = std::min(cache.cachedCount - slot, to - index);
        count = std::min(count, table.header.recordCount - index);
        const char* records = cache.cache.data() + static_cast<std::size_t>(slot) * cache.recordLength;
        const std::uint32_t used = visit(records, index, count);
        if (used < count) {
            // The record lies in the block just walked: the fetch copies it.
            (void)fetchRecord(table, cache, index + used + 1);
            return {WalkStatus::found, index + used, TableStatus::ok};
        }
        index += count;
    }
    return {WalkStatus::completed, index, TableStatus::ok};
}
