// Visual FoxPro and dBASE 7 tables (and other tables read into the shown
// layout) sorted and copied: the new table is written in the source's own
// format, its records as the source's file stores them, its memo texts
// carried, and other readers read the same values from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/copy_structure.h"
#include "files/sort_engine.h"
#include "files/text_export.h"
#include "files_test_support.h"
#include "table/clock.h"
#include "table/memo_file.h"
#include "table/record_cache.h"
#include "table/table_file.h"
#include "table/table_format.h"

using filestest::readBytes;
using filestest::TempDir;
using filestest::writeBytes;

namespace {

const FixedClock july15({2024, 7, 15});

std::string realWorldFolder() { return std::string(TABULON_SOURCE_DIR) + "/../shared/fixtures/real-world/"; }

std::string quoted(const std::string& text) { return tabletest::shellQuote(text); }

// A table opened for reading only, with its cache, as a browse window holds it.
struct ReadTable {
    TableFile table;
    RecordCache cache;
    TableStatus status = TableStatus::cannotOpen;
    explicit ReadTable(const std::string& path) {
        table.fileName = path;
        status = openTable(table, OpenMode::readOnly);
        if (status == TableStatus::ok) status = setUpRecordCache(cache, table);
    }
    ~ReadTable() { (void)closeTable(table, LocalClock()); }  // only read: nothing to lose
};

// The sort command's work on records first..last of `source` by `keys` into
// `newName`, with the small work area (so runs go to work files).
int sortInto(TableFile& source, RecordCache& cache, std::uint32_t first, std::uint32_t last,
             const std::vector<SortKey>& keys, const std::string& newName, const Clock& clock,
             const SortProgress& progress = {}) {
    SortRequest request;
    request.blockBegin = first;
    request.blockEnd = last;
    request.keys = keys;
    request.newName = newName;
    request.workAreaBytes = smallWorkAreaBytes;
    request.progress = progress;
    return sortBlockIntoTable(source, cache, request, clock);
}

// Every record as the file stores it, its memo references blanked (a copy
// writes its memos anew), sorted: what a sort must keep, in another order.
std::vector<std::string> storedRecordsWithoutMemos(const std::string& path) {
    ReadTable read(path);
    EXPECT_EQ(read.status, TableStatus::ok) << path;
    std::vector<std::string> records;
    const std::vector<int> memos = memoFields(read.table);
    for (std::uint32_t n = 1; n <= read.table.header.recordCount; ++n) {
        std::string stored;
        EXPECT_EQ(readStoredRecord(read.table, n, stored), TableStatus::ok);
        for (int k : memos) {
            const FieldDescriptor& field = read.table.fields[static_cast<std::size_t>(k)];
            stored.replace(field.storedAddress, field.storedLength, field.storedLength, '.');
        }
        records.push_back(stored);
    }
    std::sort(records.begin(), records.end());
    return records;
}

// The terminator's place in a header: after the descriptors of `size` bytes from `first`.
std::size_t terminatorAt(const std::string& header, std::size_t first, std::size_t size) {
    std::size_t at = first;
    while (at < header.size() && header[at] != '\x0D') at += size;
    return at;
}

// The new table's header against the source's: same version, lengths,
// language driver, descriptors (dBASE 7's without the production index
// flag) and what follows them, except Visual FoxPro's database backlink,
// which is cleared; no transaction, index or database flags.
void expectOwnHeader(const std::string& source, const std::string& made, std::uint32_t records, bool hasMemo) {
    const std::size_t headerLength = tabletest::get16(source, 8);
    ASSERT_GE(made.size(), headerLength + 1);
    EXPECT_EQ(made[0], source[0]);
    EXPECT_EQ(tabletest::get16(made, 8), headerLength);
    EXPECT_EQ(tabletest::get16(made, 10), tabletest::get16(source, 10));
    EXPECT_EQ(tabletest::get32(made, 4), records);
    EXPECT_EQ(made.substr(12, 16), std::string(16, '\0'));
    EXPECT_EQ(made[29], source[29]);
    const auto version = static_cast<unsigned char>(source[0]);
    if (version == 0x04 || version == 0x8C) {
        EXPECT_EQ(made[28], '\0');
        EXPECT_EQ(made.substr(32, 36), source.substr(32, 36));  // the language driver name
        const std::size_t end = terminatorAt(source, 68, 48);
        for (std::size_t at = 68; at < end; at += 48) {
            std::string expected = source.substr(at, 48);
            expected[37] = '\0';
            EXPECT_EQ(made.substr(at, 48), expected) << "descriptor at " << at;
        }
        // The terminator and the field properties.
        EXPECT_EQ(made.substr(end, headerLength - end), source.substr(end, headerLength - end));
    } else {
        EXPECT_EQ(static_cast<unsigned char>(made[28]), hasMemo ? 0x02 : 0x00);
        const std::size_t end = terminatorAt(source, 32, 32);
        EXPECT_EQ(made.substr(32, end + 1 - 32), source.substr(32, end + 1 - 32));
        EXPECT_EQ(made.substr(end + 1, headerLength - end - 1), std::string(headerLength - end - 1, '\0'));
    }
    EXPECT_EQ(made.back(), '\x1A');
}

// dbfread's reading of both tables, record by record (values of the fields
// as raw bytes, memo fields as their texts), compared without regard to the
// order of the records: "same N" or what differs.
const char* sameRowsScript = R"(
import dbfread, sys
def rows(path):
    opts = dict(load=True, ignore_missing_memofile=True, char_decode_errors='replace', recfactory=list)
    raw = dbfread.DBF(path, raw=True, **opts)
    parsed = dbfread.DBF(path, **opts)
    memo = [f.type in 'MGPW' or (f.type == 'B' and f.length == 10) for f in raw.fields]
    out = []
    for r, p in zip(raw.records, parsed.records):
        out.append(repr([p[i][1] if memo[i] else r[i][1] for i in range(len(memo))]))
    return sorted(out), [(f.name, f.type, f.length, f.decimal_count) for f in raw.fields]
a, fa = rows(sys.argv[1])
b, fb = rows(sys.argv[2])
if fa != fb: print('fields', fa, fb)
elif a != b: print('rows differ', [x for x in a if x not in b][:2], [x for x in b if x not in a][:2])
else: print('same', len(a))
)";

