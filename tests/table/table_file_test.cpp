/*
 * Checks the table-file layer end to end: each test builds table bytes with the tabletest helpers,
 * writes them into a scratch folder, then compares what the calls return and what ends up on disk.
 * Most tests first open a file with openTable, which decodes the header and field descriptors into
 * TableFile. readRecord, writeRecord and the append calls then move records between disk and the
 * one record buffer, while getField, putField and blankRecord work only on that buffer. closeTable
 * stamps a clock's date into the header once the table has changed. A table made by createTable
 * does not appear under its name until commitNewTable; closing, discarding or dropping it leaves
 * nothing behind.
 */
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "table/clock.h"
#include "table/file_io.h"
#include "table/table_file.h"
#include "table_test_support.h"

using tabletest::get16;
using tabletest::get32;
using tabletest::put16;
using tabletest::put32;
using tabletest::readBytes;
using tabletest::TempDir;
using tabletest::writeBytes;

namespace {

// NAME C 10, QTY N 5, PRICE N 7.2: records of 23 bytes after a header of 129.
const std::vector<tabletest::FieldSpec> goodsFields = {{"NAME", 'C', 10}, {"QTY", 'N', 5}, {"PRICE", 'N', 7, 2}};
// 32 header bytes, three 32-byte descriptors and one terminator byte: 32 + 3 × 32 + 1 = 129, the
// 32 × fields + 33 rule the header-length cases below also follow.
constexpr unsigned goodsHeader = 129;
// One leading byte before the fields (the first field starts at data address 1) plus 10 + 5 + 7
// field bytes.
constexpr unsigned goodsRecord = 23;

// Builds record i as 23 characters: a blank leading byte, "item" and i left-justified in the
// 10-byte NAME, 3·i in QTY and 1.25·i with two decimals in PRICE. For i = 1 that is " item1     "
// "    3" "   1.25". The widths hold only while i has at most six digits and the numbers fit their
// fields.
std::string goodsRecordText(int i) {
    char text[32];
    std::snprintf(text, sizeof text, " item%-6d%5d%7.2f", i, i * 3, i * 1.25);
    return text;
}

// Records 1 to count in order, so record n reads back as goodsRecordText(n); the version argument
// lets tests vary byte 0 of the header.
std::string goodsBytes(int count, std::uint8_t version = 0x03) {
    std::vector<std::string> records;
    for (int i = 1; i <= count; ++i) {
        records.push_back(goodsRecordText(i));
    }
    return tabletest::tableBytes(goodsFields, records, version);
}

// Copies the whole record buffer, leading byte included, so tests can compare records as strings.
std::string recordText(const TableFile& table) { return std::string(table.record.begin(), table.record.end()); }

// Opens `bytes` written to a file of the scratch folder.
TableStatus openBytes(TableFile& table, const TempDir& dir, const std::string& bytes, const char* name = "T.DBF") {
    // The file is written before the name is set and openTable runs; tests that open a second
    // table pass another name so the two files do not collide.
    writeBytes(dir.file(name), bytes);
    table.fileName = dir.file(name);
    return openTable(table);
}

// Replaces the table's file handle by the same file opened with other flags,
// so that the next read or write fails as a disk error would.
void reopenWith(TableFile& table, int flags) {
    // Uses the path the open table keeps. O_WRONLY makes later reads fail and O_RDONLY makes later
    // writes fail, while the table itself still counts as open.
    int fd = ::open(table.path.c_str(), flags);
    // An ASSERT in a void helper only returns from the helper, so a failed open stops here before
    // a bad descriptor reaches FileHandle.
    ASSERT_GE(fd, 0);
    table.file = FileHandle(fd);
}

}  // namespace

