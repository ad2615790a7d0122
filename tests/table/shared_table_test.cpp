// One table open in two windows at once: two TableFiles and two RecordCaches on
// one file lose neither the other's appends nor its edits, and a table open
// once behaves as it always did.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "table/record_cache.h"
#include "table/table_file.h"
#include "table_test_support.h"

using tabletest::TempDir;

namespace {

// Two fields of 8 characters: NAME holds "N" and the record's number, CITY "C"
// and the number, so every record and every field differs.
std::string field(char letter, std::uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%07u", letter, n);
    return text;
}

std::string numberedRecord(std::uint32_t n) { return " " + field('N', n) + field('C', n); }

void writeTable(const std::string& path, std::uint32_t records) {
    std::vector<std::string> rows;
    for (std::uint32_t n = 1; n <= records; ++n) rows.push_back(numberedRecord(n));
    tabletest::writeBytes(path, tabletest::tableBytes({{"NAME", 'C', 8}, {"CITY", 'C', 8}}, rows));
}

std::string recordText(const TableFile& table) { return std::string(table.record.begin(), table.record.end()); }

// A table as a browse window holds it: the file and its read cache.
struct Window {
    TableFile table;
    RecordCache cache;

    explicit Window(const std::string& path) {
        table.fileName = path;
        EXPECT_EQ(openTable(table), TableStatus::ok) << path;
        EXPECT_EQ(setUpRecordCache(cache, table), TableStatus::ok) << path;
    }
    ~Window() { (void)closeTable(table, tabletest::testClock); }  // the tests close what they check

    // Appends a record with the two values, as the append command does.
    void append(const std::string& name, const std::string& city) {
        blankRecord(table);
        putField(table, 1, name);
        putField(table, 2, city);
        ASSERT_EQ(appendRecord(table), TableStatus::ok);
        updateCachedRecord(table, cache, table.header.recordCount);
    }

    // Changes field k of record n, starting from the record as the cache holds
    // it, as the edit form does.
    void edit(std::uint32_t n, int k, const std::string& value) {
        ASSERT_EQ(fetchRecord(table, cache, n), TableStatus::ok) << n;
        putField(table, k, value);
        ASSERT_EQ(writeRecord(table, n), TableStatus::ok) << n;
        EXPECT_EQ(updateCachedRecord(table, cache, n), CacheUpdate::copied) << n;
    }

    TableStatus close() { return closeTable(table, tabletest::testClock); }
};

// The records as a fresh TableFile reads them from the file.
std::vector<std::string> readBack(const std::string& path) {
    TableFile table;
    table.fileName = path;
    std::vector<std::string> records;
    if (openTable(table) != TableStatus::ok) return {"(cannot open)"};
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        if (readRecord(table, n) != TableStatus::ok) {
            records.push_back("(unreadable)");
            continue;
        }
        records.push_back(recordText(table));
    }
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    return records;
}

std::vector<std::string> numberedRecords(std::uint32_t count) {
    std::vector<std::string> records;
    for (std::uint32_t n = 1; n <= count; ++n) records.push_back(numberedRecord(n));
    return records;
}

// The records as python3-dbfread reads them: "NAME|CITY" a line.
bool dbfreadRecords(const std::string& path, std::vector<std::string>& lines) {
    const char* script = "import dbfread, sys\n"
                         "for r in dbfread.DBF(sys.argv[1]):\n"
                         "    print('|'.join(str(v) for v in r.values()))\n";
    std::string output;
    if (!tabletest::runCommand("/usr/bin/python3 -c " + tabletest::shellQuote(script) + " " +
                                   tabletest::shellQuote(path),
                               output)) {
        return false;
    }
    lines.clear();
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(output.substr(start, end - start));
    }
    return true;
}

}  // namespace

