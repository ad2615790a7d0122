// Appends that survive what may happen meanwhile: the process killed before it
// closes the table, a full disk, the largest table the views can count; and
// closing that reports a header it could not bring up to date.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "table/table_file.h"
#include "table_test_support.h"

using tabletest::get32;
using tabletest::put32;
using tabletest::readBytes;
using tabletest::TempDir;
using tabletest::writeBytes;

namespace {

// NAME C 10, QTY N 5: records of 16 bytes after a header of 97.
const std::vector<tabletest::FieldSpec> itemFields = {{"NAME", 'C', 10}, {"QTY", 'N', 5}};
constexpr unsigned itemHeader = 97;
constexpr unsigned itemRecord = 16;

std::string itemRecordText(int i) {
    char text[32];
    std::snprintf(text, sizeof text, " item%-6d%5d", i, i * 3);
    return text;
}

std::string itemBytes(int count) {
    std::vector<std::string> records;
    for (int i = 1; i <= count; ++i) records.push_back(itemRecordText(i));
    return tabletest::tableBytes(itemFields, records);
}

std::string recordText(const TableFile& table) { return std::string(table.record.begin(), table.record.end()); }

TableStatus openPath(TableFile& table, const std::string& path) {
    table.fileName = path;
    return openTable(table);
}

void appendItem(TableFile& table, int i) {
    std::string text = itemRecordText(i);
    std::memcpy(table.record.data(), text.data(), text.size());
}

// The records a fresh TableFile reads from the file, or a note of what failed.
std::vector<std::string> readBack(const std::string& path) {
    TableFile table;
    if (openPath(table, path) != TableStatus::ok) return {"(cannot open)"};
    std::vector<std::string> records;
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        records.push_back(readRecord(table, n) == TableStatus::ok ? recordText(table) : "(unreadable)");
    }
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    return records;
}

std::vector<std::string> itemRecords(int count) {
    std::vector<std::string> records;
    for (int i = 1; i <= count; ++i) records.push_back(itemRecordText(i));
    return records;
}