// Each case edits a fresh three-record table in one place. Byte 0 is the version, bytes 1 to 3 the
// date, 4 to 7 the record count, 8 and 9 the header length, and 10 and 11 the record length.
// Descriptors start at 32, with the type at descriptor byte 11 and the length at byte 16.
// openTable refuses counts from 2^31 up, header lengths that put descriptors or the terminator out
// of place, and fields wider than the record. It accepts counts larger than the file, odd days and
// months, and unknown type bytes.
TEST(OpenTable, HeaderStatuses) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        TableStatus status;
    } cases[] = {
        {"version 0x03", [](std::string&) {}, TableStatus::ok},
        {"version 0x63", [](std::string& b) { b[0] = 0x63; }, TableStatus::ok},
        {"version 0x83", [](std::string& b) { b[0] = static_cast<char>(0x83); }, TableStatus::ok},
        {"version 0x8B", [](std::string& b) { b[0] = static_cast<char>(0x8B); }, TableStatus::ok},
        {"version 0xF5", [](std::string& b) { b[0] = static_cast<char>(0xF5); }, TableStatus::ok},
        {"version 0xFB", [](std::string& b) { b[0] = static_cast<char>(0xFB); }, TableStatus::ok},
        {"version 0xCB", [](std::string& b) { b[0] = static_cast<char>(0xCB); }, TableStatus::ok},
        // Visual FoxPro keeps a backlink after the terminator, which this header lacks.
        {"version 0x30 without its backlink", [](std::string& b) { b[0] = 0x30; }, TableStatus::ok},
        {"version 0x02", [](std::string& b) { b[0] = 0x02; }, TableStatus::notTable},
        {"version 0x04: dBASE 7 descriptors it has not", [](std::string& b) { b[0] = 0x04; }, TableStatus::notTable},
        {"version 0x00", [](std::string& b) { b[0] = 0x00; }, TableStatus::notTable},
        {"month 0", [](std::string& b) { b[2] = 0; }, TableStatus::notTable},
        {"day 0 and month 13 are not tested", [](std::string& b) { b[3] = 0; b[2] = 13; }, TableStatus::ok},
        {"count beyond the file", [](std::string& b) { put32(b, 4, 1000); }, TableStatus::ok},
        {"count 2^31 - 1", [](std::string& b) { put32(b, 4, 0x7FFFFFFF); }, TableStatus::ok},
        {"count 2^31", [](std::string& b) { put32(b, 4, 0x80000000); }, TableStatus::notTable},
        {"count 2^31 + 2", [](std::string& b) { put32(b, 4, 0x80000002); }, TableStatus::notTable},
        {"count 2^32 - 1", [](std::string& b) { put32(b, 4, 0xFFFFFFFF); }, TableStatus::notTable},
        {"missing terminator", [](std::string& b) { b[goodsHeader - 1] = 'x'; }, TableStatus::notTable},
        {"terminator 0x00", [](std::string& b) { b[goodsHeader - 1] = '\0'; }, TableStatus::notTable},
        {"header length 0", [](std::string& b) { put16(b, 8, 0); }, TableStatus::notTable},
        {"header length 32", [](std::string& b) { put16(b, 8, 32); }, TableStatus::notTable},
        {"header length 33: no fields", [](std::string& b) { put16(b, 8, 33); }, TableStatus::notTable},
        {"header length 64: no fields", [](std::string& b) { put16(b, 8, 64); }, TableStatus::notTable},
        {"header length 65: one field of three", [](std::string& b) { put16(b, 8, 65); }, TableStatus::notTable},
        {"header length 97: two fields of three", [](std::string& b) { put16(b, 8, 97); }, TableStatus::notTable},
        {"header length 161: a fourth descriptor over the records",
         [](std::string& b) { put16(b, 8, goodsHeader + 32); }, TableStatus::notTable},
        {"type byte 0", [](std::string& b) { b[32 + 32 + 11] = '\0'; }, TableStatus::ok},
        {"type byte 0xFF", [](std::string& b) { b[32 + 32 + 11] = '\xFF'; }, TableStatus::ok},
        {"256 fields", [](std::string& b) { put16(b, 8, 32 * 256 + 33); }, TableStatus::notTable},
        {"255 fields cut short", [](std::string& b) { put16(b, 8, 32 * 255 + 33); }, TableStatus::notTable},
        {"record length 0", [](std::string& b) { put16(b, 10, 0); }, TableStatus::notTable},
        {"fields longer than the record", [](std::string& b) { put16(b, 10, goodsRecord - 1); },
         TableStatus::notTable},
        {"field lengths sum 255+", [](std::string& b) { b[32 + 16] = static_cast<char>(250); },
         TableStatus::notTable},
        {"record longer than its fields", [](std::string& b) { put16(b, 10, goodsRecord + 4); }, TableStatus::ok},
        {"11 bytes", [](std::string& b) { b.resize(11); }, TableStatus::notTable},
        {"empty file", [](std::string& b) { b.clear(); }, TableStatus::notTable},
        {"descriptors cut short", [](std::string& b) { b.resize(100); }, TableStatus::notTable},
        {"no records at all", [](std::string& b) { b.resize(goodsHeader); }, TableStatus::ok},
        {"file ending inside the header",
         [](std::string& b) {
             // Header length 131 asks for one byte more than the 130-byte file holds, so the
             // header is cut short even though every descriptor and the terminator are present.
             put16(b, 8, goodsHeader + 2);
             b.resize(goodsHeader + 1);
         },
         TableStatus::notTable},
    };
    for (const Case& c : cases) {
        // A fresh folder and fresh bytes each round, so one case's edit or failed open cannot leak
        // into the next.
        TempDir dir;
        std::string bytes = goodsBytes(3);
        c.change(bytes);
        TableFile table;
        EXPECT_EQ(openBytes(table, dir, bytes), c.status) << c.what;
        // A good open leaves the table open and unchanged; a refused one must leave it closed,
        // with no handle and no fields.
        if (c.status == TableStatus::ok) {
            EXPECT_EQ(table.state, TableState::unchanged) << c.what;
            EXPECT_TRUE(table.file.isOpen()) << c.what;
        } else {
            EXPECT_EQ(table.state, TableState::closed) << c.what;
            EXPECT_FALSE(table.file.isOpen()) << c.what;
            EXPECT_TRUE(table.fields.empty()) << c.what;
        }
        // closeTable reports ok even on a table whose open failed, so it is called on every case
        // alike.
        EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
        EXPECT_EQ(readBytes(dir.file("T.DBF")), bytes) << c.what;  // opening and closing never writes
    }
}