// GDAL's summary of a table without the lines that name the file, its date
// or its record count.
std::string ogrSchema(const std::string& path, std::string& count) {
    std::string output;
    if (!tabletest::runCommand("ogrinfo -ro -al -so " + quoted(path) + " 2>&1", output)) return "ogrinfo failed: " + output;
    std::string kept;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.find("Feature Count") != std::string::npos) {
            count = line;
        } else if (line.find("INFO") == std::string::npos && line.find("Layer name") == std::string::npos &&
                   line.find("DBF_DATE") == std::string::npos && line.find("using driver") == std::string::npos) {
            kept += line + "\n";
        }
        start = end + 1;
    }
    return kept;
}

bool haveOgrinfo() {
    std::string output;
    return tabletest::runCommand("command -v ogrinfo >/dev/null 2>&1", output);
}

struct RealCase {
    const char* name;   // in the real-world folder
    const char* memo;   // its memo file there, or ""
    int keyField;       // the sort key, from 0
    bool dbfread;       // dbfread reads the version
};

const RealCase realCases[] = {
    {"dbase_30.dbf", "dbase_30.fpt", 0, true},   // Visual FoxPro, memo fields, date-times
    {"dbase_31.dbf", "", 1, true},               // autoincrement, nullable fields, _NullFlags, currency
    {"dbase_32.dbf", "", 0, true},               // varchar
    {"cp1251.dbf", "", 1, true},                 // a database backlink, code page 1251
    {"foxprodb/calls.dbf", "foxprodb/calls.FPT", 1, true},
    {"foxprodb/contacts.dbf", "foxprodb/contacts.FPT", 1, true},
    {"foxprodb/types.dbf", "", 0, true},
    {"dbase_8c.dbf", "", 1, false},              // dBASE 7: field properties, autoincrement, no memo file
};

}  // namespace

