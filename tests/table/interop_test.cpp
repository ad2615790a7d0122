// Tables written by other DBF tools read as those tools read them, and tables
// written here read back identically with python3-dbfread and shapelib's dbfdump.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "json_reader.h"
#include "table/clock.h"
#include "table/record_cache.h"
#include "table/table_file.h"
#include "table/table_format.h"
#include "table_test_support.h"

using tabletest::JsonReader;
using tabletest::JsonValue;
using tabletest::readBytes;
using tabletest::TempDir;

namespace {

// TABULON_FIXTURES_DIR comes from the build, so fixtures are found wherever the test runs.
std::string fixture(const std::string& name) { return std::string(TABULON_FIXTURES_DIR) + "/" + name; }

std::string trim(const std::string& text) {
    // The count of 2 makes the NUL part of the set; without it the literal would stop at the NUL
    // and only spaces would be stripped. Both ends lose spaces and NULs.
    std::size_t begin = text.find_first_not_of(" \0", 0, 2);
    // All blanks or NULs, or an empty text, gives an empty string.
    if (begin == std::string::npos) {
        return {};
    }
    std::size_t end = text.find_last_not_of(" \0", std::string::npos, 2);
    return text.substr(begin, end - begin + 1);
}

// Leading blanks are kept, so " x\0\0" gives " x".
std::string trimRight(const std::string& text) {
    std::size_t end = text.find_last_not_of(" \0", std::string::npos, 2);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// One field's descriptor, copied out of the table so it outlives the open TableFile.
struct FieldInfo {
    std::string name;
    char type;
    int length;
    int decimals;
};

// A table as this layer reads it: fields, and the raw values of live and of
// deleted records, in file order.
struct TableContents {
    std::vector<FieldInfo> fields;
    // Raw field texts per record, one vector of fieldCount strings per record.
    std::vector<std::vector<std::string>> live;
    std::vector<std::vector<std::string>> deleted;
    std::uint32_t recordCount = 0;
    // updateYear holds the full year here, after 1900 is added to the header's byte.
    int updateYear = 0, updateMonth = 0, updateDay = 0;
};

// Reads every record twice, through the cache and straight from the file, and
// checks that both agree.
TableStatus readContents(const std::string& path, TableContents& contents) {
    // On an open failure the status is returned and contents stays empty. The interop test relies
    // on this to see the refusal of foreign formats.
    TableFile table;
    table.fileName = path;
    TableStatus status = openTable(table);
    if (status != TableStatus::ok) {
        return status;
    }
    for (const FieldDescriptor& field : table.fields) {
        contents.fields.push_back({field.name, field.type, field.length, field.decimals});
    }
    contents.recordCount = table.header.recordCount;
    // The header stores the year as an offset from 1900, so a stored 131 reads as 2031.
    contents.updateYear = 1900 + table.header.updateYear;
    contents.updateMonth = table.header.updateMonth;
    contents.updateDay = table.header.updateDay;
    // The cache must be set up on the open table before fetchRecord can use it.
    RecordCache cache;
    EXPECT_EQ(setUpRecordCache(cache, table), TableStatus::ok);
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        EXPECT_EQ(readRecord(table, n), TableStatus::ok) << path << " " << n;
        // The record is copied before fetchRecord refills the same buffer, so the two reads can be
        // compared byte for byte.
        std::string direct(table.record.begin(), table.record.end());
        EXPECT_EQ(fetchRecord(table, cache, n), TableStatus::ok) << path << " " << n;
        EXPECT_EQ(std::string(table.record.begin(), table.record.end()), direct) << path << " " << n;
        std::vector<std::string> values;
        for (int k = 1; k <= table.fieldCount; ++k) {
            std::string value;
            getField(table, k, value);
            values.push_back(value);
        }
        (table.record[0] == '*' ? contents.deleted : contents.live).push_back(values);
    }
    // Closing with testClock also lets ReadingAndClosingLeavesEveryByte check that a read-only
    // pass rewrites nothing.
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    return TableStatus::ok;
}

// The memo text that a reference points to in the .DBT beside the table:
// 512-byte blocks, the text ended by 0x1A.
std::string memoText(const std::string& tablePath, const std::string& reference) {
    // The last three characters of the table path are replaced, so "T.DBF" gives "T.DBT".
    std::string memoPath = tablePath.substr(0, tablePath.size() - 3) + "DBT";
    std::string memo = readBytes(memoPath);
    // The reference is a block number. "     3" gives offset 1536, and a blank or unreadable
    // reference gives 0.
    std::size_t start = std::strtoul(trim(reference).c_str(), nullptr, 10) * 512;
    // Block 0 and offsets past the end yield a placeholder naming the reference, which then fails
    // the comparison visibly.
    if (start == 0 || start >= memo.size()) {
        return "<no memo block " + trim(reference) + ">";
    }
    // Without a 0x1A the find gives npos, and substr then takes the text to the end of the file.
    return memo.substr(start, memo.find('\x1A', start) - start);
}

// Compares one raw field value with the text python3-dbfread gives for it
// (str() of the value it decodes).
void expectSameValue(const FieldInfo& field, const std::string& raw, const std::string& expected,
                     const std::string& tablePath, const std::string& where) {
    std::string context = where + " field " + field.name + " raw [" + raw + "]";
    switch (field.type) {
    case 'N':
    case 'F': {
        // A blank numeric field is compared with dbfread's None.
        if (trim(raw).empty()) {
            EXPECT_EQ(expected, "None") << context;
        } else {
            // Comparing as doubles lets "   1500.00" match "1500.0".
            EXPECT_DOUBLE_EQ(std::strtod(raw.c_str(), nullptr), std::strtod(expected.c_str(), nullptr)) << context;
        }
        break;
    }
    case 'D': {
        std::string date = trim(raw);
        // Blank and all-zero dates are None. Otherwise YYYYMMDD is reformatted, so "20050607"
        // becomes "2005-06-07".
        if (date.empty() || date == "00000000") {
            EXPECT_EQ(expected, "None") << context;
        } else {
            EXPECT_EQ(date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2), expected) << context;
        }
        break;
    }
    case 'L': {
        // An empty raw value is treated like a blank. T, t, Y and y map to True, F, f, N and n to
        // False, and any other byte, such as ' ' or '?', to None.
        char c = raw.empty() ? ' ' : raw[0];
        std::string decoded = std::string("TtYy").find(c) != std::string::npos   ? "True"
                              : std::string("FfNn").find(c) != std::string::npos ? "False"
                                                                                : "None";
        EXPECT_EQ(decoded, expected) << context;
        break;
    }
    case 'M':
        // The table holds the reference; the text lies in the memo file.
        EXPECT_EQ(memoText(tablePath, raw), expected) << context;
        break;
    default:
        // Only trailing blanks and NULs are dropped, so leading spaces in a character field must
        // match too.
        EXPECT_EQ(trimRight(raw), expected) << context;
        break;
    }
}

