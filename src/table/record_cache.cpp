#include "table/record_cache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "table/file_io.h"

namespace {

// Makes the block fit the table's record length; false when memory runs out.
bool fitBlock(RecordCache& cache, std::uint32_t recordLength) {
    if (cache.recordLength == recordLength && !cache.cache.empty()) {
        return true;
    }
    try {
        cache.cache.assign(static_cast<std::size_t>(RecordCache::blockRecords) * recordLength, ' ');
    } catch (const std::bad_alloc&) {
        releaseRecordCache(cache);
        return false;
    }
    cache.recordLength = recordLength;
    cache.cachedCount = 0;
    return true;
}

// Reads the block from record `first` on, in one read.
TableStatus fillBlock(const TableFile& table, RecordCache& cache, std::uint32_t first) {
    cache.cacheFirst = first;
    cache.cachedCount = 0;
    cache.storedCount = 0;
    cache.othersWritesSeen = writesByOthers(table);
    ++cache.blockReads;
    std::uint64_t offset =
        table.header.headerLength + static_cast<std::uint64_t>(first - 1) * table.storedLength();
    if (table.shownLayout) {
        // The stored records are read and kept, then each is put into its
        // slot as shown.
        std::vector<char>& stored = cache.stored;
        try {
            stored.resize(static_cast<std::size_t>(RecordCache::blockRecords) * table.storedRecordLength);
        } catch (const std::bad_alloc&) {
            return TableStatus::noMemory;
        }
        long long got = readAt(table.file.get(), stored.data(), stored.size(), offset);
        if (got < 0) {
            return TableStatus::readFailed;
        }
        cache.cachedCount = static_cast<std::uint32_t>(static_cast<std::uint64_t>(got) / table.storedRecordLength);
        cache.storedCount = cache.cachedCount;
        for (std::uint32_t i = 0; i < cache.cachedCount; ++i) {
            showStoredRecord(table, stored.data() + static_cast<std::size_t>(i) * table.storedRecordLength,
                             cache.cache.data() + static_cast<std::size_t>(i) * cache.recordLength);
        }
    } else {
        long long got = readAt(table.file.get(), cache.cache.data(), cache.cache.size(), offset);
        if (got < 0) {
            return TableStatus::readFailed;
        }
        cache.cachedCount = static_cast<std::uint32_t>(static_cast<std::uint64_t>(got) / cache.recordLength);
    }
    // Bytes after the last counted record are no record yet: another program
    // may be appending there, and a record it puts there later must be read
    // then, not served from this block.
    const std::uint32_t counted = table.header.recordCount >= first ? table.header.recordCount - first + 1 : 0;
    cache.cachedCount = std::min(cache.cachedCount, counted);
    cache.storedCount = std::min(cache.storedCount, cache.cachedCount);
    return TableStatus::ok;
}

bool inBlock(const RecordCache& cache, std::uint32_t n) {
    return n >= cache.cacheFirst && n - cache.cacheFirst < cache.cachedCount;
}

}  // namespace

TableStatus setUpRecordCache(RecordCache& cache, const TableFile& table) {
    releaseRecordCache(cache);
    if (!table.isOpen()) {
        return TableStatus::ok;
    }
    if (!fitBlock(cache, table.header.recordLength)) {
        return TableStatus::noMemory;
    }
    return fillBlock(table, cache, 1);
}

void releaseRecordCache(RecordCache& cache) {
    cache.cache.clear();
    cache.cache.shrink_to_fit();
    cache.stored.clear();
    cache.stored.shrink_to_fit();
    cache.storedCount = 0;
    cache.cacheFirst = 1;
    cache.cachedCount = 0;
    cache.recordLength = 0;
    cache.othersWritesSeen = 0;
    cache.mapping.reset();
}

TableStatus fetchRecord(TableFile& table, RecordCache& cache, std::uint32_t n) {
    followSharedCount(table);
    if (!table.isOpen() || n == 0 || n > table.header.recordCount) {
        return TableStatus::noRecord;
    }
    if (cache.recordLength != table.header.recordLength || cache.cache.empty()) {
        if (!fitBlock(cache, table.header.recordLength)) {
            return TableStatus::noMemory;
        }
    }
    const bool outOfDate = cache.cachedCount > 0 && cache.othersWritesSeen != writesByOthers(table);
    const bool inBlockRange = n >= cache.cacheFirst && n - cache.cacheFirst < RecordCache::blockRecords;
    if (inBlockRange && (outOfDate || !inBlock(cache, n))) {
        // Another window on the file wrote, or the table has grown into the
        // block since it was read: the same block again, as it is now.
        TableStatus status = fillBlock(table, cache, cache.cacheFirst);
        if (status != TableStatus::ok) {
            return status;
        }
        if (!inBlock(cache, n)) {
            return TableStatus::readFailed;  // the file ends before record n
        }
    } else if (!inBlock(cache, n)) {
        std::uint64_t blockEnd = static_cast<std::uint64_t>(cache.cacheFirst) + RecordCache::blockRecords;
        std::uint32_t first;
        if (n >= blockEnd && n < blockEnd + RecordCache::blockRecords) {
            first = n - 16;  // reading forward: keep 16 records behind, 111 ahead
        } else {
            first = n > 64 ? n - 64 : 1;  // the requested record in the middle
        }
        TableStatus status = fillBlock(table, cache, first);
        if (status != TableStatus::ok) {
            return status;
        }
        if (!inBlock(cache, n)) {
            return TableStatus::readFailed;  // the file ends before record n
        }
    }
    std::memcpy(table.record.data(),
                cache.cache.data() + static_cast<std::size_t>(n - cache.cacheFirst) * cache.recordLength,
                cache.recordLength);
    return TableStatus::ok;
}

CacheUpdate updateCachedRecord(const TableFile& table, RecordCache& cache, std::uint32_t n) {
    if (!table.isOpen() || n == 0 || n > table.header.recordCount) {
        return CacheUpdate::noRecord;
    }
    if (cache.recordLength != table.header.recordLength || n < cache.cacheFirst ||
        n - cache.cacheFirst >= RecordCache::blockRecords) {
        return CacheUpdate::notCached;
    }
    std::uint32_t slot = n - cache.cacheFirst;
    if (slot > cache.cachedCount) {
        return CacheUpdate::notCached;  // the slots before it hold nothing: it is not cached
    }
    std::memcpy(cache.cache.data() + static_cast<std::size_t>(slot) * cache.recordLength, table.record.data(),
                cache.recordLength);
    // The stored form of that slot and those after it is no longer the one
    // of the record in the slot.
    cache.storedCount = std::min(cache.storedCount, slot);
    if (slot == cache.cachedCount) {
        ++cache.cachedCount;  // a record just appended after the last cached one
    }
    return CacheUpdate::copied;
}

TableStatus copyStoredRecord(const TableFile& table, const RecordCache& cache, std::uint32_t n, char* stored) {
    if (!table.shownLayout) {
        std::memcpy(stored, table.record.data(), table.storedLength());
        return TableStatus::ok;
    }
    if (n >= cache.cacheFirst && n - cache.cacheFirst < cache.storedCount) {
        std::memcpy(stored,
                    cache.stored.data() + static_cast<std::size_t>(n - cache.cacheFirst) * table.storedRecordLength,
                    table.storedRecordLength);
        return TableStatus::ok;
    }
    std::string bytes;
    const TableStatus status = readStoredRecord(table, n, bytes);
    if (status == TableStatus::ok) std::memcpy(stored, bytes.data(), bytes.size());
    return status;
}