// Each real table sorted by a field: the copy has the source's header and
// stored records (in key order), and dbfread, GDAL and dbfdump read from it
// what they read from the source.
TEST(OwnFormatCopy, RealWorldTablesSortedInTheirOwnFormat) {
    if (!std::filesystem::is_directory(realWorldFolder())) GTEST_SKIP() << "no real-world fixtures here";
    for (const RealCase& c : realCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string sourcePath = realWorldFolder() + c.name;
        ReadTable source(sourcePath);
        ASSERT_EQ(source.status, TableStatus::ok);
        ASSERT_TRUE(source.table.readOnly);
        const std::uint32_t count = source.table.header.recordCount;
        ASSERT_GT(count, 0u);
        const std::vector<SortKey> keys = sortKeysForFields(source.table, {static_cast<std::int16_t>(c.keyField)});
        const std::string sorted = dir.file("SORTED.DBF");
        ASSERT_EQ(sortInto(source.table, source.cache, 0, count - 1, keys, sorted, july15), 0);
        const bool hasMemo = !memoFields(source.table).empty();
        const bool fox = source.table.version->foxPro;
        EXPECT_EQ(std::filesystem::exists(dir.file(fox ? "SORTED.FPT" : "SORTED.DBT")), hasMemo);
        expectOwnHeader(readBytes(sourcePath), readBytes(sorted), count, hasMemo);
        EXPECT_EQ(storedRecordsWithoutMemos(sorted), storedRecordsWithoutMemos(sourcePath));

        // Opened again: the same kind, read only, and in key order.
        ReadTable copy(sorted);
        ASSERT_EQ(copy.status, TableStatus::ok);
        EXPECT_EQ(copy.table.version, source.table.version);
        EXPECT_TRUE(copy.table.readOnly);
        EXPECT_EQ(copy.table.codePage.name(), source.table.codePage.name());
        std::string previous;
        for (std::uint32_t n = 1; n <= count; ++n) {
            ASSERT_EQ(fetchRecord(copy.table, copy.cache, n), TableStatus::ok);
            const std::string record(copy.table.record.begin(), copy.table.record.end());
            if (n > 1) {
                EXPECT_LE(compareByKeys(keys, previous.data(), record.data()), 0) << "record " << n;
            }
            previous = record;
        }

        if (c.dbfread && filestest::haveDbfread()) {
            std::string output;
            writeBytes(dir.file("same.py"), sameRowsScript);
            ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 " + quoted(dir.file("same.py")) + " " +
                                                  quoted(sourcePath) + " " + quoted(sorted) + " 2>&1",
                                              output))
                << output;
            EXPECT_EQ(output, "same " + std::to_string(count) + "\n");
        }
        if (c.dbfread && haveOgrinfo()) {
            std::string sourceCount;
            std::string copyCount;
            EXPECT_EQ(ogrSchema(sorted, copyCount), ogrSchema(sourcePath, sourceCount));
            EXPECT_EQ(copyCount, sourceCount);
            // Every value GDAL reads of the records, in any order, when no
            // memo reference (written anew) is among them.
            if (!hasMemo) {
                std::string theirs;
                std::string ours;
                const std::string values = " 2>/dev/null | grep ' = ' | LC_ALL=C sort";
                EXPECT_TRUE(tabletest::runCommand("ogrinfo -ro -al -q " + quoted(sourcePath) + values, theirs));
                EXPECT_TRUE(tabletest::runCommand("ogrinfo -ro -al -q " + quoted(sorted) + values, ours));
                EXPECT_FALSE(ours.empty());
                EXPECT_EQ(ours, theirs);
            }
        }
        if (c.dbfread && tabletest::haveDbfdump()) {
            std::string theirs;
            std::string ours;
            EXPECT_TRUE(tabletest::runCommand("dbfdump " + quoted(sourcePath) + " 2>&1 | head -1", theirs));
            EXPECT_TRUE(tabletest::runCommand("dbfdump " + quoted(sorted) + " 2>&1 | head -1", ours));
            EXPECT_EQ(ours, theirs);
            // Without memo references, which the copy writes anew, every
            // line it prints of the records is one it prints of the source.
            if (!hasMemo) {
                EXPECT_TRUE(tabletest::runCommand("dbfdump " + quoted(sourcePath) + " 2>&1 | LC_ALL=C sort", theirs));
                EXPECT_TRUE(tabletest::runCommand("dbfdump " + quoted(sorted) + " 2>&1 | LC_ALL=C sort", ours));
                EXPECT_EQ(ours, theirs);
            }
        }
    }
}