// Compares what this layer reads from `path` with an entry written by
// python3-dbfread: {"fields": [[name, type, length, decimals]...],
// "records": [[values]...], "deleted": [[values]...]}.
void expectSameAsDbfread(const std::string& path, const TableContents& ours, const JsonValue& theirs) {
    const JsonValue* fields = theirs.find("fields");
    const JsonValue* records = theirs.find("records");
    const JsonValue* deleted = theirs.find("deleted");
    // Every entry must have all three keys before any comparison runs.
    ASSERT_TRUE(fields && records && deleted) << path;
    ASSERT_EQ(ours.fields.size(), fields->items.size()) << path;
    for (std::size_t i = 0; i < ours.fields.size(); ++i) {
        // Each field entry is the array [name, type, length, decimals].
        const std::vector<JsonValue>& f = fields->items[i].items;
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(ours.fields[i].name, f[0].text) << path;
        EXPECT_EQ(std::string(1, ours.fields[i].type), f[1].text) << path;
        EXPECT_EQ(ours.fields[i].length, static_cast<int>(f[2].number)) << path;
        EXPECT_EQ(ours.fields[i].decimals, static_cast<int>(f[3].number)) << path;
    }
    // References bind each of our lists to its JSON array, so live and deleted records go through
    // one loop without copies.
    struct Group {
        const char* name;
        const std::vector<std::vector<std::string>>& ours;
        const JsonValue& theirs;
    } groups[] = {{"live", ours.live, *records}, {"deleted", ours.deleted, *deleted}};
    for (const Group& group : groups) {
        ASSERT_EQ(group.ours.size(), group.theirs.items.size()) << path << " " << group.name;
        for (std::size_t r = 0; r < group.ours.size(); ++r) {
            ASSERT_EQ(group.ours[r].size(), group.theirs.items[r].items.size()) << path;
            for (std::size_t k = 0; k < group.ours[r].size(); ++k) {
                // Column k of every record is judged by the type of field k.
                expectSameValue(ours.fields[k], group.ours[r][k], group.theirs.items[r].items[k].text, path,
                                path + " " + group.name + " record " + std::to_string(r));
            }
        }
    }
}