// openTable reports cannotOpen for a missing file, a folder, an empty name and a file it may only
// read, and leaves the table closed.
TEST(OpenTable, FilesThatCannotBeOpened) {
    TempDir dir;
    TableFile table;
    table.fileName = dir.file("MISSING.DBF");
    EXPECT_EQ(openTable(table), TableStatus::cannotOpen);
    EXPECT_EQ(table.state, TableState::closed);
    table.fileName = dir.path();  // a folder
    EXPECT_EQ(openTable(table), TableStatus::cannotOpen);
    table.fileName = "";
    EXPECT_EQ(openTable(table), TableStatus::cannotOpen);
    // Root ignores permission bits, so the read-only file would open and this check is skipped
    // there.
    if (geteuid() != 0) {  // root may write anything
        writeBytes(dir.file("RO.DBF"), goodsBytes(1));
        // Only the owner's read bit is left; openTable still refuses the file, so opening needs
        // write access as well as read.
        std::filesystem::permissions(dir.file("RO.DBF"), std::filesystem::perms::owner_read);
        table.fileName = dir.file("RO.DBF");
        EXPECT_EQ(openTable(table), TableStatus::cannotOpen);
    }
}

// Header values are decoded as stored, and the count is not checked against the file size.
TEST(OpenTable, DecodesHeaderAndPlacesFields) {
    TempDir dir;
    std::string bytes = goodsBytes(3, 0x83);
    put32(bytes, 4, 0x01020304);  // far more records promised than held
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, bytes), TableStatus::ok);
    // tableBytes stamps year byte 124, month 5 and day 6; the year byte counts years from 1900, as
    // the DateBytes cases show.
    EXPECT_EQ(table.header.version, 0x83);
    EXPECT_EQ(table.header.updateYear, 124);
    EXPECT_EQ(table.header.updateMonth, 5);
    EXPECT_EQ(table.header.updateDay, 6);
    EXPECT_EQ(table.header.recordCount, 0x01020304u);
    EXPECT_EQ(table.header.headerLength, goodsHeader);
    EXPECT_EQ(table.header.recordLength, goodsRecord);
    ASSERT_EQ(table.fieldCount, 3);
    ASSERT_EQ(table.fields.size(), 3u);
    EXPECT_STREQ(table.fields[2].name, "PRICE");
    EXPECT_EQ(table.fields[2].type, 'N');
    EXPECT_EQ(table.fields[2].length, 7);
    EXPECT_EQ(table.fields[2].decimals, 2);
    // Data addresses are running sums of field lengths after the leading byte: 1, 1 + 10 = 11, 11
    // + 5 = 16.
    EXPECT_EQ(table.fields[0].dataAddress, 1u);
    EXPECT_EQ(table.fields[1].dataAddress, 11u);
    EXPECT_EQ(table.fields[2].dataAddress, 16u);
    // The record buffer is sized from the header's record length, here 23.
    EXPECT_EQ(table.record.size(), goodsRecord);
}

TEST(OpenTable, LongerHeaderKeepsFieldCountAndRecordsStartAtHeaderLength) {
    TempDir dir;
    std::string bytes = goodsBytes(2);
    bytes.insert(goodsHeader, 1, '\0');  // one byte after the terminator, as some writers add
    put16(bytes, 8, goodsHeader + 1);     // 32 x 3 + 34 = 130
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, bytes), TableStatus::ok);
    // The extra byte does not count as a fourth field.
    EXPECT_EQ(table.fieldCount, 3);
    // Record 1 must start at offset 130, the header length, and not at 129 after the terminator;
    // reading from 129 would shift every field by one.
    ASSERT_EQ(readRecord(table, 1), TableStatus::ok);
    EXPECT_EQ(recordText(table), goodsRecordText(1));
    ASSERT_EQ(readRecord(table, 2), TableStatus::ok);
    EXPECT_EQ(recordText(table), goodsRecordText(2));
}

// With a count of 0, record 1 is out of range, which gives noRecord rather than a failed read.
TEST(OpenTable, EmptyTableHasNoRecordsToRead) {
    TempDir dir;
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, goodsBytes(0)), TableStatus::ok);
    EXPECT_EQ(table.header.recordCount, 0u);
    EXPECT_EQ(readRecord(table, 1), TableStatus::noRecord);
}

