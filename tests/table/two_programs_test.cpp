// One table open in this program and in another one at the same time: the
// other program's appends and record changes are kept, whichever writes
// first. The other program is a plain writer in the test (its own descriptor,
// pread and pwrite, appending as the header's count says), or a child process
// running the table operations with a registry of open files of its own,
// while the test holds the lock it must wait for.
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "table/record_cache.h"
#include "table/table_file.h"
#include "table_test_support.h"

using tabletest::TempDir;

namespace {

// NAME C 8 and CITY C 8: records of 17 bytes after a header of 97.
constexpr std::size_t headerLength = 32 + 2 * 32 + 1;
constexpr std::size_t recordLength = 17;

std::string namedRecord(const std::string& name, const std::string& city, char flag = ' ') {
    std::string record = std::string(1, flag) + name;
    record.resize(9, ' ');
    record += city;
    record.resize(recordLength, ' ');
    return record;
}

std::string numberedRecord(int n) { return namedRecord("N" + std::to_string(n), "C" + std::to_string(n)); }

std::vector<std::string> numberedRecords(int count) {
    std::vector<std::string> records;
    for (int n = 1; n <= count; ++n) records.push_back(numberedRecord(n));
    return records;
}

void writeTable(const std::string& path, const std::vector<std::string>& records) {
    tabletest::writeBytes(path, tabletest::tableBytes({{"NAME", 'C', 8}, {"CITY", 'C', 8}}, records));
}

std::string recordText(const TableFile& table) { return std::string(table.record.begin(), table.record.end()); }

// Another program with the table open: its own descriptor, the count read
// from the header whenever it appends.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~OtherProgram() { ::close(fd_); }

    std::uint32_t count() const {
        unsigned char bytes[4] = {};
        EXPECT_EQ(::pread(fd_, bytes, 4, 4), 4);
        return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    }
    void setCount(std::uint32_t count) {
        const unsigned char bytes[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                                        static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
        ASSERT_EQ(::pwrite(fd_, bytes, 4, 4), 4);
    }
    // The record and an end-of-file byte after the last counted record, then
    // the new count.
    void append(const std::string& record) {
        const std::uint32_t n = count();
        const std::string bytes = record + '\x1A';
        ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offsetOf(n + 1))),
                  static_cast<ssize_t>(bytes.size()));
        setCount(n + 1);
    }
    void writeRecord(std::uint32_t n, const std::string& record) {
        ASSERT_EQ(::pwrite(fd_, record.data(), record.size(), static_cast<off_t>(offsetOf(n))),
                  static_cast<ssize_t>(record.size()));
    }
    int fd() const { return fd_; }

    static std::uint64_t offsetOf(std::uint32_t n) { return headerLength + (n - 1) * recordLength; }

private:
    int fd_;
};

// The records the header counts, as a fresh TableFile reads them.
std::vector<std::string> readBack(const std::string& path) {
    TableFile table;
    table.fileName = path;
    std::vector<std::string> records;
    if (openTable(table) != TableStatus::ok) return {"(cannot open)"};
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        records.push_back(readRecord(table, n) == TableStatus::ok ? recordText(table) : "(unreadable)");
    }
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    return records;
}

// The table is whole: the header counts every record, an end-of-file byte
// follows the last one, and another reader reads them all.
void expectWhole(const std::string& path, const std::vector<std::string>& records) {
    EXPECT_EQ(readBack(path), records);
    const std::string bytes = tabletest::readBytes(path);
    EXPECT_EQ(tabletest::get32(bytes, 4), records.size());
    const std::size_t end = headerLength + records.size() * recordLength;
    ASSERT_GT(bytes.size(), end);
    EXPECT_EQ(bytes[end], '\x1A');
    if (!tabletest::haveDbfread()) return;
    std::string output;
    ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 -c 'import dbfread, sys; t = dbfread.DBF(sys.argv[1]); "
                                      "print(t.header.numrecords, len(list(t)) + len(list(t.deleted)))' " +
                                          tabletest::shellQuote(path),
                                      output));
    EXPECT_EQ(output, std::to_string(records.size()) + " " + std::to_string(records.size()) + "\n");
}

struct Opened {
    TableFile table;
    RecordCache cache;
    explicit Opened(const std::string& path) {
        table.fileName = path;
        EXPECT_EQ(openTable(table), TableStatus::ok);
        EXPECT_EQ(setUpRecordCache(cache, table), TableStatus::ok);
    }
    ~Opened() { (void)closeTable(table, tabletest::testClock); }  // the tests close what they check
    TableStatus append(const std::string& record) {
        table.record.assign(record.begin(), record.end());
        return appendRecord(table);
    }
};