// The first byte of a table file selects its version. A null from findTableVersion means this
// layer does not know the format.
bool knownVersion(int version) { return findTableVersion(static_cast<std::uint8_t>(version)) != nullptr; }

// Copies a fixture (and its memo file) into `dir`, where it may be opened for writing.
std::string copyFixture(const TempDir& dir, const std::string& name) {
    // copy_file fails if the target exists, so each call relies on a fresh TempDir.
    std::filesystem::copy_file(fixture(name), dir.file(name));
    // Fixtures may be read-only in the source tree, so the copy is given owner read and write.
    std::filesystem::permissions(dir.file(name), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string memo = name.substr(0, name.size() - 3) + "DBT";
    // A memo file is copied only when the fixture has one, so tables without memo fields need
    // none.
    if (std::filesystem::exists(fixture(memo))) {
        std::filesystem::copy_file(fixture(memo), dir.file(memo));
    }
    return dir.file(name);
}

// EXPECT rather than ASSERT, so a parse failure is reported and a partly filled value is still
// returned.
JsonValue loadExpected() {
    JsonValue expected;
    std::string text = readBytes(fixture("expected.json"));
    EXPECT_TRUE(JsonReader(text).read(expected)) << "expected.json does not parse";
    return expected;
}

}  // namespace

TEST(FixtureTables, ReadAsDbfreadReadsThem) {
    JsonValue expected = loadExpected();
    // An empty expected.json would otherwise let the loop pass without testing anything.
    ASSERT_FALSE(expected.members.empty());
    for (const auto& [name, entry] : expected.members) {
        TempDir dir;
        std::string path = copyFixture(dir, name);
        std::string bytes = readBytes(path);
        ASSERT_FALSE(bytes.empty()) << name;
        int version = static_cast<unsigned char>(bytes[0]);
        TableContents ours;
        TableStatus status = readContents(path, ours);
        // readContents has already tried to open the table. For an unknown version byte it must
        // have refused with notTable, and nothing is compared.
        if (!knownVersion(version)) {
            EXPECT_EQ(status, TableStatus::notTable) << name;  // a foreign format is refused
            continue;
        }
        ASSERT_EQ(status, TableStatus::ok) << name;
        // An "error" key marks a table dbfread could not read, and this layer accepted it, so the
        // entry must not have one.
        ASSERT_EQ(entry.find("error"), nullptr) << name;
        expectSameAsDbfread(path, ours, entry);
    }
}

TEST(FixtureTables, ReadingAndClosingLeavesEveryByte) {
    JsonValue expected = loadExpected();
    for (const auto& member : expected.members) {
        TempDir dir;
        std::string path = copyFixture(dir, member.first);
        std::string before = readBytes(path);
        TableContents ours;
        // The status is ignored, so refused tables are checked for untouched bytes as well.
        readContents(path, ours);
        EXPECT_EQ(readBytes(path), before) << member.first;
    }
}