// Appends through both windows, closed in either order, or one window closing
// before the other appends.
TEST(SharedTable, AppendsThroughEitherWindowAreAllKept) {
    enum class Order { aClosesFirst, bClosesFirst, aClosesBeforeBAppends };
    for (Order order : {Order::aClosesFirst, Order::bClosesFirst, Order::aClosesBeforeBAppends}) {
        SCOPED_TRACE(static_cast<int>(order));
        TempDir dir;
        const std::string path = dir.file("T.DBF");
        writeTable(path, 200);
        {
            Window a(path);
            Window b(path);
            a.append("A-201", "first");
            if (order == Order::aClosesBeforeBAppends) {
                ASSERT_EQ(a.close(), TableStatus::ok);
            }
            b.append("B-202", "second");
            EXPECT_EQ(b.table.header.recordCount, 202u);
            if (order != Order::aClosesBeforeBAppends) {
                a.append("A-203", "third");
                if (order == Order::bClosesFirst) {
                    ASSERT_EQ(b.close(), TableStatus::ok);
                }
                ASSERT_EQ(a.close(), TableStatus::ok);
            }
            ASSERT_EQ(b.close(), TableStatus::ok);
        }
        std::vector<std::string> expected = numberedRecords(200);
        expected.push_back(" A-201   first   ");
        expected.push_back(" B-202   second  ");
        if (order != Order::aClosesBeforeBAppends) expected.push_back(" A-203   third   ");
        EXPECT_EQ(readBack(path), expected);
        const std::string bytes = tabletest::readBytes(path);
        EXPECT_EQ(tabletest::get32(bytes, 4), expected.size());
        ASSERT_GT(bytes.size(), 33u + 2 * 32 + expected.size() * 17);
        EXPECT_EQ(bytes[33 + 2 * 32 + expected.size() * 17], '\x1A');
        EXPECT_EQ(bytes.back(), '\x1A');
    }
}

// A appends and closes; B, which changed a record before, closes later with
// the count it saw when it opened being smaller.
TEST(SharedTable, LaterCloseNeverWritesAStaleCount) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    writeTable(path, 200);
    {
        Window a(path);
        Window b(path);
        b.edit(3, 2, "B-EDIT");
        a.append("A-201", "appended");
        ASSERT_EQ(a.close(), TableStatus::ok);
        ASSERT_EQ(b.close(), TableStatus::ok);
    }
    std::vector<std::string> expected = numberedRecords(200);
    expected[2] = " " + field('N', 3) + "B-EDIT  ";
    expected.push_back(" A-201   appended");
    EXPECT_EQ(readBack(path), expected);

    if (!tabletest::haveDbfread()) {
        GTEST_SKIP() << "python3-dbfread is not installed for /usr/bin/python3";
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(dbfreadRecords(path, lines));
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[2], field('N', 3) + "|B-EDIT");
    EXPECT_EQ(lines[200], "A-201|appended");
}

// Both windows edit different fields of one record, each starting from the
// record as its own cache held it before the other wrote.
TEST(SharedTable, EditsOfOneRecordThroughBothWindowsAreBothKept) {
    struct Case {
        std::uint32_t n;
        std::uint32_t cacheFirst;  // of B's block, before and after
    } cases[] = {
        {5, 1},      // in the first block, which both read on opening
        {300, 236},  // in a block B moved to
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        TempDir dir;
        const std::string path = dir.file("T.DBF");
        writeTable(path, 400);
        {
            Window a(path);
            Window b(path);
            ASSERT_EQ(fetchRecord(b.table, b.cache, c.n), TableStatus::ok);  // B shows it
            ASSERT_EQ(b.cache.cacheFirst, c.cacheFirst);
            a.edit(c.n, 1, "A-EDIT");
            const std::uint64_t reads = b.cache.blockReads;
            b.edit(c.n, 2, "B-EDIT");
            EXPECT_EQ(b.cache.blockReads, reads + 1);  // B read its block again
            EXPECT_EQ(b.cache.cacheFirst, c.cacheFirst);

            // And back: A sees B's edit, not its own cached copy.
            ASSERT_EQ(fetchRecord(a.table, a.cache, c.n), TableStatus::ok);
            EXPECT_EQ(recordText(a.table), " A-EDIT  B-EDIT  ");
        }
        std::vector<std::string> expected = numberedRecords(400);
        expected[c.n - 1] = " A-EDIT  B-EDIT  ";
        EXPECT_EQ(readBack(path), expected);
    }
}

