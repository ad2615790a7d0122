// Walking a run of records of a table, many records at a time straight from
// the file, for the search, the filter and the statistics; and the question
// that lets the user stop a long walk.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "table/record_cache.h"
#include "table/table_file.h"

// Lets the user stop a long walk. The walk calls check() between runs;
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

// Where a walk takes its records from.
enum class RunSource {
    // A read-only mapping of the file, where the system grants one (reads
    // otherwise, and always for a table read into the shown layout).
    mapped,
    // Positioned reads of many records at a time into a buffer.
    read,
};

// A read-only mapping of part of a table's file (whole pages), unmapped when
// the last RecordCache holding it lets go.
class RecordMapping {
public:
    RecordMapping(char* base, std::size_t length, std::uint64_t fileStart, std::uint64_t device, std::uint64_t inode)
        : base(base), length(length), fileStart(fileStart), device(device), inode(inode) {}
    ~RecordMapping();
    RecordMapping(const RecordMapping&) = delete;
    RecordMapping& operator=(const RecordMapping&) = delete;

    char* const base;
    const std::size_t length;
    const std::uint64_t fileStart;  // the file offset of base
    const std::uint64_t device;     // the file mapped
    const std::uint64_t inode;
    // Pages of it were replaced by zeros (the file was cut short under it):
    // no walk reads through it again.
    bool spoiled = false;
};

// The runs of consecutive records a walk hands its visitor, taken straight
// from the file rather than through the record cache's block: every record
// is read once, and the block the browse window shows stays as it is.
// Records are counted as fetchRecord counts them (followSharedCount), and
// only whole records the file holds are handed out.
//
// The mapped source reads through cache.mapping, made or moved on as the walk
// needs and kept for the next walk. Another program may shrink the file while
// it is read: the pages past its new end then read as zeros instead of
// raising SIGBUS (a handler, in place while the runs exist, puts a page of
// zeros where the read failed and notes it), intactRecords() tells the walk
// where the run stopped being the file's, and the mapping is dropped. One
// walk at a time maps: the handler is the process's while a RecordRuns of a
// mapped source exists.
class RecordRuns {
public:
    // Records handed to the visitor at a time: between two runs the walk asks
    // its Interrupt, so a run is kept as short as a cache block.
    static constexpr std::uint32_t runRecords = RecordCache::blockRecords;
    // Bytes read at once on the read path.
    static constexpr std::size_t readBytes = std::size_t{1} << 18;
    // The most bytes of the file one mapping covers: a larger table is mapped
    // a window at a time.
    static constexpr std::uint64_t windowBytes = sizeof(void*) >= 8 ? std::uint64_t{1} << 30 : std::uint64_t{1} << 24;

    struct Run {
        const char* records = nullptr;  // count records of recordLength bytes, back to back
        std::uint32_t count = 0;
        TableStatus status = TableStatus::ok;  // noRecord, readFailed or noMemory: no run
    };

    // windowLimit: the most bytes a mapping covers (tests make it small).
    RecordRuns(TableFile& table, RecordCache& cache, RunSource source, std::uint64_t windowLimit = windowBytes);
    ~RecordRuns();
    RecordRuns(const RecordRuns&) = delete;
    RecordRuns& operator=(const RecordRuns&) = delete;

    // The records from index `index` (record number index + 1) on, at most
    // runRecords and none from `to` on. Status noRecord when index is at or
    // past the record count, readFailed when the file does not hold record
    // index + 1 whole (or the read fails), noMemory when no buffer can be had.
    Run next(std::uint32_t index, std::uint32_t to);

    // How many records of the run last handed out were read whole: its count,
    // or fewer when the file was cut short under the mapping while they were
    // read (the records from there on read as zeros).
    std::uint32_t intactRecords() const;

    // Whether the runs come from a mapping (false once the read path is taken).
    bool mapped() const { return mapped_; }

private:
    Run nextMapped(std::uint64_t offset, std::uint32_t count, std::uint32_t last);
    Run nextRead(std::uint64_t offset, std::uint32_t index, std::uint32_t count, std::uint32_t last);
    bool askFileSize();
    bool mapWindow(std::uint64_t offset, std::uint64_t end);
    void guard();

    TableFile& table_;
    RecordCache& cache_;
    std::size_t stored_;  // a record's length in the file
    bool mapped_;
    std::uint64_t windowLimit_;
    std::uint64_t knownSize_ = 0;  // the file's size as last asked, and which file it is
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool sizeAsked_ = false;
    bool guarded_ = false;  // the bus-error handler is in place
    // The read path: records [bufferFirst_, bufferFirst_ + bufferCount_) in buffer_.
    std::vector<char> buffer_;
    std::vector<char> shown_;
    std::uint32_t bufferFirst_ = 0;
    std::uint32_t bufferCount_ = 0;
    Run last_;
};

// Visits the records with indexes from..to-1 (record numbers from+1..to) in
// order, a run of at most RecordRuns::runRecords consecutive records at a
// time, read from the file by RecordRuns (so a record that cannot be read
// ends the walk with readFailed, as a record number above the table's count
// does). Each run is handed to
//     std::uint32_t visit(const char* records, std::uint32_t firstIndex, std::uint32_t count)
// as `count` records of recordLength bytes each, back to back. visit returns
// count to go on, or the offset k < count of a record at which the walk is to
// end as found; that record is then fetched into the record buffer through
// the cache, as a record-by-record walk would leave it. Between runs the
// interrupt is checked. A run whose file was cut short while it was visited
// ends the walk with readFailed at its first record not read whole, unless
// the visitor stopped before it.
template <class Visit>
WalkOutcome walkRecords(TableFile& table, RecordCache& cache, std::uint32_t from, std::uint32_t to,
                        Interrupt& interrupt, Visit&& visit, RunSource source = RunSource::mapped) {
    RecordRuns runs(table, cache, source);
    std::uint32_t index = from;
    while (index < to) {
        if (index != from && interrupt.check()) return {WalkStatus::stopped, index, TableStatus::ok};
        const RecordRuns::Run run = runs.next(index, to);
        if (run.status != TableStatus::ok) return {WalkStatus::readFailed, index, run.status};
        const std::uint32_t used = visit(run.records, index, run.count);
        const std::uint32_t intact = runs.intactRecords();
        if (used < intact) {
            // The record the visitor stopped at goes into the record buffer;
            // should the file no longer give it, the walk ends as a failed read.
            const TableStatus fetched = fetchRecord(table, cache, index + used + 1);
            if (fetched != TableStatus::ok) return {WalkStatus::readFailed, index + used, fetched};
            return {WalkStatus::found, index + used, TableStatus::ok};
        }
        if (intact < run.count) return {WalkStatus::readFailed, index + intact, TableStatus::readFailed};
        index += run.count;
    }
    return {WalkStatus::completed, index, TableStatus::ok};
}
