// Tables that other writers make, made at test time: python3-dbf's dBASE III,
// FoxPro 2 and Visual FoxPro tables (memo, numeric, float, date, logical,
// integer, currency, date-time and double fields) and GDAL's shapefile table
// from a CSV in code page 1251. Every field of every record, memo texts
// included, reads here as dbfread reads it; a Visual FoxPro table sorted here
// reads back in python3-dbf, which checks its header strictly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/sort_engine.h"
#include "json_reader.h"
#include "screen/unicode.h"
#include "table/field_value.h"
#include "table/memo_file.h"
#include "table/record_cache.h"
#include "table/table_file.h"
#include "table_test_support.h"

using tabletest::JsonReader;
using tabletest::JsonValue;

namespace {

std::string quoted(const std::string& text) { return tabletest::shellQuote(text); }

bool havePythonDbf() {
    std::string output;
    return tabletest::runCommand("/usr/bin/python3 -W ignore -c 'import dbf' 2>/dev/null", output);
}

bool haveOgr2ogr() {
    std::string output;
    return tabletest::runCommand("command -v ogr2ogr >/dev/null 2>&1", output);
}

std::string stripped(std::string text) {
    const std::size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    const std::size_t begin = text.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

// The tables python3-dbf makes, in code page 1252, with the same two records
// in each: one of every value, one of blanks and negative numbers.
const char* makeTablesScript = R"(
import dbf, datetime, sys, warnings
warnings.simplefilter('ignore')
D = datetime.date; T = datetime.datetime
tables = {
 'DB3.DBF': ('db3', 'NAME C(12); QTY N(6,2); DAY D; OK L; NOTE M',
     [('M\u00fcller', 12.5, D(2024, 2, 29), True, 'first memo\r\nline 2'), ('Zed', -3, None, False, '')]),
 'FP.DBF': ('fp', 'NAME C(12); QTY N(6,2); RATE F(8,3); DAY D; OK L; NOTE M',
     [('M\u00fcller', 12.5, 1.125, D(2024, 2, 29), True, 'x' * 300), ('Zed', -3, None, None, None, '')]),
 'VFP.DBF': ('vfp', 'NAME C(12); QTY N(6,2); DAY D; OK L; NOTE M; CNT I; PRICE Y; WHEN T; RATE B; LABEL C(8) NULL',
     [('M\u00fcller', 12.5, D(2024, 2, 29), True, 'memo text', 7, 12.25, T(2024, 1, 2, 3, 4, 5), 3.25, 'a'),
      ('Zed', -3, None, False, '', -2000000000, -0.5, None, -1e6, 'x'),
      ('Anna', 0, D(1999, 12, 31), None, 'second memo', 0, 0, T(1999, 12, 31, 23, 59, 59), 0.5, '')]),
}
for name, (kind, fields, rows) in tables.items():
    t = dbf.Table(sys.argv[1] + '/' + name, fields, dbf_type=kind, codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for row in rows: t.append(row)
    t.close()
)";

// Each field of each live record as dbfread reads it, in the form this
// editor shows it, in UTF-8 and in hex: the stored text for the types shown
// as stored, the numbers, currency and date-times as shown here, and the
// text of a memo field.
const char* readTablesScript = R"(
import dbfread, json, sys, datetime
encoding = sys.argv[1]
def shown(f, raw, value):
    t = f.type
    if t in 'MGPW' or (t == 'B' and f.length == 10):
        return value.encode('utf-8') if isinstance(value, str) else (value or b'')
    if t in 'I+': return str(value).encode()
    if t in 'BO': return ('%.*f' % (f.decimal_count, value)).encode()
    if t == 'Y': return ('%.4f' % value).encode()
    if t in 'T@':
        if value is None: return b''
        return (value + datetime.timedelta(microseconds=500000)).strftime('%Y%m%d %H:%M:%S').encode()
    return raw.decode(encoding).encode('utf-8')
out = {}
for path in sys.argv[2:]:
    opts = dict(load=True, encoding=encoding, recfactory=list)
    raw = dbfread.DBF(path, raw=True, **opts)
    parsed = dbfread.DBF(path, **opts)
    keep = [i for i, f in enumerate(raw.fields) if f.name.lower() != '_nullflags']
    out[path] = {'fields': [raw.fields[i].name.encode('utf-8').hex() for i in keep],
                 'records': [[shown(raw.fields[i], r[i][1], p[i][1]).strip(b' ').hex() for i in keep]
                             for r, p in zip(raw.records, parsed.records)]}
print(json.dumps(out))
)";

// Every field of every record of the table as this editor shows it, in
// UTF-8 (memo fields by their texts), against dbfread's reading.
void expectSameAsDbfread(const std::string& path, const JsonValue& theirs, const char* codePage) {
    SCOPED_TRACE(path);
    TableFile table;
    table.fileName = path;
    ASSERT_EQ(openTable(table, OpenMode::readOnly), TableStatus::ok);
    EXPECT_EQ(table.codePage.name(), codePage);
    const JsonValue* entry = theirs.find(path);
    ASSERT_NE(entry, nullptr);
    const JsonValue& names = *entry->find("fields");
    ASSERT_EQ(names.items.size(), table.fieldCount);
    for (int k = 0; k < table.fieldCount; ++k) {
        const std::string name = encodeUtf8(table.codePage.decode(fieldName(table.fields[static_cast<std::size_t>(k)])));
        EXPECT_EQ(tabletest::hexBytes(stripped(name)), names.items[static_cast<std::size_t>(k)].text) << "field " << k + 1;
    }
    const JsonValue& records = *entry->find("records");
    ASSERT_EQ(records.items.size(), table.header.recordCount);
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        ASSERT_EQ(readRecord(table, n), TableStatus::ok);
        for (int k = 0; k < table.fieldCount; ++k) {
            std::string ours;
            if (isMemoField(table, k)) {
                Memo memo;
                std::string memoPath;
                ASSERT_EQ(readMemoField(table, n, k, memo, memoPath), MemoStatus::ok) << memoPath;
                ours = encodeUtf8(table.codePage.decode(memo.bytes));
            } else {
                ours = encodeUtf8(table.codePage.decode(fieldText(table, table.record.data(), k + 1)));
            }
            EXPECT_EQ(tabletest::hexBytes(stripped(ours)), records.items[n - 1].items[static_cast<std::size_t>(k)].text)
                << "record " << n << " field " << k + 1;
        }
    }
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}

