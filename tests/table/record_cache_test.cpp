#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "table/record_cache.h"
#include "table/table_file.h"
#include "../support/scratch_table.h"
#include "table_test_support.h"

using tabletest::TempDir;

namespace {

// One field of 8 characters holding the record's number: every record differs.
std::string numberedRecord(std::uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, " %08u", n);
    return text;
}

std::vector<std::string> numberedRecords(std::uint32_t held) {
    std::vector<std::string> records;
    for (std::uint32_t n = 1; n <= held; ++n) {
        records.push_back(numberedRecord(n));
    }
    return records;
}

std::string recordText(const TableFile& table) { return std::string(table.record.begin(), table.record.end()); }

// N.DBF holding `held` numbered records, its header promising `promised` of
// them (0: as many as it holds), opened with its cache.
struct CachedTable : tabletest::ScratchTable {
    explicit CachedTable(std::uint32_t held, std::uint32_t promised = 0)
        : ScratchTable({{"NUMBER", 'C', 8}}, numberedRecords(held),
                       {.name = "N.DBF", .cache = true, .promised = promised}) {}
};

}  // namespace

TEST(RecordCache, SetUpReadsTheFirstBlock) {
    CachedTable t(1000);
    EXPECT_EQ(t.cache.cacheFirst, 1u);
    EXPECT_EQ(t.cache.cachedCount, 128u);
    EXPECT_EQ(t.cache.blockReads, 1u);
    EXPECT_EQ(t.cache.cache.size(), 128u * 9);

    CachedTable small(5);
    EXPECT_EQ(small.cache.cachedCount, 5u);  // the file ends before the block
    CachedTable empty(0);
    EXPECT_EQ(empty.cache.cachedCount, 0u);
    EXPECT_EQ(fetchRecord(empty.table, empty.cache, 1), TableStatus::noRecord);
}

TEST(FetchRecord, RefillRule) {
    // Each step runs on the cache as the steps before it left it.
    struct Step {
        std::uint32_t n;
        std::uint32_t cacheFirst;  // after the fetch
        bool refilled;
    } steps[] = {
        {128, 1, false},   // the last record of the first block
        {129, 113, true},  // just after the block: forward, 16 records kept behind
        {240, 113, false},
        {1000, 936, true}, // far ahead: the record in the middle
        {935, 871, true},  // just before the block
        {871 + 128 + 127, 871 + 128 + 127 - 16, true},  // the last of the following 128: forward
        {264, 200, true},
        {200 + 128 + 128, 200 + 128 + 128 - 64, true},  // one beyond the following 128
        {264, 200, true},
        {150, 86, true},
        {20, 1, true},     // never below record 1
        {300, 236, true},
        {65, 1, true},
        {300, 236, true},
        {64, 1, true},
        {128, 1, false},
    };
    CachedTable t(2000);
    for (const Step& step : steps) {
        std::uint64_t reads = t.cache.blockReads;
        ASSERT_EQ(fetchRecord(t.table, t.cache, step.n), TableStatus::ok) << step.n;
        EXPECT_EQ(recordText(t.table), numberedRecord(step.n)) << step.n;
        EXPECT_EQ(t.cache.cacheFirst, step.cacheFirst) << step.n;
        EXPECT_EQ(t.cache.blockReads - reads, step.refilled ? 1u : 0u) << step.n;
    }
}

TEST(FetchRecord, ForwardScanReadsOneBlockPer112Records) {
    CachedTable t(1000);
    for (std::uint32_t n = 1; n <= 1000; ++n) {
        ASSERT_EQ(fetchRecord(t.table, t.cache, n), TableStatus::ok) << n;
        ASSERT_EQ(recordText(t.table), numberedRecord(n)) << n;
    }
    // The first block, then blocks from 113, 225, ... 897 (8 refills).
    EXPECT_EQ(t.cache.blockReads, 9u);
    for (std::uint32_t n = 1000; n >= 1; --n) {
        ASSERT_EQ(fetchRecord(t.table, t.cache, n), TableStatus::ok) << n;
        ASSERT_EQ(recordText(t.table), numberedRecord(n)) << n;
    }
}