// Whether process `pid` waits for a lock on some file (a "->" line of
// /proc/locks names the waiters).
bool waitsForLock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string word;
        bool waiting = false;
        while (words >> word) {
            if (word == "->") waiting = true;
            if (waiting && word == std::to_string(pid)) return true;
        }
    }
    return false;
}

struct LockedRun {
    bool childWaited = false;  // the child waited for the lock the test held
    int childResult = -1;      // what `work` returned in the child
};

// Holds a write lock on `length` bytes of the file from `start`, as another
// program in the middle of a write would, and runs `work` in a child process.
// Once the child waits for the lock (or has ended without waiting), `whileHeld`
// writes as that other program, and the lock is let go.
LockedRun runAgainstLock(const std::string& path, std::uint64_t start, std::uint64_t length,
                         const std::function<int()>& work, const std::function<void(OtherProgram&)>& whileHeld) {
    LockedRun run;
    OtherProgram other(path);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    EXPECT_EQ(::fcntl(other.fd(), F_SETLK, &lock), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work());
    bool ended = false;
    int status = 0;
    for (int i = 0; i < 1000 && !run.childWaited && !ended; ++i) {
        run.childWaited = waitsForLock(child);
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!run.childWaited && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    whileHeld(other);
    lock.l_type = F_UNLCK;
    ::fcntl(other.fd(), F_SETLK, &lock);
    if (!ended) ::waitpid(child, &status, 0);
    run.childResult = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

// This program and another append, edit and close in turn; every record
// either appended stays, and the header counts them all.
TEST(TwoPrograms, AppendsAndClosesKeepTheOtherProgramsRecords) {
    struct Case {
        const char* steps;  // o: the other appends; a: this one appends; e: this one edits record 1
        std::vector<std::string> added;
    } cases[] = {
        {"oa", {"O1", "A1"}},        // this one appends after the other's record
        {"ao", {"A1", "O1"}},        // and closing keeps the other's in the count
        {"eo", {"O1"}},              // closing after an edit too
        {"aoa", {"A1", "O1", "A2"}},
        {"ooaa", {"O1", "O2", "A1", "A2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        TempDir dir;
        const std::string path = dir.file("T.DBF");
        writeTable(path, numberedRecords(5));
        std::vector<std::string> expected = numberedRecords(5);
        {
            Opened mine(path);
            OtherProgram other(path);
            int appended = 0;
            int otherAppended = 0;
            for (const char* step = c.steps; *step != '\0'; ++step) {
                if (*step == 'o') {
                    other.append(namedRecord("O" + std::to_string(++otherAppended), "other"));
                } else if (*step == 'a') {
                    ASSERT_EQ(mine.append(namedRecord("A" + std::to_string(++appended), "mine")), TableStatus::ok);
                } else {
                    ASSERT_EQ(fetchRecord(mine.table, mine.cache, 1), TableStatus::ok);
                    putField(mine.table, 2, "edited");
                    ASSERT_EQ(writeRecord(mine.table, 1), TableStatus::ok);
                    expected[0] = namedRecord("N1", "edited");
                }
            }
            ASSERT_EQ(closeTable(mine.table, tabletest::testClock), TableStatus::ok);
        }
        for (const std::string& name : c.added) expected.push_back(namedRecord(name, name[0] == 'O' ? "other" : "mine"));
        expectWhole(path, expected);
    }
}

// The count a view shows is the file's: refreshTable takes what another
// program appended (or cut away), and the cache serves the new records as the
// file holds them, not bytes it read past the old end before they were
// records.
TEST(TwoPrograms, ViewsTakeTheFilesCountAndItsNewRecords) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    // Five records counted, and the bytes of a sixth after them that are no
    // record yet (another program's append that it took back, say).
    std::vector<std::string> records = numberedRecords(6);
    writeTable(path, records);
    OtherProgram(path).setCount(5);
    Opened mine(path);
    ASSERT_EQ(mine.table.header.recordCount, 5u);
    ASSERT_EQ(fetchRecord(mine.table, mine.cache, 5), TableStatus::ok);

    OtherProgram other(path);
    other.append(namedRecord("NEW6", "other"));
    other.append(namedRecord("NEW7", "other"));
    EXPECT_EQ(mine.table.header.recordCount, 5u);  // not looked at since
    EXPECT_EQ(refreshTable(mine.table), 7u);
    EXPECT_EQ(mine.table.header.recordCount, 7u);
    for (std::uint32_t n : {6u, 7u}) {
        ASSERT_EQ(fetchRecord(mine.table, mine.cache, n), TableStatus::ok) << n;
        EXPECT_EQ(recordText(mine.table), namedRecord("NEW" + std::to_string(n), "other")) << n;
    }
    EXPECT_EQ(mine.cache.cacheFirst, 1u);  // the same block, read again

    other.setCount(4);
    EXPECT_EQ(refreshTable(mine.table), 4u);
    EXPECT_EQ(fetchRecord(mine.table, mine.cache, 5), TableStatus::noRecord);
}

// A record written from a copy read earlier is written only while the file
// still holds that copy: another program's change is neither written over nor
// lost from sight.
TEST(TwoPrograms, RecordsChangedByAnotherProgramAreNotWrittenOver) {
    struct Case {
        bool otherChanges;
        TableStatus status;
        const char* inFile;    // NAME of record 2 in the file afterwards
        const char* inBuffer;  // and in the record buffer
    } cases[] = {
        {false, TableStatus::ok, "MINE", "MINE"},
        {true, TableStatus::changedElsewhere, "OTHER", "OTHER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherChanges);
        TempDir dir;
        const std::string path = dir.file("T.DBF");
        writeTable(path, numberedRecords(3));
        Opened mine(path);
        ASSERT_EQ(fetchRecord(mine.table, mine.cache, 2), TableStatus::ok);
        const std::string original = recordText(mine.table);
        if (c.otherChanges) OtherProgram(path).writeRecord(2, namedRecord("OTHER", "C2"));
        putField(mine.table, 1, "MINE");
        EXPECT_EQ(writeRecordIfUnchanged(mine.table, 2, original), c.status);
        EXPECT_EQ(recordText(mine.table), namedRecord(c.inBuffer, "C2"));
        std::vector<std::string> expected = numberedRecords(3);
        expected[1] = namedRecord(c.inFile, "C2");
        EXPECT_EQ(readBack(path), expected);
    }
}

// Appends, closing and record changes wait for the lock another program
// holds on the bytes they write, and then go by what it wrote.
TEST(TwoPrograms, WritesWaitForTheOtherProgramsLock) {
    std::vector<std::string> appended = numberedRecords(5);
    appended.push_back(namedRecord("OTHER", "other"));
    appended.push_back(namedRecord("MINE", "mine"));
    std::vector<std::string> edited = numberedRecords(5);
    edited[0] = namedRecord("N1", "edited");
    edited.push_back(namedRecord("OTHER", "other"));
    std::vector<std::string> marked = numberedRecords(5);
    marked[2] = namedRecord("OTHER", "C3", '*');
    struct Case {
        const char* what;
        std::uint64_t lockStart, lockLength;               // what the other program holds
        std::function<int(const std::string& path)> work;  // this program, in a child process
        std::function<void(OtherProgram&)> other;          // the other, while it holds the lock
        std::vector<std::string> expected;
    } cases[] = {
        {"append", 0, 32,
         [](const std::string& path) {
             Opened mine(path);
             return mine.append(namedRecord("MINE", "mine")) == TableStatus::ok ? 0 : 1;
         },
         [](OtherProgram& other) { other.append(namedRecord("OTHER", "other")); }, appended},
        {"close after an edit", 0, 32,
         [](const std::string& path) {
             Opened mine(path);
             if (fetchRecord(mine.table, mine.cache, 1) != TableStatus::ok) return 1;
             putField(mine.table, 2, "edited");
             if (writeRecord(mine.table, 1) != TableStatus::ok) return 1;
             return closeTable(mine.table, tabletest::testClock) == TableStatus::ok ? 0 : 1;
         },
         [](OtherProgram& other) { other.append(namedRecord("OTHER", "other")); }, edited},
        {"deletion mark", OtherProgram::offsetOf(3), recordLength,
         [](const std::string& path) {
             Opened mine(path);
             return changeRecord(mine.table, 3, [](TableFile& t) { t.record[0] = '*'; }) == TableStatus::ok ? 0 : 1;
         },
         [](OtherProgram& other) { other.writeRecord(3, namedRecord("OTHER", "C3")); }, marked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("T.DBF");
        writeTable(path, numberedRecords(5));
        const LockedRun run = runAgainstLock(
            path, c.lockStart, c.lockLength, [&] { return c.work(path); }, c.other);
        EXPECT_TRUE(run.childWaited);
        EXPECT_EQ(run.childResult, 0);
        expectWhole(path, c.expected);
    }
}