bool readWithDbfread(const std::string& encoding, const std::vector<std::string>& paths, JsonValue& theirs) {
    std::string command = "/usr/bin/python3 -c " + quoted(readTablesScript) + " " + encoding;
    for (const std::string& path : paths) command += " " + quoted(path);
    std::string output;
    if (!tabletest::runCommand(command + " 2>&1", output)) {
        ADD_FAILURE() << output;
        return false;
    }
    return JsonReader(output).read(theirs);
}

}  // namespace

TEST(OtherWriters, PythonDbfTablesReadAsDbfreadReadsThem) {
    if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed for /usr/bin/python3";
    if (!tabletest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed for /usr/bin/python3";
    tabletest::TempDir dir;
    std::string output;
    ASSERT_TRUE(tabletest::runCommand(
        "/usr/bin/python3 -W ignore -c " + quoted(makeTablesScript) + " " + quoted(dir.path()) + " 2>&1", output))
        << output;
    struct Case {
        const char* name;
        std::uint8_t version;
        bool readOnly;
    } cases[] = {{"DB3.DBF", 0x83, false}, {"FP.DBF", 0xF5, false}, {"VFP.DBF", 0x30, true}};
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(dir.file(c.name));
    JsonValue theirs;
    ASSERT_TRUE(readWithDbfread("cp1252", paths, theirs));
    for (const Case& c : cases) {
        expectSameAsDbfread(dir.file(c.name), theirs, "1252");
        TableFile table;
        table.fileName = dir.file(c.name);
        ASSERT_EQ(openTable(table), TableStatus::ok);
        EXPECT_EQ(table.header.version, c.version) << c.name;
        EXPECT_EQ(table.readOnly, c.readOnly) << c.name;
        EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    }
}

// The Visual FoxPro table sorted by name: python3-dbf opens the copy (it
// refuses a header whose lengths, field count or flags do not agree) and
// reads the records of the source in the new order, memo texts included.
TEST(OtherWriters, PythonDbfReadsASortedVisualFoxProTable) {
    if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed for /usr/bin/python3";
    tabletest::TempDir dir;
    std::string output;
    ASSERT_TRUE(tabletest::runCommand(
        "/usr/bin/python3 -W ignore -c " + quoted(makeTablesScript) + " " + quoted(dir.path()) + " 2>&1", output))
        << output;
    TableFile source;
    source.fileName = dir.file("VFP.DBF");
    RecordCache cache;
    ASSERT_EQ(openTable(source), TableStatus::ok);
    ASSERT_EQ(setUpRecordCache(cache, source), TableStatus::ok);
    SortRequest request;
    request.blockEnd = source.header.recordCount - 1;
    request.keys = sortKeysForFields(source, {0});
    request.newName = dir.file("SORTED.DBF");
    request.workAreaBytes = smallWorkAreaBytes;
    ASSERT_EQ(sortBlockIntoTable(source, cache, request, tabletest::testClock), 0);
    EXPECT_EQ(closeTable(source, tabletest::testClock), TableStatus::ok);
    const std::string script = R"(
import dbf, sys, warnings
warnings.simplefilter('ignore')
def rows(path):
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    out = [[r[f] for f in t.field_names] for r in t]
    t.close()
    return out
source, copy = rows(sys.argv[1]), rows(sys.argv[2])
print(copy == sorted(source, key=lambda r: r[0].strip().upper()), len(copy))
)";
    ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 -W ignore -c " + quoted(script) + " " +
                                          quoted(dir.file("VFP.DBF")) + " " + quoted(dir.file("SORTED.DBF")) + " 2>&1",
                                      output))
        << output;
    EXPECT_EQ(output, "True 3\n");
}