TEST(ReadRecord, RangeAndMissingRecords) {
    TempDir dir;
    // The header promises 5 records; the file holds 3 and half of the 4th.
    std::string bytes = goodsBytes(4);
    // The header now promises 5 records.
    put32(bytes, 4, 5);
    // 129 + 3 × 23 + 11 = 209 bytes: three whole records and the first 11 bytes of record 4.
    bytes.resize(goodsHeader + 3 * goodsRecord + goodsRecord / 2);
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, bytes), TableStatus::ok);
    // The cases run in order against one buffer. Number 0 and numbers past the header count give
    // noRecord; numbers in range whose bytes are short or absent give readFailed.
    struct Case {
        std::uint32_t n;
        TableStatus status;
    } cases[] = {
        {2, TableStatus::ok},
        {0, TableStatus::noRecord},
        {6, TableStatus::noRecord},
        {UINT32_MAX, TableStatus::noRecord},
        {4, TableStatus::readFailed},  // half a record is no record
        {5, TableStatus::readFailed},  // not in the file at all
        {3, TableStatus::ok},
    };
    // The buffer is seeded with record 1's text so the failing cases have known content to leave
    // untouched.
    std::string before = goodsRecordText(1);
    std::memcpy(table.record.data(), before.data(), before.size());
    for (const Case& c : cases) {
        EXPECT_EQ(readRecord(table, c.n), c.status) << c.n;
        if (c.status == TableStatus::ok) {
            // Only a successful read moves the expected content on; after the failures at 4 and 5
            // the buffer must still hold record 2's text.
            before = goodsRecordText(static_cast<int>(c.n));
        }
        EXPECT_EQ(recordText(table), before) << c.n;  // unchanged on failure
    }
}

// Record 1 exists, so readFailed here comes from the read on a write-only handle, not from the
// range check.
TEST(ReadRecord, DiskErrorIsReported) {
    TempDir dir;
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, goodsBytes(3)), TableStatus::ok);
    reopenWith(table, O_WRONLY);
    EXPECT_EQ(readRecord(table, 1), TableStatus::readFailed);
}

// Record n goes at headerLength + (n − 1) × recordLength and nothing else in the file moves.
// Number 0 returns ok without writing or marking the table changed, and a number past the header
// count is noRecord.
TEST(WriteRecord, NumbersAndBytesWritten) {
    struct Case {
        std::uint32_t n;
        TableStatus status;
        bool writes;
    } cases[] = {
        {0, TableStatus::ok, false},  // a record still to be appended
        {6, TableStatus::noRecord, false},
        {1, TableStatus::ok, true},
        {5, TableStatus::ok, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // A fresh five-record table for each case.
        std::string bytes = goodsBytes(5);
        TableFile table;
        ASSERT_EQ(openBytes(table, dir, bytes), TableStatus::ok);
        // 23 bytes: leading byte '*', NAME "changed   ", QTY "00042", PRICE "  99.99".
        std::string changed = "*changed   00042  99.99";
        std::memcpy(table.record.data(), changed.data(), changed.size());
        EXPECT_EQ(writeRecord(table, c.n), c.status) << c.n;
        // Only a real write turns the state to changed, which later makes closeTable stamp the
        // header.
        EXPECT_EQ(table.state, c.writes ? TableState::changed : TableState::unchanged) << c.n;
        if (c.writes) {
            // For n = 5 that is 129 + 4 × 23 = 221; the header and end byte stay as they were,
            // since the date waits for the close.
            bytes.replace(goodsHeader + (c.n - 1) * goodsRecord, goodsRecord, changed);
        }
        EXPECT_EQ(readBytes(dir.file("T.DBF")), bytes) << c.n;
    }
}

TEST(WriteRecord, TruncatedFileGetsNoGap) {
    TempDir dir;
    // The header promises 5 records; the file holds 3.
    std::string bytes = goodsBytes(3);
    put32(bytes, 4, 5);
    // goodsBytes ends with the 0x1A end byte; dropping it leaves exactly the header and three
    // records, 129 + 69 = 198 bytes.
    bytes.pop_back();
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, bytes), TableStatus::ok);
    std::string changed = "*changed   00042  99.99";
    std::memcpy(table.record.data(), changed.data(), changed.size());
    // Record 5 would start at 221, 23 bytes past the file's end at 198, so the write is refused
    // rather than leave a gap.
    EXPECT_EQ(writeRecord(table, 5), TableStatus::writeFailed);  // record 4 would be NUL bytes
    // An append would be record 6 at 244, also past the end; the count stays 5 and the file keeps
    // its bytes.
    EXPECT_EQ(appendRecord(table), TableStatus::writeFailed);
    EXPECT_EQ(table.header.recordCount, 5u);
    EXPECT_EQ(readBytes(dir.file("T.DBF")), bytes);
    // Record 4 starts at 198, exactly the file's end, so writing it extends the file with no gap.
    EXPECT_EQ(writeRecord(table, 4), TableStatus::ok);  // right after the last record held
    EXPECT_EQ(readRecord(table, 4), TableStatus::ok);
    EXPECT_EQ(recordText(table), changed);
    // Record 5 is still not on disk, even though the header counts it.
    EXPECT_EQ(readRecord(table, 5), TableStatus::readFailed);
}