// Copy structure of the same tables: the source's header with no records,
// an empty memo file of the source's kind beside a table with memo fields.
TEST(OwnFormatCopy, RealWorldStructuresCopiedInTheirOwnFormat) {
    if (!std::filesystem::is_directory(realWorldFolder())) GTEST_SKIP() << "no real-world fixtures here";
    for (const RealCase& c : realCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string sourcePath = realWorldFolder() + c.name;
        ReadTable source(sourcePath);
        ASSERT_EQ(source.status, TableStatus::ok);
        const std::string copy = dir.file("EMPTY.DBF");
        ASSERT_EQ(copyTableStructure(source.table, copy, july15), 0);
        const bool hasMemo = !memoFields(source.table).empty();
        const std::string made = readBytes(copy);
        expectOwnHeader(readBytes(sourcePath), made, 0, hasMemo);
        EXPECT_EQ(made.size(), tabletest::get16(made, 8) + 1u);
        EXPECT_EQ(std::filesystem::exists(dir.file(source.table.version->foxPro ? "EMPTY.FPT" : "EMPTY.DBT")), hasMemo);
        ReadTable reopened(copy);
        ASSERT_EQ(reopened.status, TableStatus::ok);
        EXPECT_EQ(reopened.table.fieldCount, source.table.fieldCount);
        EXPECT_EQ(reopened.table.header.recordCount, 0u);
        if (c.dbfread && filestest::haveDbfread()) {
            std::string output;
            const std::string script = "import sys, dbfread\n"
                                       "t = dbfread.DBF(sys.argv[1], load=True)\n"
                                       "print(len(t.records), [f.name for f in t.fields] == "
                                       "[f.name for f in dbfread.DBF(sys.argv[2]).fields])\n";
            ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 -c " + quoted(script) + " " + quoted(copy) + " " +
                                                  quoted(sourcePath) + " 2>&1",
                                              output))
                << output;
            EXPECT_EQ(output, "0 True\n");
        }
    }
}

// The memo texts of a Visual FoxPro table follow its records into the sorted
// copy: dbfread reads each record's texts from the new memo file, and the
// memo file holds each text once, in the new order.
TEST(OwnFormatCopy, VisualFoxProMemoTextsFollowTheirRecords) {
    TempDir dir;
    // NAME C(6), NOTES M (4-byte block numbers), 64-byte blocks.
    std::string memo(512, '\0');
    memo[7] = 64;
    std::vector<std::string> records;
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"CHARLY", "third text"}, {"ALPHA ", "first"}, {"DELTA ", ""}, {"BRAVO ", std::string(100, 'b')}};
    for (const auto& [name, text] : rows) {
        std::uint32_t block = 0;
        if (!text.empty()) {
            block = static_cast<std::uint32_t>(memo.size() / 64);
            std::string head(8, '\0');
            head[3] = 1;
            head[4] = static_cast<char>(text.size() >> 24);
            head[5] = static_cast<char>(text.size() >> 16);
            head[6] = static_cast<char>(text.size() >> 8);
            head[7] = static_cast<char>(text.size());
            std::string bytes = head + text;
            bytes.resize((bytes.size() + 63) / 64 * 64, '\0');
            memo += bytes;
        }
        std::string reference(4, '\0');
        tabletest::put32(reference, 0, block);
        records.push_back(" " + name + reference);
    }
    const std::uint32_t next = static_cast<std::uint32_t>(memo.size() / 64);
    memo[0] = static_cast<char>(next >> 24);
    memo[1] = static_cast<char>(next >> 16);
    memo[2] = static_cast<char>(next >> 8);
    memo[3] = static_cast<char>(next);
    // The header: 0x30 with its memo flag, two descriptors, the backlink
    // naming a database.
    std::string table(32, '\0');
    table[0] = 0x30;
    table[1] = 124;
    table[2] = 1;
    table[3] = 1;
    tabletest::put32(table, 4, static_cast<std::uint32_t>(records.size()));
    table[28] = 0x03;  // a structural index and memo fields
    table[29] = 0x03;
    std::string name(32, '\0');
    name.replace(0, 4, "NAME");
    name[11] = 'C';
    name[12] = 1;
    name[16] = 6;
    std::string notes(32, '\0');
    notes.replace(0, 5, "NOTES");
    notes[11] = 'M';
    notes[12] = 7;
    notes[16] = 4;
    std::string backlink(263, '\0');
    backlink.replace(0, 8, "test.dbc");
    table += name + notes + "\x0D" + backlink;
    tabletest::put16(table, 8, static_cast<unsigned>(table.size()));
    tabletest::put16(table, 10, 11);
    for (const std::string& record : records) table += record;
    table += '\x1A';
    writeBytes(dir.file("NOTES.DBF"), table);
    writeBytes(dir.file("NOTES.FPT"), memo);

    ReadTable source(dir.file("NOTES.DBF"));
    ASSERT_EQ(source.status, TableStatus::ok);
    const std::string sorted = dir.file("SORTED.DBF");
    ASSERT_EQ(sortInto(source.table, source.cache, 0, 3, sortKeysForFields(source.table, {0}), sorted, july15), 0);
    const std::string made = readBytes(sorted);
    EXPECT_EQ(static_cast<unsigned char>(made[28]), 0x02);            // no index comes with it
    EXPECT_EQ(made.substr(32 + 64 + 1, 263), std::string(263, '\0'));  // nor the database
    // The header, the texts of ALPHA and BRAVO (two blocks) and CHARLY.
    EXPECT_EQ(readBytes(dir.file("SORTED.FPT")).size(), 512u + 64 + 128 + 64);
    if (!filestest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    std::string output;
    const std::string script = "import sys, dbfread\n"
                               "for r in dbfread.DBF(sys.argv[1]): print(r['NAME'], repr(r['NOTES']))\n";
    ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 -c " + quoted(script) + " " + quoted(sorted) + " 2>&1", output))
        << output;
    EXPECT_EQ(output, "ALPHA 'first'\nBRAVO '" + std::string(100, 'b') + "'\nCHARLY 'third text'\nDELTA None\n");
}