// GDAL's table from a CSV, written in code page 1251 with the date of its
// last update given: the .cpg names the code page, the header holds the
// date, and the values and the field names read as dbfread reads them.
TEST(OtherWriters, GdalTableFromACsvInCodePage1251) {
    if (!haveOgr2ogr()) GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    if (!tabletest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed for /usr/bin/python3";
    tabletest::TempDir dir;
    tabletest::writeBytes(dir.file("cities.csv"), "город,qty,price,day\r\n"
                                                  "Москва,12,3.5,2024-02-29\r\n"
                                                  "Киев,-7,,\r\n"
                                                  "\"Ост, Ёж\",0,-0.25,1999-12-31\r\n");
    tabletest::writeBytes(dir.file("cities.csvt"), "\"String(20)\",\"Integer(5)\",\"Real(8.2)\",\"Date\"\r\n");
    std::string output;
    ASSERT_TRUE(tabletest::runCommand("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP1251 "
                                      "-lco DBF_DATE_LAST_UPDATE=2023-04-05 " +
                                          quoted(dir.file("out")) + " " + quoted(dir.file("cities.csv")) + " 2>&1",
                                      output))
        << output;
    const std::string path = dir.file("out/cities.dbf");
    ASSERT_TRUE(std::filesystem::exists(path)) << output;
    TableFile table;
    table.fileName = path;
    ASSERT_EQ(openTable(table), TableStatus::ok);
    EXPECT_FALSE(table.readOnly);
    EXPECT_EQ(table.codePage.origin(), CodePage::Origin::cpgFile);
    EXPECT_EQ(table.header.updateYear, 123);
    EXPECT_EQ(table.header.updateMonth, 4);
    EXPECT_EQ(table.header.updateDay, 5);
    EXPECT_EQ(encodeUtf8(table.codePage.decode(fieldName(table.fields[0]))), "город");
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    JsonValue theirs;
    ASSERT_TRUE(readWithDbfread("cp1251", {path}, theirs));
    expectSameAsDbfread(path, theirs, "1251");
}