TEST(WriteRecord, DiskErrorIsReported) {
    TempDir dir;
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, goodsBytes(3)), TableStatus::ok);
    // With a read-only handle, the record write fails and so does the header rewrite at close.
    reopenWith(table, O_RDONLY);
    EXPECT_EQ(writeRecord(table, 2), TableStatus::writeFailed);
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::writeFailed);  // the header cannot be rewritten either
}

// Every append leaves a whole table on disk: the records, the end-of-file byte
// after the last one and the count in the header; the date waits for the
// close. A bulk writer's count waits for writeHeaderCount or the close.
TEST(AppendRecord, EachRecordLeavesAWholeTable) {
    // Each round checks the disk after every append. With deferCount, the header count on disk
    // stays at 5 until writeHeaderCount, while table.header.recordCount in memory moves at once.
    for (bool deferCount : {false, true}) {
        SCOPED_TRACE(deferCount ? "count deferred" : "count at once");
        TempDir dir;
        FixedClock clock({2031, 7, 9});
        std::string bytes = goodsBytes(5);
        TableFile table;
        ASSERT_EQ(openBytes(table, dir, bytes), TableStatus::ok);
        table.deferCount = deferCount;
        std::string expected = bytes.substr(0, goodsHeader + 5 * goodsRecord);  // the old 0x1A goes
        for (std::uint32_t count : {6u, 7u}) {
            // blankRecord clears the leftover buffer and putField fills field 1, NAME, so each
            // appended record differs.
            blankRecord(table);
            putField(table, 1, "appended" + std::to_string(count));
            ASSERT_EQ(appendRecord(table), TableStatus::ok);
            EXPECT_EQ(table.header.recordCount, count);
            EXPECT_EQ(table.state, TableState::changed);
            // Records 6 and 7 land at 129 + 5 × 23 = 244 and 267, each followed by a fresh 0x1A
            // that the next append overwrites.
            expected += recordText(table);
            put32(expected, 4, deferCount ? 5 : count);
            EXPECT_EQ(readBytes(dir.file("T.DBF")), expected + '\x1A') << count;
        }
        if (deferCount) {
            // writeHeaderCount writes only the count; the date bytes still wait for the close.
            ASSERT_EQ(writeHeaderCount(table), TableStatus::ok);
            put32(expected, 4, 7);
            EXPECT_EQ(readBytes(dir.file("T.DBF")), expected + '\x1A');
        }
        ASSERT_EQ(closeTable(table, clock), TableStatus::ok);
        // 2031 − 1900 = 131, month 7, day 9.
        expected[1] = static_cast<char>(131);
        expected[2] = 7;
        expected[3] = 9;
        expected += '\x1A';  // the append's own, not a second one
        EXPECT_EQ(readBytes(dir.file("T.DBF")), expected);
    }
}

// appendRecords with three records must leave the same file, byte for byte and header count
// included, as three appendRecord calls.
TEST(AppendRecord, ABatchWritesWhatSingleAppendsWrite) {
    TempDir one;
    TempDir batch;
    TableFile single;
    TableFile batched;
    ASSERT_EQ(openBytes(single, one, goodsBytes(2)), TableStatus::ok);
    ASSERT_EQ(openBytes(batched, batch, goodsBytes(2)), TableStatus::ok);
    std::string records;
    for (int i = 0; i < 3; ++i) {
        blankRecord(single);
        putField(single, 1, "batch" + std::to_string(i));
        ASSERT_EQ(appendRecord(single), TableStatus::ok);
        // records gathers the 69 bytes of the three filled records as one block for the batch
        // call.
        records += recordText(single);
    }
    ASSERT_EQ(appendRecords(batched, records.data(), 3), TableStatus::ok);
    EXPECT_EQ(batched.header.recordCount, 5u);
    EXPECT_EQ(readBytes(batch.file("T.DBF")), readBytes(one.file("T.DBF")));
    // Nothing to append is refused and changes nothing.
    EXPECT_EQ(appendRecords(batched, records.data(), 0), TableStatus::writeFailed);
    EXPECT_EQ(readBytes(batch.file("T.DBF")), readBytes(one.file("T.DBF")));
}

TEST(AppendRecord, FullDiskIsReportedAndRecordNotCounted) {
    TempDir dir;
    std::string bytes = goodsBytes(2);
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, bytes), TableStatus::ok);
    blankRecord(table);
    {
        // The limit equals the current file size, so any write that grows the file fails while
        // this scope lasts.
        tabletest::FileSizeLimit full(bytes.size());
        EXPECT_EQ(appendRecord(table), TableStatus::writeFailed);
        // A failed append does not raise the count, either in memory or, as read after the scope,
        // on disk.
        EXPECT_EQ(table.header.recordCount, 2u);
        EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::writeFailed);  // no room for the end byte
    }
    std::string onDisk = readBytes(dir.file("T.DBF"));
    EXPECT_EQ(get32(onDisk, 4), 2u);
}