namespace {

// Right-aligns a number in a field of `width` characters.
std::string number(const std::string& text, std::size_t width) {
    // A text longer than width is returned unchanged. number("19", 3) gives " 19".
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

void fillRecord(TableFile& table, char flag, const std::vector<std::string>& values) {
    // Blanking first leaves any field without a value blank instead of holding the previous
    // record's bytes.
    blankRecord(table);
    table.record[0] = flag;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // putField numbers fields from 1, hence k + 1.
        putField(table, static_cast<int>(k + 1), values[k]);
    }
}

// Writes two tables with this layer: NEW.DBF, created from PEOPLE.DBF, appended
// to and changed; and PEOPLE.DBF itself, appended to, changed and closed, then
// changed again without an append (so it ends with two end-of-file bytes).
void writeTables(const TempDir& dir) {
    // Both tables get this date as their update date, which the dbfread test expects as
    // "2031-07-09".
    FixedClock clock({2031, 7, 9});
    std::string people = copyFixture(dir, "PEOPLE.DBF");
    TableFile source;
    source.fileName = people;
    ASSERT_EQ(openTable(source), TableStatus::ok);

    TableFile created;
    created.fileName = dir.file("NEW.DBF");
    ASSERT_EQ(createTable(source, created), TableStatus::ok);
    // Row 2 is written deleted. Row 3 has a blank date and logical, and row 4 has a blank age and
    // amount.
    const std::vector<std::pair<char, std::vector<std::string>>> rows = {
        {' ', {"Young", "Reno", number("19", 3), number("1500.00", 10), "20050607", "T"}},
        {'*', {"Old", "Salem", number("99", 3), number("0.50", 10), "19250101", "F"}},
        {' ', {"Blank Date", "", number("0", 3), number("-12.25", 10), "        ", " "}},
        {' ', {"Last", "Ames", "   ", "          ", "20310709", "y"}},
    };
    for (const auto& row : rows) {
        fillRecord(created, row.first, row.second);
        ASSERT_EQ(appendRecord(created), TableStatus::ok);
    }
    // Record 1 gets a new city, and record 4 is marked deleted after being appended live. NEW.DBF
    // ends with records 1 and 3 live and 2 and 4 deleted.
    ASSERT_EQ(readRecord(created, 1), TableStatus::ok);
    putField(created, 2, "Carson City");
    ASSERT_EQ(writeRecord(created, 1), TableStatus::ok);
    ASSERT_EQ(readRecord(created, 4), TableStatus::ok);
    created.record[0] = '*';
    ASSERT_EQ(writeRecord(created, 4), TableStatus::ok);
    // The new table is finished here. Its live and deleted counts are checked against dbfread
    // later.
    ASSERT_EQ(commitNewTable(created, clock, {}), TableStatus::ok);

    fillRecord(source, ' ', {"Appended", "Boston", number("40", 3), number("4000.00", 10), "19910101", "N"});
    ASSERT_EQ(appendRecord(source), TableStatus::ok);
    ASSERT_EQ(readRecord(source, 2), TableStatus::ok);
    putField(source, 1, "Jones");
    ASSERT_EQ(writeRecord(source, 2), TableStatus::ok);
    ASSERT_EQ(closeTable(source, clock), TableStatus::ok);

    // Reopening and deleting without appending exercises a close that is not preceded by an
    // append.
    ASSERT_EQ(openTable(source), TableStatus::ok);
    ASSERT_EQ(readRecord(source, 3), TableStatus::ok);
    source.record[0] = '*';
    ASSERT_EQ(writeRecord(source, 3), TableStatus::ok);
    ASSERT_EQ(closeTable(source, clock), TableStatus::ok);
}

// Prints a single JSON object keyed by each path given. Each entry holds the update date, the
// field descriptors, and str() of every value of live and deleted records. Missing memo files and
// undecodable bytes do not stop the script.
const char* dbfreadScript = R"(
import dbfread, json, sys
out = {}
for name in sys.argv[1:]:
    t = dbfread.DBF(name, load=True, ignore_missing_memofile=True, char_decode_errors='replace')
    out[name] = {'date': str(t.date),
                 'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
                 'records': [[str(v) for v in r.values()] for r in t.records],
                 'deleted': [[str(v) for v in r.values()] for r in t.deleted]}
print(json.dumps(out))
)";

}  // namespace

