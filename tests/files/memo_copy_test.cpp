#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/copy_structure.h"
#include "files/sort_engine.h"
#include "files_test_support.h"
#include "table/clock.h"
#include "table/memo_file.h"
#include "table/record_cache.h"
#include "table/table_file.h"

using filestest::readBytes;
using filestest::TempDir;
using filestest::writeBytes;

namespace {

const FixedClock july15({2024, 7, 15});

std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A table open with its cache.
struct MemoTable {
    TableFile table;
    RecordCache cache;
    TableStatus status = TableStatus::ok;
    explicit MemoTable(const std::string& path) {
        table.fileName = path;
        status = openTable(table);
        if (status == TableStatus::ok) status = setUpRecordCache(cache, table);
    }
    ~MemoTable() { EXPECT_EQ(closeTable(table, LocalClock()), TableStatus::ok); }
};

// A 0x83 table NAME C(8), NOTES M: the records NAME -> text, each text in
// blocks of its own of a dBASE III memo file (an empty text: no block).
void writeMemoTable(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string memo(512, '\0');
    std::vector<std::string> records;
    for (const auto& [name, text] : rows) {
        std::string reference(10, ' ');
        if (!text.empty()) {
            const std::string number = std::to_string(memo.size() / 512);
            reference.replace(10 - number.size(), number.size(), number);
            std::string block = text + "\x1A\x1A";
            block.resize((block.size() + 511) / 512 * 512, '\0');
            memo += block;
        }
        std::string padded = name;
        padded.resize(8, ' ');
        records.push_back(" " + padded + reference);
    }
    memo.replace(0, 4, le32(static_cast<std::uint32_t>(memo.size() / 512)));
    writeBytes(dir.file("NOTES.DBF"), tabletest::tableBytes({{"NAME", 'C', 8}, {"NOTES", 'M', 10}}, records, 0x83));
    writeBytes(dir.file("NOTES.DBT"), memo);
}

// Every record as dbfread reads it (memo texts included), one line each, in
// the table's order.
bool dbfreadRows(const std::string& path, std::string& output) {
    const std::string script = "import sys, dbfread\n"
                               "for r in dbfread.DBF(sys.argv[1], encoding='latin-1'):\n"
                               "    print(repr(list(r.values())))\n";
    return tabletest::runCommand("/usr/bin/python3 -c " + tabletest::shellQuote(script) + " " +
                                     tabletest::shellQuote(path) + " 2>&1",
                                 output);
}

}  // namespace

TEST(MemoCopy, SortedTableKeepsItsTextsForDbfread) {
    if (!filestest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    TempDir dir;
    writeMemoTable(dir, {{"CHARLIE", "third\r\nline two"}, {"ALPHA", "first"}, {"DELTA", ""},
                         {"BRAVO", std::string(700, 'b')}});
    MemoTable source(dir.file("NOTES.DBF"));
    ASSERT_EQ(source.status, TableStatus::ok);
    const std::string sorted = dir.file("SORTED.DBF");
    ASSERT_EQ(sortBlockIntoTable(source.table, source.cache,
                                 {.blockEnd = 3, .keys = sortKeysForFields(source.table, {0}), .newName = sorted,
                                  .workAreaBytes = smallWorkAreaBytes},
                                 july15),
              0);
    ASSERT_TRUE(std::filesystem::exists(dir.file("SORTED.DBT")));
    std::string output;
    ASSERT_TRUE(dbfreadRows(sorted, output)) << output;
    EXPECT_EQ(output, "['ALPHA', 'first']\n['BRAVO', '" + std::string(700, 'b') +
                          "']\n['CHARLIE', 'third\\r\\nline two']\n['DELTA', None]\n");
    // The new memo file holds the texts once each, in the sorted order:
    // header, ALPHA, BRAVO (two blocks), CHARLIE.
    EXPECT_EQ(readBytes(dir.file("SORTED.DBT")).size(), 5u * 512);
}

TEST(MemoCopy, CopiedStructureGetsAnEmptyMemoFile) {
    TempDir dir;
    writeMemoTable(dir, {{"ALPHA", "first"}});
    MemoTable source(dir.file("NOTES.DBF"));
    ASSERT_EQ(source.status, TableStatus::ok);
    struct Case {
        const char* name;
        const char* memo;
    } cases[] = {{"COPY.DBF", "COPY.DBT"}, {"lower.dbf", "lower.dbt"}};
    for (const Case& c : cases) {
        ASSERT_EQ(copyTableStructure(source.table, dir.file(c.name), july15), 0) << c.name;
        const std::string memo = readBytes(dir.file(c.memo));
        ASSERT_EQ(memo.size(), 512u) << c.name;
        EXPECT_EQ(tabletest::get32(memo, 0), 1u) << c.name;  // the first free block follows the header
        if (filestest::haveDbfread()) {
            std::string output;
            EXPECT_TRUE(dbfreadRows(dir.file(c.name), output)) << output;
            EXPECT_EQ(output, "") << c.name;
        }
    }
    // A table without memo fields gets none.
    writeBytes(dir.file("PLAIN.DBF"), tabletest::tableBytes({{"NAME", 'C', 8}}, {" A       "}));
    MemoTable plain(dir.file("PLAIN.DBF"));
    ASSERT_EQ(copyTableStructure(plain.table, dir.file("PLAINCPY.DBF"), july15), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("PLAINCPY.DBT")));
}

