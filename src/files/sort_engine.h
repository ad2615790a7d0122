// Sorting the records of a table: an external merge sort of fixed-length
// records, and the sort of a block of records into a new table.
//
// Runs of up to c = work area / (record length + 4) records are sorted in
// memory (each record takes its bytes plus a 4-byte reference) and written to
// a work file. When the run buffers of the final merge would hold fewer than
// 2 records each, pairs of runs are merged into a second work file (a merge
// pass), doubling the run length, until they hold 2 or more. Records with
// equal keys keep the order in which they were given.
//
// Beside the area, a run of records of 28 bytes or more is sorted through
// 8-byte entries, two arrays of them taking at most half the area again: each
// record's key is read as a string of bytes that compares as the records do
// (letters folded, nothing after a NUL, numbers as ordered bit patterns,
// descending keys inverted); the bits that vary among the first 8 of those
// bytes and the record's place in the run share one entry, which a radix sort
// puts in order. Records whose entries tie are put in order by the next 8
// bytes of their keys, and so on, ties left at the end keeping their places.
// Shorter records are sorted by a comparison sort of their references.
//
// Work files are unnamed temporary files in the folder of the new table
// (O_TMPFILE; a file system without it gets a mkstemp name removed at once):
// they follow no planted link, collide with no other sort, and vanish on
// every way out, a crash included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "table/clock.h"
#include "table/record_cache.h"
#include "table/record_walk.h"
#include "table/table_file.h"

// One key: `length` bytes from byte `offset` of the record, counted from 1
// (byte 1 is the deletion flag, so a table's first field starts at 2).
struct SortKey {
    std::uint32_t offset = 1;
    std::uint32_t length = 0;
    char order = 'a';  // 'a' ascending (all the sort command builds), 'd' descending
    // Compared as the numbers the bytes show (fields of binary numeric types),
    // not byte by byte.
    bool byValue = false;
};

// The work area of the sort command: large tables sort in one or two passes.
inline constexpr std::size_t commandWorkAreaBytes = std::size_t{64} << 20;
// The small area the engine was first built around (50000 bytes).
inline constexpr std::size_t smallWorkAreaBytes = 50000;

// The keys for fields chosen in order (indexes from 0, as chooseFieldOrder
// gives them): each field's place in the record + 1, its length. With no
// field chosen, one key over the whole record, deletion flag first, so that
// live records come before deleted ones. Indexes outside the table are
// skipped.
std::vector<SortKey> sortKeysForFields(const TableFile& table, const std::vector<std::int16_t>& fields);

// Compares two records by the keys in order: for each key its bytes are
// compared as unsigned characters, letters a to z taken as upper case, the
// key ending early where both records hold a NUL byte; the first key that
// differs decides, turned round when its order is 'd'. A key byValue (a field
// whose row sorts by value: I, +, B, O, Y) compares the numbers its text shows
// instead. Returns <0, 0 or >0.
int compareByKeys(const std::vector<SortKey>& keys, const char* a, const char* b);

// What a sort did, for the curious (tests, benchmarks).
struct SortStatistics {
    std::uint64_t records = 0;       // records given
    std::uint32_t runCapacity = 0;   // c
    std::uint64_t runsWritten = 0;   // sorted runs written to the first work file
    std::uint32_t mergePasses = 0;   // passes through the second work file
    std::uint64_t mergeRuns = 0;     // runs of the final merge (0 when all stayed in memory)
    std::uint64_t bufferRecords = 0; // b: records per run buffer in the final merge
    std::uint32_t workFilesMade = 0;
};

// One sort, from beginSort until nextSortedRecord gives no record; the work
// area and work files are released then, when the state is destroyed, or by
// the next beginSort, whichever comes first.
class SortState {
public:
    SortState();
    ~SortState();
    SortState(const SortState&) = delete;
    SortState& operator=(const SortState&) = delete;

    const SortStatistics& statistics() const { return statistics_; }

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
    SortStatistics statistics_;

    friend int beginSort(SortState&, std::uint16_t, const std::vector<SortKey>&, std::size_t, const std::string&);
    friend int addRecords(SortState&, const char*, std::size_t);
    friend int finishRecords(SortState&);
    friend int nextSortedRecord(SortState&, const char*&);
    friend int nextSortedRecords(SortState&, char*, std::size_t, std::size_t&);
};