// A sort whose new table cannot be made is refused before it reads a
// record.
TEST(OwnFormatCopy, SortRefusedBeforeReadingRecords) {
    TempDir dir;
    filestest::OpenedTable source({{"NAME", 'C', 5}}, {" bravo", " alpha"});
    ASSERT_EQ(source.status, TableStatus::ok);
    std::uint64_t read = 0;
    SortProgress progress;
    progress.read = [&](std::uint64_t records) { read = records; };
    const std::vector<SortKey> keys = sortKeysForFields(source.table, {0});
    EXPECT_EQ(sortInto(source.table, source.cache, 0, 1, keys, dir.file("missing/SORTED.DBF"), july15, progress), 29);
    EXPECT_EQ(read, 0u);
    // The source itself, which a window holds open.
    EXPECT_EQ(sortInto(source.table, source.cache, 0, 1, keys, source.table.path, july15, progress), 29);
    EXPECT_EQ(read, 0u);
    ASSERT_EQ(sortInto(source.table, source.cache, 0, 1, keys, dir.file("SORTED.DBF"), july15, progress), 0);
    EXPECT_EQ(read, 2u);
}

// The text and CSV export of a Visual FoxPro table write its values as shown:
// the integers, currency and logicals dbfread reads, _NullFlags left out.
TEST(OwnFormatCopy, VisualFoxProTableExportedAsTextAndCsv) {
    const std::string sourcePath = realWorldFolder() + "dbase_31.dbf";
    if (!std::filesystem::exists(sourcePath)) GTEST_SKIP() << "no real-world fixtures here";
    TempDir dir;
    ReadTable source(sourcePath);
    ASSERT_EQ(source.status, TableStatus::ok);
    const std::uint32_t count = source.table.header.recordCount;
    ASSERT_EQ(saveBlockAsText(source.table, source.cache, {0, count - 1}, dir.file("OUT.CSV")), 0);
    ASSERT_EQ(saveBlockAsText(source.table, source.cache, {0, count - 1}, dir.file("OUT.TXT")), 0);
    const std::string csv = readBytes(dir.file("OUT.CSV"));
    const std::string text = readBytes(dir.file("OUT.TXT"));
    ASSERT_NE(csv.find("\r\n"), std::string::npos);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "PRODUCTID,PRODUCTNAM,SUPPLIERID,CATEGORYID,QUANTITYPE,UNITPRICE,UNITSINSTO,UNITSONORD,REORDERLEV,"
              "DISCONTINU");
    if (!filestest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    // dbfread's values in the CSV's form, one line per record.
    const std::string script =
        "import sys, dbfread\n"
        "for r in dbfread.DBF(sys.argv[1]):\n"
        "    v = [r[f] for f in list(r)[:-1]]\n"
        "    text = lambda x: '' if x is None else ('T' if x is True else 'F' if x is False else\n"
        "        ('%.4f' % x if f == 'UNITPRICE' else str(x)))\n"
        "    out = []\n"
        "    for f, x in zip(list(r)[:-1], v):\n"
        "        s = text(x)\n"
        "        out.append('\"%s\"' % s if ',' in s or '\"' in s else s)\n"
        "    sys.stdout.write(','.join(out) + '\\r\\n')\n";
    std::string expected;
    ASSERT_TRUE(
        tabletest::runCommand("/usr/bin/python3 -c " + quoted(script) + " " + quoted(sourcePath) + " 2>&1", expected))
        << expected;
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), expected);
    // The text lines: as many, the first holding the first record's values.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), count);
    const std::string first = text.substr(0, text.find("\r\n"));
    EXPECT_NE(first.find("          1 Chai "), std::string::npos) << first;
    EXPECT_NE(first.find("18.0000"), std::string::npos) << first;
}