TEST(MemoCopy, MemoNameTakenOrTheSourcesOwn) {
    TempDir dir;
    writeMemoTable(dir, {{"ALPHA", "first"}});
    MemoTable source(dir.file("NOTES.DBF"));
    ASSERT_EQ(source.status, TableStatus::ok);
    const std::string sourceMemo = readBytes(dir.file("NOTES.DBT"));
    // NOTES.TAB would take NOTES.DBT, the open table's memo file.
    EXPECT_EQ(copyTableStructure(source.table, dir.file("NOTES.TAB"), july15, {Placement::newName, Placement::newName, Placement::replace}),
              29);
    EXPECT_FALSE(std::filesystem::exists(dir.file("NOTES.TAB")));
    EXPECT_EQ(readBytes(dir.file("NOTES.DBT")), sourceMemo);
    // A memo name that is taken, to be a new name: nothing is placed.
    writeBytes(dir.file("TAKEN.DBT"), "old");
    EXPECT_EQ(copyTableStructure(source.table, dir.file("TAKEN.DBF"), july15), 6);
    EXPECT_FALSE(std::filesystem::exists(dir.file("TAKEN.DBF")));
    EXPECT_EQ(readBytes(dir.file("TAKEN.DBT")), "old");
    // Replacing it, as the user agreed.
    EXPECT_EQ(copyTableStructure(source.table, dir.file("TAKEN.DBF"), july15,
                                 {Placement::newName, Placement::newName, Placement::replace}),
              0);
    EXPECT_EQ(readBytes(dir.file("TAKEN.DBT")).size(), 512u);
}

// The real memo tables that open today, sorted: dbfread reads the same
// records, memo texts included, from the sorted copy. dbfread reads a dBASE
// IV text on past its stored length, up to the byte 0x1F (the source's
// "Fifth memo" comes out "Fifth memoo\n", older bytes behind the text); the
// copy keeps the stored length, so there the source's text must begin with
// the copy's.
TEST(MemoCopy, RealWorldMemoTablesSortedKeepTheirTexts) {
    const std::string folder = std::string(TABULON_SOURCE_DIR) + "/../shared/fixtures/real-world/";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real-world fixtures here";
    if (!filestest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    const char* script =
        "import sys, dbfread\n"
        "src = list(dbfread.DBF(sys.argv[1], encoding='latin-1'))\n"
        "out = list(dbfread.DBF(sys.argv[2], encoding='latin-1'))\n"
        "t = dbfread.DBF(sys.argv[1])\n"
        "memo = [f.name for f in t.fields if f.type == 'M']\n"
        "key = lambda r: repr([v for k, v in r.items() if k not in memo])\n"
        "want = {key(r): r for r in src}\n"
        "bad = 0\n"
        "texts = 0\n"
        "for r in out:\n"
        "    s = want.pop(key(r))\n"
        "    for m in memo:\n"
        "        a, b = r[m] or '', s[m] or ''\n"
        "        texts += a != ''\n"
        "        if not (a == b or (sys.argv[3] == 'prefix' and a and b.startswith(a))):\n"
        "            bad += 1; print('differs', repr(a), repr(b))\n"
        "print(len(out), 'records', texts, 'texts', bad, 'bad', len(want), 'left')\n";
    struct Case {
        const char* name;
        const char* compare;
        const char* expected;
    } cases[] = {
        {"dbase_83", "exact", "67 records 67 texts 0 bad 0 left\n"},
        {"dbase_8b", "prefix", "10 records 9 texts 0 bad 0 left\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string name = c.name;
        std::filesystem::copy_file(folder + name + ".dbf", dir.file(name + ".dbf"));
        std::filesystem::copy_file(folder + name + ".dbt", dir.file(name + ".dbt"));
        MemoTable source(dir.file(name + ".dbf"));
        ASSERT_EQ(source.status, TableStatus::ok) << name;
        const std::uint32_t count = source.table.header.recordCount;
        ASSERT_GT(count, 1u);
        const std::string sorted = dir.file("sorted.dbf");
        // By the first field, so that the order changes.
        ASSERT_EQ(sortBlockIntoTable(source.table, source.cache,
                                     {.blockEnd = count - 1, .keys = sortKeysForFields(source.table, {0}),
                                      .newName = sorted, .workAreaBytes = smallWorkAreaBytes},
                                     july15),
                  0)
            << name;
        EXPECT_TRUE(std::filesystem::exists(dir.file("sorted.dbt"))) << name;
        writeBytes(dir.file("check.py"), script);
        std::string output;
        ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 " + tabletest::shellQuote(dir.file("check.py")) + " " +
                                              tabletest::shellQuote(dir.file(name + ".dbf")) + " " +
                                              tabletest::shellQuote(sorted) + " " + c.compare + " 2>&1",
                                          output))
            << output;
        EXPECT_EQ(output, c.expected) << name;
    }
}