// Starts a sort of records of `recordLength` bytes by `keys` (keys reaching
// past the record are cut to it), with a work area of `workAreaBytes` and the
// work files in `workDirectory`. An area too small for 4 records with their
// references is enlarged to that. Returns 0, or -1 when no work area can be
// allocated (the requested size, then halves of it down to 10240 bytes, are
// tried) or the record length is 0.
int beginSort(SortState& sort, std::uint16_t recordLength, const std::vector<SortKey>& keys,
              std::size_t workAreaBytes, const std::string& workDirectory);

// Adds a record (recordLength bytes, copied). Returns 0; 1 when a work file
// cannot be made or written (ErrorCode 38); -1 when no sort is under way.
int addRecord(SortState& sort, const char* record);
// Adds `count` records lying back to back, as addRecord one after the other.
int addRecords(SortState& sort, const char* records, std::size_t count);

// Ends the adding: sorts and writes the last run and prepares the merge,
// with the merge passes it needs. Returns 0; 1 when a work file cannot be
// made, written or read (ErrorCode 38); -1 when memory runs out for the run
// descriptors or no sort is under way.
int finishRecords(SortState& sort);

// Sets `record` to the next record in key order (valid until the next call)
// or to nullptr when all were given, which ends the sort and releases the work
// area and the work files. Returns 0; 1 when a work file cannot be read (the
// sort is ended and `record` is nullptr).
int nextSortedRecord(SortState& sort, const char*& record);
// Copies up to `most` (1 or more) of the next records in key order back to
// back into `into` and sets `count` to how many; a count of 0 means all were given and
// ends the sort as nextSortedRecord's nullptr does. Returns 0; 1 when a work
// file cannot be read (the sort is ended and `count` is 0).
int nextSortedRecords(SortState& sort, char* into, std::size_t most, std::size_t& count);

// An unnamed read-write file in `directory`, gone when it is closed: O_TMPFILE,
// or where the file system lacks it a fresh mkstemp name removed at once.
// Returns the descriptor, or -1 when neither can be made.
int openWorkFile(const std::string& directory);
// The fallback of openWorkFile alone (a named file, removed at once).
int openUnlinkedWorkFile(const std::string& directory);

struct SortProgress {
    RecordProgress read;
    RecordProgress written;
};

// What the sort command asks: the records with indexes blockBegin to
// blockEnd (from 0, both included) sorted by `keys` into the new table
// `newName` (formed by formNewTableName), with a work area of workAreaBytes.
// An existing file of that name, or of its .cpg or memo file, is replaced
// only as `placement` says. `statistics`, when given, gets what the sort did;
// `progress`, when given, is told the records read and the records written as
// the sort goes on.
struct SortRequest {
    std::uint32_t blockBegin = 0;
    std::uint32_t blockEnd = 0;
    std::vector<SortKey> keys;
    std::string newName;
    std::size_t workAreaBytes = commandWorkAreaBytes;
    NewTablePlacement placement{};
    SortProgress progress{};
    SortStatistics* statistics = nullptr;
};

// The sort command's work: sorts the block of `source`, read through `cache`,
// as `request` says; the new table gets the source's structure and the
// records whole as the file stores them, deletion flags included (a table
// read into the shown layout is sorted by its shown values, and its stored
// records are moved). A source with memo fields gives the
// new table a memo file of the same kind holding the texts of its records
// (newMemoFileName), the references rewritten to them. The new table is built
// under no name in its folder, written in bulk, completed with the clock's
// date and its record count, flushed to disk, and only then takes its name,
// its memo file right after it: a kill or a full disk at any moment leaves
// the old file as it was or the new table complete. The new table is made
// before any record is read, so one that cannot be made is refused before
// the sort reads the block. The work files go into
// the same folder. Returns 0, or the ErrorCode to show: 5 when no work area
// can be allocated or memory runs out; 7 when a record cannot be read (or
// `source` is not open); 38 when a work file cannot be made or used; 29 when
// the new table cannot be created (or is a table still open, the source
// included, or its memo file would be the source's); 6 when writing,
// completing or placing it fails. Nothing is left behind on any failure.
int sortBlockIntoTable(TableFile& source, RecordCache& cache, const SortRequest& request, const Clock& clock);