// A tmpfs of 64 KiB mounted on a fresh folder for the test's lifetime; path()
// is empty when mounting is not allowed here.
class SmallTmpfs {
public:
    SmallTmpfs() {
        if (dir_.path().empty()) return;
        const std::string place = dir_.file("fs");
        std::filesystem::create_directory(place);
        if (::mount("tmpfs", place.c_str(), "tmpfs", 0, "size=64k") == 0) path_ = place;
    }
    ~SmallTmpfs() {
        if (!path_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    const std::string& path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
};

// Fills the file system that holds `folder` until a write fails.
void fillUp(const std::string& folder) {
    const int fd = ::open((folder + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(512, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

}  // namespace

// A process killed (SIGKILL: no close, no destructors) after its appends
// leaves a table that opens with every record it appended, readable by other
// tools too.
TEST(AppendRecord, KilledWriterKeepsItsRecords) {
    for (int appends : {1, 3}) {
        SCOPED_TRACE(appends);
        TempDir dir;
        const std::string path = dir.file("T.DBF");
        writeBytes(path, itemBytes(200));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TableFile table;
            if (openPath(table, path) != TableStatus::ok) _exit(1);
            for (int i = 201; i < 201 + appends; ++i) {
                appendItem(table, i);
                if (appendRecord(table) != TableStatus::ok) _exit(2);
            }
            std::raise(SIGKILL);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        EXPECT_EQ(readBack(path), itemRecords(200 + appends));
        const std::string bytes = readBytes(path);
        EXPECT_EQ(get32(bytes, 4), 200u + static_cast<unsigned>(appends));
        EXPECT_EQ(bytes.size(), itemHeader + (200u + static_cast<unsigned>(appends)) * itemRecord + 1);
        EXPECT_EQ(bytes.back(), '\x1A');

        // The next append goes after them, overwriting none.
        TableFile table;
        ASSERT_EQ(openPath(table, path), TableStatus::ok);
        appendItem(table, 300);
        ASSERT_EQ(appendRecord(table), TableStatus::ok);
        ASSERT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
        std::vector<std::string> expected = itemRecords(200 + appends);
        expected.push_back(itemRecordText(300));
        EXPECT_EQ(readBack(path), expected);

        if (tabletest::haveDbfread()) {
            std::string output;
            ASSERT_TRUE(tabletest::runCommand(
                "/usr/bin/python3 -c 'import dbfread, sys; print(len(list(dbfread.DBF(sys.argv[1]))))' " +
                    tabletest::shellQuote(path),
                output));
            EXPECT_EQ(output, std::to_string(expected.size()) + "\n");
        }
    }
}

// A write that fails part of the way (the file may grow no further) leaves the
// file as it was before the append, old end-of-file byte included, and the
// record uncounted; once there is room again, appending goes on from there.
TEST(AppendRecord, FailedAppendLeavesTheFileAsItWas) {
    const std::string bytes = itemBytes(2);
    const rlim_t size = bytes.size();
    struct Case {
        const char* what;
        rlim_t limit;
        TableStatus status;
    } cases[] = {
        {"no room beyond the end byte", size, TableStatus::writeFailed},
        {"room for half the record", size + itemRecord / 2, TableStatus::writeFailed},
        {"room for the record, not its end byte", size + itemRecord - 1, TableStatus::writeFailed},
        {"room for both", size + itemRecord, TableStatus::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool deferCount : {false, true}) {
            SCOPED_TRACE(deferCount);
            TempDir dir;
            const std::string path = dir.file("T.DBF");
            writeBytes(path, bytes);
            TableFile table;
            ASSERT_EQ(openPath(table, path), TableStatus::ok);
            table.deferCount = deferCount;
            appendItem(table, 3);
            {
                tabletest::FileSizeLimit full(c.limit);
                EXPECT_EQ(appendRecord(table), c.status);
            }
            if (c.status != TableStatus::ok) {
                EXPECT_EQ(table.header.recordCount, 2u);
                EXPECT_EQ(readBytes(path), bytes);
            }
            appendItem(table, 4);
            ASSERT_EQ(appendRecord(table), TableStatus::ok);
            ASSERT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
            std::vector<std::string> expected = itemRecords(2);
            if (c.status == TableStatus::ok) expected.push_back(itemRecordText(3));
            expected.push_back(itemRecordText(4));
            EXPECT_EQ(readBack(path), expected);
            const std::string after = readBytes(path);
            EXPECT_EQ(after.size(), itemHeader + expected.size() * itemRecord + 1);
            EXPECT_EQ(after.back(), '\x1A');
        }
    }
}

// The same on a file system that is really full: the record would cross into a
// page the file system has no room for.
TEST(AppendRecord, FullFileSystemLeavesTheFileAsItWas) {
    SmallTmpfs tmpfs;
    if (tmpfs.path().empty()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The records end the file less than a record before its first page of
    // 4096 bytes ends.
    const int count = (4096 - itemHeader - 1) / itemRecord;
    const std::string bytes = itemBytes(count);
    ASSERT_LT(4096 - bytes.size(), itemRecord);
    const std::string path = tmpfs.path() + "/T.DBF";
    writeBytes(path, bytes);
    TableFile table;
    ASSERT_EQ(openPath(table, path), TableStatus::ok);
    fillUp(tmpfs.path());
    appendItem(table, count + 1);
    EXPECT_EQ(appendRecord(table), TableStatus::writeFailed);
    EXPECT_EQ(table.header.recordCount, static_cast<std::uint32_t>(count));
    EXPECT_EQ(readBytes(path), bytes);

    std::filesystem::remove(tmpfs.path() + "/FILLER");
    ASSERT_EQ(appendRecord(table), TableStatus::ok);
    ASSERT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    std::vector<std::string> expected = itemRecords(count + 1);
    EXPECT_EQ(readBack(path), expected);
}

// A table of maxRecordCount - 1 records (a sparse file of 4 GiB) takes one
// more record and then no more: the views count records in 31 bits.
TEST(AppendRecord, StopsAtTheLargestCount) {
    TempDir dir;
    const std::string path = dir.file("BIG.DBF");
    std::string bytes = tabletest::tableBytes({{"F", 'C', 1}}, {});
    const std::uint32_t count = maxRecordCount - 1;
    put32(bytes, 4, count);
    bytes.pop_back();
    writeBytes(path, bytes);
    std::error_code error;
    std::filesystem::resize_file(path, 65 + std::uint64_t{count} * 2, error);
    if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
    std::ofstream(path, std::ios::binary | std::ios::app) << '\x1A';

    TableFile table;
    ASSERT_EQ(openPath(table, path), TableStatus::ok);
    blankRecord(table);
    putField(table, 1, "L");
    EXPECT_EQ(appendRecord(table), TableStatus::ok);
    EXPECT_EQ(table.header.recordCount, maxRecordCount);
    EXPECT_EQ(appendRecord(table), TableStatus::writeFailed);
    EXPECT_EQ(table.header.recordCount, maxRecordCount);
    ASSERT_EQ(readRecord(table, maxRecordCount), TableStatus::ok);
    EXPECT_EQ(recordText(table), " L");
    ASSERT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    EXPECT_EQ(std::filesystem::file_size(path), 65 + std::uint64_t{maxRecordCount} * 2 + 1);
    ASSERT_EQ(openPath(table, path), TableStatus::ok);  // and it still opens
    EXPECT_EQ(table.header.recordCount, maxRecordCount);
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    std::filesystem::remove(path);
}

// Closing reports every header it could not bring up to date; a table that
// was only read has nothing to write and closes cleanly.
TEST(CloseTable, ReportsAHeaderItCouldNotWrite) {
    enum class Change { none, write, append, deferredAppend };
    enum class Disk { readOnly, full };
    struct Case {
        const char* what;
        Change change;
        Disk disk;
        TableStatus status;
    } cases[] = {
        {"read only, descriptor made read-only", Change::none, Disk::readOnly, TableStatus::ok},
        {"written, descriptor made read-only", Change::write, Disk::readOnly, TableStatus::writeFailed},
        {"appended, descriptor made read-only", Change::append, Disk::readOnly, TableStatus::writeFailed},
        {"appended in bulk, descriptor made read-only", Change::deferredAppend, Disk::readOnly,
         TableStatus::writeFailed},
        {"written, no room for the end byte", Change::write, Disk::full, TableStatus::writeFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("T.DBF");
        writeBytes(path, itemBytes(3));
        TableFile table;
        ASSERT_EQ(openPath(table, path), TableStatus::ok);
        table.deferCount = c.change == Change::deferredAppend;
        ASSERT_EQ(readRecord(table, 2), TableStatus::ok);
        if (c.change == Change::write) {
            ASSERT_EQ(writeRecord(table, 2), TableStatus::ok);
        }
        if (c.change == Change::append || c.change == Change::deferredAppend) {
            ASSERT_EQ(appendRecord(table), TableStatus::ok);
        }
        const std::string before = readBytes(path);
        TableStatus status;
        if (c.disk == Disk::readOnly) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            table.file = FileHandle(fd);
            status = closeTable(table, tabletest::testClock);
        } else {
            tabletest::FileSizeLimit full(before.size());
            status = closeTable(table, tabletest::testClock);
        }
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(table.isOpen());
        EXPECT_FALSE(table.file.isOpen());
        if (c.disk == Disk::readOnly) {
            EXPECT_EQ(readBytes(path), before);
        }
    }
}