TEST(FetchRecord, FailuresLeaveRecordBufferUnchanged) {
    // The header promises 300 records; the file holds 200 and a half.
    CachedTable t(201, 300);
    ::ftruncate(t.table.file.get(), 33 + 32 + 200 * 9 + 4);
    struct Case {
        std::uint32_t n;
        TableStatus status;
    } cases[] = {
        {0, TableStatus::noRecord},
        {301, TableStatus::noRecord},
        {250, TableStatus::readFailed},
        {201, TableStatus::readFailed},  // half a record
        {199, TableStatus::ok},
        {200, TableStatus::ok},
        {300, TableStatus::readFailed},
    };
    std::string before(9, '?');
    std::memcpy(t.table.record.data(), before.data(), before.size());
    for (const Case& c : cases) {
        EXPECT_EQ(fetchRecord(t.table, t.cache, c.n), c.status) << c.n;
        if (c.status == TableStatus::ok) {
            before = numberedRecord(c.n);
        }
        EXPECT_EQ(recordText(t.table), before) << c.n;
    }
}

TEST(FetchRecord, DiskErrorIsReported) {
    CachedTable t(300);
    int fd = ::open(t.table.path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    t.table.file = FileHandle(fd);
    EXPECT_EQ(fetchRecord(t.table, t.cache, 5), TableStatus::ok);  // still cached
    EXPECT_EQ(fetchRecord(t.table, t.cache, 250), TableStatus::readFailed);
    EXPECT_EQ(fetchRecord(t.table, t.cache, 5), TableStatus::readFailed);  // the block is gone
}

TEST(FetchRecord, WorksWithoutSetUp) {
    CachedTable t(300);
    RecordCache fresh;
    ASSERT_EQ(fetchRecord(t.table, fresh, 250), TableStatus::ok);
    EXPECT_EQ(recordText(t.table), numberedRecord(250));
    EXPECT_EQ(fresh.cacheFirst, 234u);  // as if records 1-128 were cached
}

TEST(UpdateCachedRecord, KeepsCacheInStepWithWrites) {
    CachedTable t(300);
    struct Case {
        std::uint32_t n;
        CacheUpdate result;
    } cases[] = {
        {0, CacheUpdate::noRecord},
        {301, CacheUpdate::noRecord},
        {1, CacheUpdate::copied},
        {128, CacheUpdate::copied},
        {129, CacheUpdate::notCached},  // not in the block: nothing changes
        {300, CacheUpdate::notCached},
    };
    for (const Case& c : cases) {
        std::string changed = numberedRecord(c.n);
        changed[0] = '*';
        if (c.n >= 1 && c.n <= 300) {
            std::memcpy(t.table.record.data(), changed.data(), changed.size());
            ASSERT_EQ(writeRecord(t.table, c.n), TableStatus::ok);
        }
        EXPECT_EQ(updateCachedRecord(t.table, t.cache, c.n), c.result) << c.n;
        EXPECT_EQ(t.cache.cacheFirst, 1u) << c.n;
        if (c.result == CacheUpdate::copied) {
            std::uint64_t reads = t.cache.blockReads;
            blankRecord(t.table);
            ASSERT_EQ(fetchRecord(t.table, t.cache, c.n), TableStatus::ok);
            EXPECT_EQ(recordText(t.table), changed) << c.n;
            EXPECT_EQ(t.cache.blockReads, reads) << c.n;
        }
    }
}

TEST(UpdateCachedRecord, AppendedRecordsJoinTheBlock) {
    CachedTable t(5);
    for (std::uint32_t n = 6; n <= 7; ++n) {
        blankRecord(t.table);
        putField(t.table, 1, numberedRecord(n).substr(1));
        ASSERT_EQ(appendRecord(t.table), TableStatus::ok);
        EXPECT_EQ(updateCachedRecord(t.table, t.cache, t.table.header.recordCount), CacheUpdate::copied);
    }
    std::uint64_t reads = t.cache.blockReads;
    for (std::uint32_t n = 1; n <= 7; ++n) {
        ASSERT_EQ(fetchRecord(t.table, t.cache, n), TableStatus::ok);
        EXPECT_EQ(recordText(t.table), numberedRecord(n));
    }
    EXPECT_EQ(t.cache.blockReads, reads);

    // A record appended without updating the cache is read from the file.
    blankRecord(t.table);
    putField(t.table, 1, numberedRecord(8).substr(1));
    ASSERT_EQ(appendRecord(t.table), TableStatus::ok);
    ASSERT_EQ(fetchRecord(t.table, t.cache, 8), TableStatus::ok);
    EXPECT_EQ(recordText(t.table), numberedRecord(8));
    EXPECT_EQ(t.cache.blockReads, reads + 1);
}
