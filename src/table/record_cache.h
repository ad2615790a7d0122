// The read cache of a browse window: a block of 128 consecutive records read with
// one read, so that paging and scanning through a table costs one read per block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "table/table_file.h"

class RecordMapping;

struct RecordCache {
    static constexpr std::uint32_t blockRecords = 128;

    std::vector<char> cache;            // blockRecords x recordLength bytes
    std::uint32_t cacheFirst = 1;       // slot i holds record cacheFirst + i
    // How many slots, from slot 0, hold records; the file may end before the
    // block does (or, when it is damaged, before its header says it does).
    std::uint32_t cachedCount = 0;
    std::uint32_t recordLength = 0;
    std::uint64_t blockReads = 0;       // how often the block was read from the file
    // writesByOthers(table) when the block was read: when it has grown since,
    // another TableFile on the same file wrote, and the block may be out of date.
    std::uint64_t othersWritesSeen = 0;
    // The read-only mapping of the table's file that walks read the records
    // through (record_walk.h), kept from one walk to the next; none until the
    // first walk.
    std::shared_ptr<RecordMapping> mapping;
    // For a table read into the shown layout: the block as the file stores
    // its records, and how many slots from slot 0 still hold the stored form
    // of the record in the same slot of `cache`.
    std::vector<char> stored;
    std::uint32_t storedCount = 0;
};

// Sets the cache up for an open table: allocates the block, sets cacheFirst to
// 1 and reads records 1 to 128 in one read. Returns 0; 8 when memory runs out
// (the cache is then empty); 107 when the read fails (the cache is then set up
// but holds nothing, and fetchRecord tries again).
[[nodiscard]] TableStatus setUpRecordCache(RecordCache& cache, const TableFile& table);

// Releases the block and the mapping.
void releaseRecordCache(RecordCache& cache);

// Copies record n into the table's record buffer, from the cache. A record
// outside the block refills it: from n - 16 when n lies in the 128 records that
// follow the block (reading forward), from n - 64 otherwise, never from below
// record 1. The block holds no record past the count the table had when it was
// read; a block that another TableFile open on the same file may have made
// out of date (it wrote since the block was read), or that n lies in but that
// did not hold n (the table has grown since), is read again first, from the
// same record. The count is the one known in this process (followSharedCount);
// a view takes the file's with refreshTable. Returns 0; 105 when n is 0 or
// above recordCount; 107 when the file does not hold record n. The record
// buffer is unchanged on failure.
[[nodiscard]] TableStatus fetchRecord(TableFile& table, RecordCache& cache, std::uint32_t n);

// Copies record n as the file stores it (table.storedLength() bytes) into
// `stored`, once fetchRecord(table, cache, n) has put it into the record
// buffer: for a table read into the shown layout from the block that read it
// (from the file when the block no longer holds it), else the record buffer
// itself. Returns 0; otherwise as readStoredRecord.
[[nodiscard]] TableStatus copyStoredRecord(const TableFile& table, const RecordCache& cache, std::uint32_t n, char* stored);

// Copies the record buffer into record n's slot, after record n was written or
// appended, so the cache never holds an older record than the file (writes
// through other TableFiles on the same file are caught by fetchRecord). Says
// whether it was copied; a record not in the cache, or n of 0 or above
// recordCount, changes nothing.
enum class CacheUpdate { copied, notCached, noRecord };
CacheUpdate updateCachedRecord(const TableFile& table, RecordCache& cache, std::uint32_t n);