// The writer's own cache stays valid after its writes; a write through the
// other window makes it read again once.
TEST(SharedTable, CacheIsReadAgainOnlyAfterAnotherWindowWrote) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    writeTable(path, 300);
    Window a(path);
    Window b(path);
    struct Step {
        char writer;         // 'a', 'b' or '-' (none)
        std::uint32_t n;     // the record written (0: one appended)
        bool aRefills;       // on A's next fetch of record 10
        bool aFetches = true;
    } steps[] = {
        {'a', 10, false},
        {'a', 200, false},  // outside A's block: left uncached, as before
        {'b', 11, true},
        {'-', 0, false},
        {'a', 12, false},
        {'b', 0, true},     // an append
        {'a', 0, false},
        {'b', 13, false, false},
        {'a', 14, true},    // B's write is still unseen by A's block
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.writer << step.n);
        if (step.writer == 'a' || step.writer == 'b') {
            Window& w = step.writer == 'a' ? a : b;
            if (step.n == 0) {
                w.append("NEW", "NEW");
            } else {
                // Read past the cache, so that A's block stays where it is.
                ASSERT_EQ(readRecord(w.table, step.n), TableStatus::ok);
                putField(w.table, 2, std::string(1, step.writer));
                ASSERT_EQ(writeRecord(w.table, step.n), TableStatus::ok);
                updateCachedRecord(w.table, w.cache, step.n);
            }
        }
        if (!step.aFetches) continue;
        const std::uint64_t reads = a.cache.blockReads;
        ASSERT_EQ(fetchRecord(a.table, a.cache, 10), TableStatus::ok);
        EXPECT_EQ(a.cache.blockReads - reads, step.aRefills ? 1u : 0u);
        EXPECT_EQ(a.cache.cacheFirst, 1u);
    }
    // Every record as the file holds it.
    for (std::uint32_t n : {10u, 11u, 12u, 13u, 14u, 200u, 301u, 302u}) {
        ASSERT_EQ(fetchRecord(a.table, a.cache, n), TableStatus::ok) << n;
        const std::string fromCache = recordText(a.table);
        ASSERT_EQ(readRecord(a.table, n), TableStatus::ok) << n;
        EXPECT_EQ(fromCache, recordText(a.table)) << n;
    }
}

// B's view picks up A's appends: its count on the next read or refresh, and
// the appended records in its cache although its block ended with the file.
TEST(SharedTable, OtherWindowSeesAppendedRecords) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    writeTable(path, 5);
    Window a(path);
    Window b(path);
    ASSERT_EQ(b.cache.cachedCount, 5u);
    a.append("A-6", "six");
    a.append("A-7", "seven");
    EXPECT_EQ(b.table.header.recordCount, 5u);  // not read since
    EXPECT_EQ(refreshTable(b.table), 7u);
    EXPECT_EQ(b.table.header.recordCount, 7u);
    ASSERT_EQ(fetchRecord(b.table, b.cache, 7), TableStatus::ok);
    EXPECT_EQ(recordText(b.table), " A-7     seven   ");
    EXPECT_EQ(b.cache.cacheFirst, 1u);
    EXPECT_EQ(b.cache.cachedCount, 7u);

    // A third window opened now gets the count not yet in the header on disk.
    Window c(path);
    EXPECT_EQ(c.table.header.recordCount, 7u);
    ASSERT_EQ(readRecord(c.table, 6), TableStatus::ok);
    EXPECT_EQ(recordText(c.table), " A-6     six     ");
}

// Windows that only read write nothing, whatever the other windows did.
TEST(SharedTable, ReadOnlyWindowsLeaveTheFileAlone) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    writeTable(path, 150);
    const std::string before = tabletest::readBytes(path);
    {
        Window a(path);
        Window b(path);
        for (std::uint32_t n : {1u, 150u, 70u}) {
            ASSERT_EQ(fetchRecord(a.table, a.cache, n), TableStatus::ok);
            ASSERT_EQ(fetchRecord(b.table, b.cache, n), TableStatus::ok);
        }
        EXPECT_EQ(a.close(), TableStatus::ok);
    }
    EXPECT_EQ(tabletest::readBytes(path), before);

    // A changed window closes and writes its header; the reading one, closing
    // after it, leaves the file as that close left it.
    Window a(path);
    Window b(path);
    a.edit(2, 1, "A-EDIT");
    ASSERT_EQ(a.close(), TableStatus::ok);
    const std::string afterA = tabletest::readBytes(path);
    ASSERT_EQ(fetchRecord(b.table, b.cache, 2), TableStatus::ok);
    EXPECT_EQ(recordText(b.table), " A-EDIT  " + field('C', 2));
    ASSERT_EQ(b.close(), TableStatus::ok);
    EXPECT_EQ(tabletest::readBytes(path), afterA);
}