TEST(CloseTable, ChangedWithoutAppendAddsAnotherEndByte) {
    TempDir dir;
    FixedClock clock({2025, 12, 31});
    std::string bytes = goodsBytes(3);
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, bytes), TableStatus::ok);
    ASSERT_EQ(readRecord(table, 2), TableStatus::ok);
    // Rewriting record 2 with its own bytes still counts as a change, so the close stamps the
    // date.
    ASSERT_EQ(writeRecord(table, 2), TableStatus::ok);
    ASSERT_EQ(closeTable(table, clock), TableStatus::ok);
    EXPECT_EQ(table.state, TableState::closed);
    EXPECT_FALSE(table.file.isOpen());
    std::string expected = bytes;
    // 2025 − 1900 = 125, month 12, day 31.
    expected[1] = 125;
    expected[2] = 12;
    expected[3] = 31;
    // The close adds an end byte after the one already there, so this file ends in two 0x1A bytes,
    // unlike the close after an append.
    expected += '\x1A';
    EXPECT_EQ(readBytes(dir.file("T.DBF")), expected);
}

TEST(CloseTable, UnchangedTableIsLeftAlone) {
    TempDir dir;
    std::string bytes = goodsBytes(3);
    bytes[1] = static_cast<char>(250);  // an odd date stays as it is
    bytes[3] = 0;
    TableFile table;
    ASSERT_EQ(openBytes(table, dir, bytes), TableStatus::ok);
    EXPECT_EQ(readRecord(table, 1), TableStatus::ok);
    // putField changes only the buffer; since writeRecord(0) writes nothing, the state stays
    // unchanged and the close writes no date.
    putField(table, 1, "not written");
    EXPECT_EQ(writeRecord(table, 0), TableStatus::ok);  // writes nothing
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);  // closing twice is harmless
    EXPECT_EQ(readBytes(dir.file("T.DBF")), bytes);
}

TEST(CloseTable, DateBytes) {
    // The year byte is year − 1900 taken modulo 256: 2155 gives 255 and 2156 wraps to 0.
    struct Case {
        CalendarDate date;
        int year, month, day;
    } cases[] = {
        {{2024, 5, 6}, 124, 5, 6},
        {{1999, 12, 31}, 99, 12, 31},
        {{2000, 1, 1}, 100, 1, 1},
        {{2155, 2, 28}, 255, 2, 28},
        {{2156, 3, 1}, 0, 3, 1},  // modulo 256
    };
    for (const Case& c : cases) {
        TempDir dir;
        FixedClock clock(c.date);
        TableFile table;
        ASSERT_EQ(openBytes(table, dir, goodsBytes(1)), TableStatus::ok);
        EXPECT_EQ(readRecord(table, 1), TableStatus::ok);
        // A write, even of the same bytes, is needed for the close to stamp the date.
        EXPECT_EQ(writeRecord(table, 1), TableStatus::ok);
        EXPECT_EQ(closeTable(table, clock), TableStatus::ok);
        std::string onDisk = readBytes(dir.file("T.DBF"));
        // Cast to unsigned char because year byte 255 would read as a negative char.
        EXPECT_EQ(static_cast<unsigned char>(onDisk[1]), c.year) << c.date.year;
        EXPECT_EQ(onDisk[2], c.month) << c.date.year;
        EXPECT_EQ(onDisk[3], c.day) << c.date.year;
    }
}

TEST(TableFields, GetField) {
    TempDir dir;
    TableFile table;
    // The record is a leading blank, NAME "abc" padded to 10, QTY "    3" and PRICE "   1.50".
    ASSERT_EQ(openBytes(table, dir, tabletest::tableBytes(goodsFields, {" abc       " "    3" "   1.50"})), TableStatus::ok);
    ASSERT_EQ(readRecord(table, 1), TableStatus::ok);
    // Fields count from 1. For k = 1 to 3, getField returns the field's type letter and its text
    // as stored; for any other k it returns 0 with an empty result.
    struct Case {
        int k;
        char type;
        const char* text;
    } cases[] = {
        {1, 'C', "abc       "},  // trailing blanks stay
        {2, 'N', "    3"},
        {3, 'N', "   1.50"},
        {0, 0, ""},
        {4, 0, ""},
        {-1, 0, ""},
    };
    for (const Case& c : cases) {
        char text[16];
        // Filling with 'x' shows whether getField writes the terminating NUL and clears the text
        // for a bad k; 16 bytes hold the widest field, 10 characters, and its NUL.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(getField(table, c.k, text), c.type) << c.k;
        EXPECT_STREQ(text, c.text) << c.k;
        // The string overload replaces "old" entirely, so the string is emptied even when k is out
        // of range.
        std::string value = "old";
        EXPECT_EQ(getField(table, c.k, value), c.type) << c.k;
        EXPECT_EQ(value, c.text) << c.k;
    }
}

