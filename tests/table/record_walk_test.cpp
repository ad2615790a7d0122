/*
 * Tests walkRecords and RecordRuns over scratch tables of 100-byte records. Each test checks that
 * both run sources, mapped and read, hand the visitor consecutive runs of records and report where
 * and why the walk stopped. A visitor returns count to go on, or an offset below count to mark
 * that record as found, after which the table's record buffer must hold it. Other tests cover
 * small mapping windows, records appended through a second TableFile during the walk, and a file
 * cut short under a live mapping, which must end as a read error or a find, never as a SIGBUS.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "../support/scratch_table.h"
#include "table/record_walk.h"

using tabletest::ScratchTable;

namespace {

// A 99-byte field plus the flag byte gives the 100-byte stride that the visitors multiply run
// counts by.
const std::vector<tabletest::FieldSpec> textField = {{"TEXT", 'C', 99}};  // 100 bytes a record

// Record i: its flag, its number and letters, 100 bytes.
std::string numbered(std::uint32_t i) {
    // Example: i = 3 starts " R3 ", then fills from 'a' + (4 + 3) % 26, which is 'h', so the
    // filler shifts with the index and no two records match.
    std::string record = " R" + std::to_string(i) + " ";
    while (record.size() < 100) record += static_cast<char>('a' + (record.size() + i) % 26);
    return record;
}

// Records are numbered from 0 here, like the zero-based from and to indexes that walkRecords
// takes.
std::vector<std::string> numberedRecords(std::uint32_t count) {
    std::vector<std::string> records;
    for (std::uint32_t i = 0; i < count; ++i) records.push_back(numbered(i));
    return records;
}

// Only labels failure messages.
const char* sourceName(RunSource source) { return source == RunSource::mapped ? "mapped" : "read"; }

// What a walk saw: the records, in the order visited, and the largest run.
struct Visited {
    // Bytes of every run, appended in visiting order and compared whole against the expected
    // concatenation.
    std::string bytes;
    std::uint32_t largestRun = 0;
    // Seeded with the walk's start; a run starting anywhere else turns inOrder false for good.
    std::uint32_t next = 0;  // the index the next run must start at
    bool inOrder = true;
};

}  // namespace

// Each case runs mapped, read, then mapped again on the same table and cache, so a mapped walk
// that follows a read walk is checked too.
TEST(RecordWalk, EverySourceVisitsEveryRecordOnceInOrder) {
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
        std::uint32_t promised;  // the header's count; 0: the records written
        WalkStatus status;
        // Where the walk stopped: the end when completed, else the first record it could not
        // deliver; the expected bytes run from from up to this index.
        std::uint32_t index;
        TableStatus tableStatus;
    } cases[] = {
        {0, 1000, 0, WalkStatus::completed, 1000, TableStatus::ok},
        {5, 700, 0, WalkStatus::completed, 700, TableStatus::ok},
        {999, 1000, 0, WalkStatus::completed, 1000, TableStatus::ok},
        {0, 1200, 0, WalkStatus::readFailed, 1000, TableStatus::noRecord},   // past the count
        {0, 1200, 1010, WalkStatus::readFailed, 1000, TableStatus::readFailed},  // past the file's end
        {1000, 1010, 1010, WalkStatus::readFailed, 1000, TableStatus::readFailed},
    };
    const std::vector<std::string> records = numberedRecords(1000);
    for (const Case& c : cases) {
        // With promised 1010 the header claims ten records that the file lacks, so the walk passes
        // index 1000 and fails reading (readFailed) instead of stopping at the count (noRecord).
        ScratchTable t(textField, records, {.promised = c.promised});
        for (RunSource source : {RunSource::mapped, RunSource::read, RunSource::mapped}) {
            Visited seen;
            seen.next = c.from;
            Interrupt never;
            const WalkOutcome outcome = walkRecords(
                t.table, t.cache, c.from, c.to, never,
                [&](const char* run, std::uint32_t first, std::uint32_t count) {
                    // The visitor always answers count, so nothing is found and each case ends
                    // completed or readFailed.
                    seen.inOrder = seen.inOrder && first == seen.next;
                    seen.next = first + count;
                    seen.largestRun = std::max(seen.largestRun, count);
                    seen.bytes.append(run, static_cast<std::size_t>(count) * 100);
                    return count;
                },
                source);
            const std::string where = std::to_string(c.from) + ".." + std::to_string(c.to) + " " + sourceName(source);
            EXPECT_EQ(outcome.status, c.status) << where;
            EXPECT_EQ(outcome.index, c.index) << where;
            EXPECT_EQ(outcome.tableStatus, c.tableStatus) << where;
            std::string expected;
            for (std::uint32_t i = c.from; i < c.index; ++i) expected += records[i];
            EXPECT_TRUE(seen.bytes == expected) << where;
            EXPECT_TRUE(seen.inOrder) << where;
            EXPECT_LE(seen.largestRun, RecordRuns::runRecords) << where;
        }
    }
}

// The visitor answers at - first inside the run holding at, and count elsewhere; 0 and 599 are the
// ends, and 127 and 128 sit on either side of a 128-record border.
TEST(RecordWalk, FoundRecordIsFetchedThroughTheCache) {
    ScratchTable t(textField, numberedRecords(600));
    for (RunSource source : {RunSource::mapped, RunSource::read}) {
        for (std::uint32_t at : {0u, 127u, 128u, 300u, 599u}) {
            Interrupt never;
            const WalkOutcome outcome = walkRecords(
                t.table, t.cache, 0, 600, never,
                [&](const char*, std::uint32_t first, std::uint32_t count) {
                    return at >= first && at < first + count ? at - first : count;
                },
                source);
            EXPECT_EQ(outcome.status, WalkStatus::found) << at;
            EXPECT_EQ(outcome.index, at);
            // Even with the read source, the found record ends up in the table's record buffer.
            EXPECT_EQ(std::string(t.table.record.data(), 100), numbered(at)) << at << ' ' << sourceName(source);
        }
    }
}

TEST(RecordRuns, MapsWindowAfterWindowOfTheFile) {
    // Windows as small as a run allows: records of 100 bytes lie across their borders.
    ScratchTable t(textField, numberedRecords(500));
    // With records of 100 bytes after the header, page borders fall inside records, so successive
    // windows must still join runs without a gap or a repeated byte.
    const std::uint64_t window = 2 * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::string seen;
    std::uint64_t lastStart = 0;
    int windows = 0;
    {
        RecordRuns runs(t.table, t.cache, RunSource::mapped, window);
        for (std::uint32_t index = 0; index < 500;) {
            const RecordRuns::Run run = runs.next(index, 500);
            ASSERT_EQ(run.status, TableStatus::ok) << index;
            ASSERT_TRUE(runs.mapped());
            seen.append(run.records, static_cast<std::size_t>(run.count) * 100);
            // A new fileStart on the mapping marks a new window; the first run always counts as
            // one.
            if (t.cache.mapping->fileStart != lastStart || windows == 0) ++windows;
            lastStart = t.cache.mapping->fileStart;
            index += run.count;
        }
    }
    std::string expected;
    for (const std::string& record : numberedRecords(500)) expected += record;
    EXPECT_TRUE(seen == expected);
    EXPECT_GE(windows, 3);
}

// On its first run the visitor appends records 300 to 499 through another TableFile on the same
// path; asked for up to 10000, the walk must deliver all 500 and then stop with noRecord at 500.
TEST(RecordWalk, FollowsRecordsAppendedWhileItWalks) {
    for (RunSource source : {RunSource::mapped, RunSource::read}) {
        ScratchTable t(textField, numberedRecords(300));
        TableFile other;
        other.fileName = t.path;
        ASSERT_EQ(openTable(other), TableStatus::ok);
        std::string seen;
        Interrupt never;
        const WalkOutcome outcome = walkRecords(
            t.table, t.cache, 0, 10000, never,
            [&](const char* run, std::uint32_t first, std::uint32_t count) {
                if (first == 0) {
                    for (std::uint32_t i = 300; i < 500; ++i) {
                        const std::string record = numbered(i);
                        other.record.assign(record.begin(), record.end());
                        EXPECT_EQ(appendRecord(other), TableStatus::ok);
                    }
                }
                seen.append(run, static_cast<std::size_t>(count) * 100);
                return count;
            },
            source);
        EXPECT_EQ(outcome.status, WalkStatus::readFailed) << sourceName(source);
        EXPECT_EQ(outcome.index, 500u) << sourceName(source);
        EXPECT_EQ(outcome.tableStatus, TableStatus::noRecord);
        std::string expected;
        for (const std::string& record : numberedRecords(500)) expected += record;
        EXPECT_TRUE(seen == expected) << sourceName(source);
        EXPECT_EQ(closeTable(other, tabletest::testClock), TableStatus::ok);
    }
}

TEST(RecordWalk, FileCutShortUnderTheMappingIsAReadErrorNotACrash) {
    // Another program cuts the table to 10 records while the first run is
    // read through the mapping. The page the file now ends in still reads
    // (as zeros after the end); the pages after it would raise SIGBUS.
    struct sigaction before{};
    sigaction(SIGBUS, nullptr, &before);
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    struct Case {
        std::uint32_t foundAt;  // what the visitor answers after reading its whole run; 128: nothing
        WalkStatus status;
    } cases[] = {{128, WalkStatus::readFailed}, {5, WalkStatus::found}};
    for (const Case& c : cases) {
        ScratchTable t(textField, numberedRecords(400));
        const std::uint64_t headerLength = t.table.header.headerLength;
        // First record not wholly inside the first page: with 4096-byte pages and, for example, a
        // 65-byte header, (4096 - 65) / 100 = 40.
        const std::uint32_t firstLost = static_cast<std::uint32_t>((page - headerLength) / 100);
        ASSERT_LT(firstLost, 128u);
        volatile char sink = 0;
        Interrupt never;
        const WalkOutcome outcome = walkRecords(t.table, t.cache, 0, 400, never,
                                                [&](const char* run, std::uint32_t, std::uint32_t count) {
                                                    // Cutting the file to ten records inside the visitor
                                                    // means the run being read is already mapped when
                                                    // the file shrinks; the volatile sink keeps every
                                                    // byte read.
                                                    EXPECT_EQ(truncate(t.path.c_str(), headerLength + 1000), 0);
                                                    for (std::size_t i = 0; i < count * 100u; ++i) sink = run[i];
                                                    // foundAt 128 leaves count as the answer, so nothing
                                                    // is found; foundAt 5 finds record 5, which lies
                                                    // before the cut.
                                                    return std::min(count, c.foundAt);
                                                });
        EXPECT_EQ(outcome.status, c.status);
        if (c.status == WalkStatus::readFailed) {
            // The failure lands at firstLost rather than at 10, because records 10 up to firstLost
            // still lie inside the page the file ends in.
            EXPECT_EQ(outcome.index, firstLost);
            EXPECT_EQ(outcome.tableStatus, TableStatus::readFailed);
        } else {
            EXPECT_EQ(outcome.index, 5u);
            EXPECT_EQ(std::string(t.table.record.data(), 100), numbered(5));
        }
        EXPECT_EQ(t.cache.mapping, nullptr);  // a mapping with pages of zeros is not kept
        struct sigaction after{};
        sigaction(SIGBUS, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);  // the handler is in place only while it walks

        // The next walk sees the file as it is now.
        const WalkOutcome again = walkRecords(t.table, t.cache, 0, 400, never,
                                              [](const char*, std::uint32_t, std::uint32_t count) { return count; });
        // A fresh walk on the same cache stops at the ten records that the shortened file now
        // holds.
        EXPECT_EQ(again.status, WalkStatus::readFailed);
        EXPECT_EQ(again.index, 10u);
    }
}