// Once every window on it is closed, the file is opened afresh: its header on
// disk counts again.
TEST(SharedTable, ClosingTheLastWindowForgetsTheSharedCount) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    writeTable(path, 10);
    {
        Window a(path);
        Window b(path);
        a.append("A-11", "eleven");
    }
    std::string bytes = tabletest::readBytes(path);
    ASSERT_EQ(tabletest::get32(bytes, 4), 11u);
    tabletest::put32(bytes, 4, 4);  // another program cut it short meanwhile
    tabletest::writeBytes(path, bytes);
    Window c(path);
    EXPECT_EQ(c.table.header.recordCount, 4u);
}

// The same file reached through other names is the same table; a copy is not.
TEST(SharedTable, RecognisesTheFileWhateverItsPath) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    writeTable(path, 20);
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_hard_link(path, dir.file("LINK.DBF"));
    std::filesystem::create_symlink(path, dir.file("sub/SYM.DBF"));
    std::filesystem::copy_file(path, dir.file("COPY.DBF"));
    const std::string relative =
        "./" + std::filesystem::relative(path, std::filesystem::current_path()).string();
    struct Case {
        std::string other;
        bool same;
    } cases[] = {
        {dir.path() + "/./T.DBF", true},
        {dir.file("sub/../T.DBF"), true},
        {relative, true},
        {dir.file("LINK.DBF"), true},
        {dir.file("sub/SYM.DBF"), true},
        {dir.file("t.dbf"), true},  // found without regard to case
        {dir.file("COPY.DBF"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        Window a(path);
        Window b(c.other);
        ASSERT_TRUE(b.table.isOpen());
        a.append("A-NEW", "appended");
        EXPECT_EQ(refreshTable(b.table), c.same ? 21u : 20u);
        b.append("B-NEW", "appended");
        EXPECT_EQ(a.table.header.recordCount, 21u);
        EXPECT_EQ(refreshTable(a.table), c.same ? 22u : 21u);
        ASSERT_EQ(a.close(), TableStatus::ok);
        ASSERT_EQ(b.close(), TableStatus::ok);
        writeTable(path, 20);
        writeTable(dir.file("COPY.DBF"), 20);
    }
}

// Replacing a file open in a window (the source itself, say) would take it
// from under the window: creating a table there is refused and the file stays
// as it was.
TEST(SharedTable, CreateTableRefusesAFileOpenInAWindow) {
    TempDir dir;
    const std::string path = dir.file("T.DBF");
    writeTable(path, 20);
    writeTable(dir.file("OTHER.DBF"), 3);
    std::filesystem::create_directory(dir.file("sub"));
    Window source(path);
    Window other(dir.file("OTHER.DBF"));
    const std::string before = tabletest::readBytes(path);
    const std::string otherBefore = tabletest::readBytes(dir.file("OTHER.DBF"));
    for (const std::string& target : {path, dir.file("OTHER.DBF"), dir.file("sub/../OTHER.DBF")}) {
        SCOPED_TRACE(target);
        TableFile created;
        created.fileName = target;
        EXPECT_EQ(createTable(source.table, created), TableStatus::cannotOpen);
        EXPECT_FALSE(created.isOpen());
    }
    EXPECT_EQ(tabletest::readBytes(path), before);
    EXPECT_EQ(tabletest::readBytes(dir.file("OTHER.DBF")), otherBefore);

    // Once closed, the file can be made over. While the new table is being
    // filled the name is still the old table; the new one takes it complete.
    ASSERT_EQ(other.close(), TableStatus::ok);
    TableFile created;
    created.fileName = dir.file("OTHER.DBF");
    ASSERT_EQ(createTable(source.table, created), TableStatus::ok);
    ASSERT_EQ(fetchRecord(source.table, source.cache, 4), TableStatus::ok);
    created.record = source.table.record;
    ASSERT_EQ(appendRecord(created), TableStatus::ok);
    ASSERT_EQ(appendRecord(created), TableStatus::ok);
    EXPECT_EQ(tabletest::readBytes(dir.file("OTHER.DBF")), otherBefore);
    ASSERT_EQ(commitNewTable(created, tabletest::testClock, {Placement::replace}), TableStatus::ok);
    EXPECT_EQ(readBack(dir.file("OTHER.DBF")), std::vector<std::string>(2, numberedRecord(4)));
}