TEST(TableFields, PutFieldAndBlankRecord) {
    TempDir dir;
    TableFile table;
    // The leading byte is '*' here, and no putField case touches it.
    ASSERT_EQ(openBytes(table, dir, tabletest::tableBytes(goodsFields, {"*abc       " "    3" "   1.50"})), TableStatus::ok);
    // putField returns the width it filled (10, 5 or 7), padding short text with blanks and
    // cutting long text to the width; for a bad k it returns 0 and leaves the record alone.
    struct Case {
        int k;
        const char* source;
        int result;
        const char* record;
    } cases[] = {
        {1, "0123456789", 10, "*0123456789" "    3" "   1.50"},
        {1, "xy", 10, "*xy        " "    3" "   1.50"},         // padded with blanks
        {2, "1234567", 5, "*abc       " "12345" "   1.50"},     // cut to the width
        {3, "  99.00", 7, "*abc       " "    3" "  99.00"},
        {0, "zzz", 0, "*abc       " "    3" "   1.50"},
        {4, "zzz", 0, "*abc       " "    3" "   1.50"},
    };
    for (const Case& c : cases) {
        // Each case starts from record 1 as stored, so one case's change does not carry into the
        // next.
        ASSERT_EQ(readRecord(table, 1), TableStatus::ok);
        EXPECT_EQ(putField(table, c.k, c.source), c.result) << c.k << c.source;
        EXPECT_EQ(recordText(table), c.record) << c.k << c.source;
    }
    // blankRecord sets all 23 bytes to blanks, the leading byte too, so the '*' goes.
    blankRecord(table);
    EXPECT_EQ(recordText(table), std::string(goodsRecord, ' '));  // a live, empty record
}

TEST(CreateTable, CopiesStructureWithEmptyBody) {
    TempDir dir;
    FixedClock clock({2030, 1, 2});
    std::string sourceBytes = goodsBytes(4, 0x83);
    // Descriptor bytes 20 and 31 must be copied as they are into the new table.
    sourceBytes[32 + 20] = 'R';  // a reserved byte of the first descriptor
    sourceBytes[32 + 31] = 'S';
    // The source header is 3 bytes longer than its descriptors need; the new table's header is
    // not.
    sourceBytes.insert(goodsHeader, 3, ' ');  // a longer header in the source
    put16(sourceBytes, 8, goodsHeader + 3);
    TableFile source;
    ASSERT_EQ(openBytes(source, dir, sourceBytes, "SOURCE.DBF"), TableStatus::ok);

    TableFile created;
    created.fileName = dir.file("NEW.DBF");
    // A file already under the new name must survive until the commit replaces it.
    writeBytes(created.fileName, "old contents that must go");
    ASSERT_EQ(createTable(source, created), TableStatus::ok);
    EXPECT_EQ(created.state, TableState::changed);
    // Count 0, header length back to 32 × 3 + 33 = 129, and data addresses recomputed from field
    // lengths, so PRICE is at 16.
    EXPECT_EQ(created.header.recordCount, 0u);
    EXPECT_EQ(created.header.headerLength, goodsHeader);
    EXPECT_EQ(created.fields[2].dataAddress, 16u);

    // The new table is under no name until it is complete.
    EXPECT_EQ(readBytes(created.fileName), "old contents that must go");
    std::string header(goodsHeader + 10, '\0');
    // Reads up to 139 bytes through the new table's own handle; getting only 129 shows the body is
    // empty and no end byte is written yet.
    header.resize(static_cast<std::size_t>(readAt(created.file.get(), header.data(), header.size(), 0)));
    ASSERT_EQ(header.size(), goodsHeader);
    EXPECT_EQ(static_cast<unsigned char>(header[0]), 0x83);
    EXPECT_EQ(header.substr(1, 3), sourceBytes.substr(1, 3));  // the source's date until closing
    EXPECT_EQ(get32(header, 4), 0u);
    EXPECT_EQ(get16(header, 8), goodsHeader);
    EXPECT_EQ(get16(header, 10), goodsRecord);
    // Header bytes 12 to 31 are written as zeros.
    EXPECT_EQ(header.substr(12, 20), std::string(20, '\0'));
    for (int i = 0; i < 3; ++i) {
        std::size_t at = 32 + 32 * static_cast<std::size_t>(i);
        EXPECT_EQ(header.substr(at, 12), sourceBytes.substr(at, 12)) << i;   // name and type
        EXPECT_EQ(header.substr(at + 16, 16), sourceBytes.substr(at + 16, 16)) << i;  // sizes, reserved
    }
    // Descriptor bytes 12 to 15 hold the field's data address, 16 for PRICE.
    EXPECT_EQ(get32(header, 32 + 32 * 2 + 12), 16u);  // the field's place in the record
    EXPECT_EQ(header.back(), '\x0D');

    // Placement::replace lets the commit take a name already in use; the commit also stamps 2030 −
    // 1900 = 130, 1, 2 and adds the end byte.
    ASSERT_EQ(commitNewTable(created, clock, {Placement::replace}), TableStatus::ok);
    std::string closed = readBytes(dir.file("NEW.DBF"));
    std::string expected = header;
    expected[1] = static_cast<char>(130);
    expected[2] = 1;
    expected[3] = 2;
    expected += '\x1A';
    EXPECT_EQ(closed, expected);

    // It opens as a table of no records, and takes appended records.
    ASSERT_EQ(openTable(created), TableStatus::ok);
    EXPECT_EQ(created.header.recordCount, 0u);
    ASSERT_EQ(readRecord(source, 2), TableStatus::ok);
    // Record 2 of the source has the same layout, so its 23 bytes go straight into the new buffer.
    std::memcpy(created.record.data(), source.record.data(), goodsRecord);
    ASSERT_EQ(appendRecord(created), TableStatus::ok);
    ASSERT_EQ(closeTable(created, clock), TableStatus::ok);
    ASSERT_EQ(openTable(created), TableStatus::ok);
    ASSERT_EQ(created.header.recordCount, 1u);
    ASSERT_EQ(readRecord(created, 1), TableStatus::ok);
    EXPECT_EQ(recordText(created), goodsRecordText(2));
}