TEST(WrittenTables, ReadBackIdenticallyWithDbfread) {
    if (!tabletest::haveDbfread()) {
        GTEST_SKIP() << "python3-dbfread is not installed for /usr/bin/python3";
    }
    TempDir dir;
    writeTables(dir);
    std::vector<std::string> paths = {dir.file("NEW.DBF"), dir.file("PEOPLE.DBF")};
    std::string output;
    // The script and every path are shell-quoted, so spaces or quotes in the temporary directory
    // cannot split the command.
    std::string command = "/usr/bin/python3 -c " + tabletest::shellQuote(dbfreadScript);
    for (const std::string& path : paths) {
        command += " " + tabletest::shellQuote(path);
    }
    ASSERT_TRUE(tabletest::runCommand(command, output)) << output;
    JsonValue theirs;
    ASSERT_TRUE(JsonReader(output).read(theirs)) << output;
    for (const std::string& path : paths) {
        TableContents ours;
        ASSERT_EQ(readContents(path, ours), TableStatus::ok) << path;
        const JsonValue* entry = theirs.find(path);
        ASSERT_NE(entry, nullptr) << path;
        // The header's update date must be the FixedClock's date for both tables.
        EXPECT_EQ(entry->find("date")->text, "2031-07-09") << path;
        expectSameAsDbfread(path, ours, *entry);
    }
    // What was written, as dbfread sees it.
    const JsonValue& created = *theirs.find(dir.file("NEW.DBF"));
    // Two live and two deleted records, which matches the changes made in writeTables.
    ASSERT_EQ(created.find("records")->items.size(), 2u);
    ASSERT_EQ(created.find("deleted")->items.size(), 2u);
    EXPECT_EQ(created.find("records")->items[0].items[1].text, "Carson City");
    EXPECT_EQ(created.find("records")->items[1].items[4].text, "None");  // the blank date
    EXPECT_EQ(created.find("deleted")->items[1].items[0].text, "Last");
    const JsonValue& people = *theirs.find(dir.file("PEOPLE.DBF"));
    // PEOPLE.DBF after one append and one extra deletion: 7 live and 2 deleted records.
    ASSERT_EQ(people.find("records")->items.size(), 7u);
    ASSERT_EQ(people.find("deleted")->items.size(), 2u);
    EXPECT_EQ(people.find("records")->items[1].items[0].text, "Jones");
    EXPECT_EQ(people.find("records")->items[6].items[0].text, "Appended");
}

TEST(WrittenTables, ReadBackIdenticallyWithDbfdump) {
    if (!tabletest::haveDbfdump()) {
        GTEST_SKIP() << "shapelib's dbfdump is not installed";
    }
    TempDir dir;
    writeTables(dir);
    for (const char* name : {"NEW.DBF", "PEOPLE.DBF"}) {
        std::string path = dir.file(name);
        std::string output;
        ASSERT_TRUE(tabletest::runCommand("dbfdump -m -r " + tabletest::shellQuote(path), output)) << output;

        // "Record: i", then "NAME: value" per field, then "(DELETED)" for a deleted one.
        TableContents ours;
        ASSERT_EQ(readContents(path, ours), TableStatus::ok);
        std::vector<std::pair<bool, std::vector<std::string>>> theirs;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            // A "Record: " line opens a new record that is live until a "(DELETED)" line follows.
            if (line.rfind("Record: ", 0) == 0) {
                theirs.push_back({false, {}});
            } else if (line == "(DELETED)" && !theirs.empty()) {
                theirs.back().first = true;
            } else if (!theirs.empty() && theirs.back().second.size() < ours.fields.size()) {
                std::string prefix = ours.fields[theirs.back().second.size()].name + ": ";
                ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
                theirs.back().second.push_back(trim(line.substr(prefix.size())));
            }
        }
        ASSERT_EQ(theirs.size(), ours.live.size() + ours.deleted.size()) << name;
        std::size_t live = 0, deleted = 0;
        for (const auto& [isDeleted, values] : theirs) {
            // Each of our lists is in file order, so taking from it with a counter lines up with
            // dbfdump's single list in file order.
            const std::vector<std::string>& mine = isDeleted ? ours.deleted[deleted++] : ours.live[live++];
            ASSERT_EQ(values.size(), mine.size()) << name;
            for (std::size_t k = 0; k < values.size(); ++k) {
                EXPECT_EQ(values[k], trim(mine[k])) << name << " field " << ours.fields[k].name;
            }
        }
        // Every live and deleted record of ours must have been matched, not only the ones dbfdump
        // listed.
        EXPECT_EQ(live, ours.live.size());
        EXPECT_EQ(deleted, ours.deleted.size());
    }
}