TEST(CreateTable, Failures) {
    TempDir dir;
    TableFile source;
    TableFile created;
    created.fileName = dir.file("NEW.DBF");
    // An unopened source gives cannotOpen, and no file appears under the new name.
    EXPECT_EQ(createTable(source, created), TableStatus::cannotOpen);  // source not open
    EXPECT_FALSE(std::filesystem::exists(created.fileName));

    ASSERT_EQ(openBytes(source, dir, goodsBytes(1)), TableStatus::ok);
    created.fileName = dir.file("NO/SUCH/FOLDER.DBF");
    EXPECT_EQ(createTable(source, created), TableStatus::cannotOpen);
    EXPECT_EQ(created.state, TableState::closed);

    created.fileName = dir.file("FULL.DBF");
    {
        // 40 bytes is less than the 129-byte header, so writing the header fails.
        tabletest::FileSizeLimit full(40);  // less than the header
        EXPECT_EQ(createTable(source, created), TableStatus::writeFailed);
    }
    EXPECT_EQ(created.state, TableState::closed);
    EXPECT_FALSE(created.file.isOpen());
    EXPECT_FALSE(std::filesystem::exists(created.fileName));  // no half-written table is left

    // Closed, discarded or dropped instead of committed, the new table leaves
    // nothing, and an old file of its name as it was.
    writeBytes(created.fileName, "old");
    // Way 0 closes, way 1 discards and way 2 lets the TableFile go out of scope uncommitted; each
    // time the folder must hold only T.DBF and FULL.DBF.
    for (int way = 0; way < 3; ++way) {
        {
            TableFile dropped;
            dropped.fileName = created.fileName;
            ASSERT_EQ(createTable(source, dropped), TableStatus::ok);
            // The appended record gives the new table content, so anything left behind would show
            // as a changed file or an extra entry.
            ASSERT_EQ(appendRecord(dropped), TableStatus::ok);
            if (way == 0) {
                EXPECT_EQ(closeTable(dropped, tabletest::testClock), TableStatus::ok);
            }
            if (way == 1) discardNewTable(dropped);
        }
        EXPECT_EQ(readBytes(created.fileName), "old") << way;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << way;
    }
    // A name that was to be new but is taken is not replaced.
    ASSERT_EQ(createTable(source, created), TableStatus::ok);
    // Committing with the default placement {} refuses a name that is taken, leaving the old file
    // and no other entry.
    EXPECT_EQ(commitNewTable(created, tabletest::testClock, {}), TableStatus::writeFailed);
    EXPECT_EQ(readBytes(created.fileName), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// tableErrorCode picks the code from the status. noRecord depends on writing and becomes tableRead
// or tableWrite; writeFailed becomes tableWrite either way, and ok becomes an empty ErrorCode.
TEST(TableErrorCode, StatusToMessage) {
    struct Case {
        TableStatus status;
        bool writing;
        ErrorCode errorCode;
    } cases[] = {
        {TableStatus::ok, false, ErrorCode{}},
        {TableStatus::cannotOpen, false, Error::noSuchFile},
        {TableStatus::notTable, false, Error::notTable},
        {TableStatus::noMemory, false, Error::noMemory},
        {TableStatus::noRecord, false, Error::tableRead},
        {TableStatus::noRecord, true, Error::tableWrite},
        {TableStatus::readFailed, false, Error::tableRead},
        {TableStatus::writeFailed, true, Error::tableWrite},
        {TableStatus::writeFailed, false, Error::tableWrite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tableErrorCode(c.status, c.writing), c.errorCode) << c.status << " " << c.writing;
    }
}
