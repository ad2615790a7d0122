// Tables of the whole DBF family, written by other programs, read field by
// field as python3-dbfread reads them; and each binary field type decoded from
// small tables made byte by byte.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "json_reader.h"
#include "table/field_value.h"
#include "table/record_cache.h"
#include "table/table_file.h"
#include "table/table_format.h"
#include "print/table_info.h"
#include "table_test_support.h"

using tabletest::JsonReader;
using tabletest::JsonValue;

namespace {

// The folder of real-world tables beside the project; absent in a user's clone.
std::string realWorldFolder() {
    return (std::filesystem::path(TABULON_SOURCE_DIR) / ".." / "shared" / "fixtures" / "real-world").string();
}

std::string strip(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(begin, end - begin + 1));
}

// What each field of each live record shows, as dbfread reads it: the stored
// bytes for the types shown as stored, dbfread's value for the binary types
// written as this editor shows them; a value whose _NullFlags bit is set as
// .NULL. and a varchar's text up to its used length (dbfread reads neither,
// so they are taken from its raw bytes). Each value stripped of blanks, in hex.
const char* expectedScript = R"(
import dbfread, json, sys, datetime, decimal
def text(f, raw, value, flags, bits):
    nb, lb = bits
    def bit(b): return b is not None and flags is not None and (flags[b // 8] >> (b % 8)) & 1
    if bit(nb): return b'.NULL.'
    ty = f.type
    if ty == 'V':
        return raw[:raw[-1]] if bit(lb) else raw
    if ty in 'I+': return str(value).encode()
    if ty in 'BO' and f.length == 8: return ('%.*f' % (f.decimal_count, value)).encode()
    if ty == 'Y': return ('%.4f' % value).encode()
    if ty in 'T@':
        if value is None: return b''
        value = value + datetime.timedelta(microseconds=500000)
        return value.strftime('%Y%m%d %H:%M:%S').encode()
    if ty in 'GPWQ': return b'<binary>'
    return raw
out = {}
for name in sys.argv[1:]:
    # Values by position: a table may hold two fields of one name.
    opts = dict(load=True, ignore_missing_memofile=True, char_decode_errors='replace', recfactory=list)
    parsed = dbfread.DBF(name, **opts)
    raw = dbfread.DBF(name, raw=True, **opts)
    bits, n = [], 0
    for f in raw.fields:
        flag = f.reserved1 & 0xFF
        nb = lb = None
        if parsed.header.dbversion in (0x30, 0x31, 0x32):
            if flag & 2: nb = n; n += 1
            if f.type in 'VQ': lb = n; n += 1
        bits.append((nb, lb))
    shown = [i for i, f in enumerate(raw.fields) if f.name != '_NullFlags']
    records = []
    for r, p in zip(raw.records, parsed.records):
        flags = [v for (k, v) in r if k == '_NullFlags']
        flags = flags[0] if flags else None
        records.append([text(raw.fields[i], r[i][1], p[i][1], flags, bits[i]).strip(b' ').hex() for i in shown])
    out[name] = {'fields': [raw.fields[i].name for i in shown], 'records': records}
print(json.dumps(out))
)";

std::vector<std::vector<std::string>> ourRecords(TableFile& table) {
    std::vector<std::vector<std::string>> records;
    RecordCache cache;
    EXPECT_EQ(setUpRecordCache(cache, table), TableStatus::ok);
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        EXPECT_EQ(fetchRecord(table, cache, n), TableStatus::ok);
        // dbfread reads the records flagged live (a blank), as ours of those.
        if (table.record[0] != ' ') continue;
        std::vector<std::string> fields;
        for (int k = 1; k <= table.fieldCount; ++k) {
            fields.push_back(tabletest::hexBytes(strip(fieldText(table, table.record.data(), k))));
        }
        records.push_back(fields);
    }
    return records;
}

}  // namespace

TEST(FamilyTables, RealWorldTablesShowWhatDbfreadReads) {
    const std::string folder = realWorldFolder();
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real-world tables beside the project";
    if (!tabletest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed for /usr/bin/python3";
    // Every table there that dbfread reads (dBASE II it does not, nor dBASE 7;
    // one has lost its memo file).
    std::vector<std::string> paths;
    for (const char* name : {"cp1251.dbf", "dbase_03.dbf", "dbase_03_cyrillic.dbf", "dbase_30.dbf", "dbase_31.dbf",
                             "dbase_32.dbf", "dbase_83.dbf", "dbase_8b.dbf", "dbase_f5.dbf", "mazovia.dbf",
                             "polygon.dbf", "foxprodb/calls.dbf", "foxprodb/contacts.dbf", "foxprodb/setup.dbf",
                             "foxprodb/types.dbf"}) {
        paths.push_back(folder + "/" + name);
    }
    std::string command = "/usr/bin/python3 -c " + tabletest::shellQuote(expectedScript);
    for (const std::string& path : paths) command += " " + tabletest::shellQuote(path);
    std::string output;
    ASSERT_TRUE(tabletest::runCommand(command, output)) << output;
    JsonValue theirs;
    ASSERT_TRUE(JsonReader(output).read(theirs)) << output;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        TableFile table;
        table.fileName = path;
        ASSERT_EQ(openTable(table, OpenMode::readOnly), TableStatus::ok);
        const JsonValue* entry = theirs.find(path);
        ASSERT_NE(entry, nullptr);
        const JsonValue& names = *entry->find("fields");
        ASSERT_EQ(names.items.size(), table.fieldCount);
        const std::vector<std::vector<std::string>> ours = ourRecords(table);
        const JsonValue& records = *entry->find("records");
        ASSERT_EQ(ours.size(), records.items.size());
        for (std::size_t r = 0; r < ours.size(); ++r) {
            for (std::size_t k = 0; k < ours[r].size(); ++k) {
                EXPECT_EQ(ours[r][k], records.items[r].items[k].text) << "record " << r + 1 << " field " << k + 1;
            }
        }
        EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    }
    // Its two records are flagged with a NUL, which dbfread passes over; GDAL
    // reads them, as here.
    TableFile mazovia;
    mazovia.fileName = folder + "/mazovia.dbf";
    ASSERT_EQ(openTable(mazovia, OpenMode::readOnly), TableStatus::ok);
    ASSERT_EQ(mazovia.header.recordCount, 2u);
    ASSERT_EQ(readRecord(mazovia, 1), TableStatus::ok);
    EXPECT_EQ(strip(fieldText(mazovia, mazovia.record.data(), 1)), "2020-01-04");
    EXPECT_EQ(std::string(fieldText(mazovia, mazovia.record.data(), 2)).substr(0, 7), "English");
    EXPECT_EQ(tableKindText(mazovia), "Type : Visual FoxPro");
    EXPECT_EQ(closeTable(mazovia, tabletest::testClock), TableStatus::ok);
}

// dBASE 7, which dbfread does not read: its values as its own program shows them.
TEST(FamilyTables, RealWorldDBase7Table) {
    const std::string path = realWorldFolder() + "/dbase_8c.dbf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no real-world tables beside the project";
    TableFile table;
    table.fileName = path;
    ASSERT_EQ(openTable(table), TableStatus::ok);
    EXPECT_TRUE(table.readOnly);
    EXPECT_EQ(table.codePage.name(), "437");  // DB437US0
    std::vector<std::string> names;
    for (const FieldDescriptor& field : table.fields) names.push_back(fieldName(field));
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "Name", "Species", "Length CM", "Description", "OLE Graphic"}));
    std::vector<std::string> ids;
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        ASSERT_EQ(readRecord(table, n), TableStatus::ok);
        ids.push_back(strip(fieldText(table, table.record.data(), 1)));
        EXPECT_EQ(strip(fieldText(table, table.record.data(), 6)), "<binary>");
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}

namespace {

struct RawField {
    std::string name;
    char type;
    int length;
    int decimals = 0;
    std::uint8_t flags = 0;  // Visual FoxPro's field flags
};

std::string le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    tabletest::put32(bytes, 0, value);
    return bytes;
}

std::string le64(std::uint64_t value) { return le32(static_cast<std::uint32_t>(value)) + le32(static_cast<std::uint32_t>(value >> 32)); }

std::string be(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

std::uint64_t doubleBits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A table of `version` with 32-byte descriptors (48-byte ones for dBASE 7),
// Visual FoxPro's backlink after the terminator when `backlink`; the records
// are given whole, deletion flag included.
std::string familyTable(std::uint8_t version, const std::vector<RawField>& fields, const std::vector<std::string>& records,
                        bool backlink = false) {
    const bool dBase7 = version == 0x04 || version == 0x8C;
    int recordLength = 1;
    for (const RawField& field : fields) recordLength += field.length;
    std::string descriptors;
    for (const RawField& field : fields) {
        std::string d(dBase7 ? 48 : 32, '\0');
        d.replace(0, field.name.size(), field.name);
        const std::size_t at = dBase7 ? 32 : 11;
        d[at] = field.type;
        d[at + (dBase7 ? 1 : 5)] = static_cast<char>(field.length & 0xFF);
        d[at + (dBase7 ? 2 : 6)] = static_cast<char>(field.decimals);
        if (!dBase7) d[18] = static_cast<char>(field.flags);
        descriptors += d;
    }
    std::string bytes(dBase7 ? 68 : 32, '\0');
    bytes[0] = static_cast<char>(version);
    bytes[1] = 124;
    bytes[2] = 5;
    bytes[3] = 6;
    tabletest::put32(bytes, 4, static_cast<std::uint32_t>(records.size()));
    tabletest::put16(bytes, 10, static_cast<unsigned>(recordLength));
    if (dBase7) bytes.replace(32, 8, "DBWINUS0");
    bytes += descriptors;
    bytes += '\x0D';
    if (backlink) bytes += std::string(263, '\0');
    tabletest::put16(bytes, 8, static_cast<unsigned>(bytes.size()));
    for (const std::string& record : records) {
        EXPECT_EQ(record.size(), static_cast<std::size_t>(recordLength));
        bytes += record;
    }
    return bytes + '\x1A';
}

std::vector<std::string> shownFields(const std::string& bytes, TableFile& table) {
    static tabletest::TempDir dir;
    const std::string path = dir.file("FAMILY.DBF");
    tabletest::writeBytes(path, bytes);
    table.fileName = path;
    std::vector<std::string> shown;
    if (openTable(table) != TableStatus::ok) return shown;
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        EXPECT_EQ(readRecord(table, n), TableStatus::ok);
        for (int k = 1; k <= table.fieldCount; ++k) shown.push_back(strip(fieldText(table, table.record.data(), k)));
    }
    return shown;
}

}  // namespace

TEST(FamilyTables, VisualFoxProTypesShowTheirValues) {
    const std::vector<RawField> fields = {
        {"ID", 'I', 4},          {"PRICE", 'Y', 8, 4},     {"WHEN", 'T', 8},        {"RATE", 'B', 8, 2},
        {"NOTE", 'V', 10},       {"NAME", 'C', 6, 0, 0x02}, {"PIC", 'G', 4},        {"_NullFlags", '0', 1, 0, 0x05},
    };
    // 2451545 is 2000-01-01; 45296789 ms is 12:34:56.789, shown rounded.
    const std::string first = " " + le32(static_cast<std::uint32_t>(-42)) + le64(static_cast<std::uint64_t>(-1234567)) +
                              le32(2451545) + le32(45296789) + le64(doubleBits(3.14159)) + "abc" + std::string(6, ' ') +
                              '\x03' + "Smith " + le32(7) + '\x01';
    // _NullFlags: bit 0 is NOTE's length bit, bit 1 NAME's null bit. Here the
    // varchar fills its field and NAME is null; no date-time.
    const std::string second = " " + le32(2000000000) + le64(50000) + le32(0) + le32(0) + le64(doubleBits(-0.5)) +
                               "0123456789" + "Jones " + le32(0) + '\x02';
    TableFile table;
    const std::vector<std::string> shown = shownFields(familyTable(0x30, fields, {first, second}, true), table);
    EXPECT_EQ(shown, (std::vector<std::string>{"-42", "-123.4567", "20000101 12:34:57", "3.14", "abc", "Smith",
                                               "<binary>", "2000000000", "5.0000", "", "-0.50", "0123456789",
                                               ".NULL.", "<binary>"}));
    EXPECT_EQ(table.fieldCount, 7);  // _NullFlags is hidden
    EXPECT_TRUE(table.readOnly);
    EXPECT_EQ(std::string(table.version->kind), "Visual FoxPro");
    EXPECT_EQ(shownType(table.fields[0]), 'N');
    EXPECT_EQ(shownType(table.fields[2]), 'C');
    EXPECT_EQ(storedFieldLength(table.fields[0]), 4);
    EXPECT_EQ(writeRecord(table, 1), TableStatus::readOnly);
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}

TEST(FamilyTables, DBase7NumbersReadInTheirOrderPreservingForm) {
    const std::vector<RawField> fields = {{"Counter", '+', 4}, {"Amount", 'I', 4}, {"Length CM", 'O', 8, 3},
                                          {"A field name that is long", 'C', 5}};
    // Integers: big-endian with the sign bit flipped. Doubles: big-endian, a
    // positive one with its sign bit set, a negative one with every bit flipped.
    const std::string first = " " + be(0x80000001u, 4) + be(0x7FFFFFFFu, 4) +
                              be(doubleBits(2.5) ^ 0x8000000000000000ull, 8) + "hello";
    const std::string second = " " + be(0x80000002u, 4) + be(0x80000000u + 1000u, 4) + be(~doubleBits(-12.25), 8) +
                               "world";
    TableFile table;
    const std::vector<std::string> shown = shownFields(familyTable(0x8C, fields, {first, second}), table);
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "-1", "2.500", "hello", "2", "1000", "-12.250", "world"}));
    EXPECT_EQ(fieldName(table.fields[3]), "A field name that is long");
    EXPECT_TRUE(table.readOnly);
    EXPECT_EQ(table.codePage.name(), "1252");  // from the language driver name
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}

TEST(FamilyTables, WritableVersionsAndLayouts) {
    struct Case {
        std::uint8_t version;
        std::vector<RawField> fields;
        std::string record;
        bool readOnly;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {0x8B, {{"NAME", 'C', 3}, {"QTY", 'F', 4, 1}}, " abc 1.5", false, {"abc", "1.5"}},
        {0xF5, {{"NAME", 'C', 3}, {"MEMO", 'M', 10}}, " abc         7", false, {"abc", "7"}},
        {0xFB, {{"OK", 'L', 1}, {"DAY", 'D', 8}}, " T20240102", false, {"T", "20240102"}},
        {0xCB, {{"N", 'N', 2}}, " 12", false, {"12"}},
        // A table with no fields shows its records' deletion marks only.
        {0x03, {}, " ", false, {}},
        // An integer field in a dBASE III table: shown, and the table read only.
        {0x03, {{"N", 'I', 4}}, " " + le32(99), true, {"99"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        TableFile table;
        EXPECT_EQ(shownFields(familyTable(c.version, c.fields, {c.record}), table), c.shown);
        EXPECT_TRUE(table.isOpen());
        EXPECT_EQ(table.readOnly, c.readOnly);
        EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    }
}

// A binary field declared shorter than the value it holds (a damaged
// header) is shown as its bytes are stored, never read past its end.
TEST(FamilyTables, BinaryFieldsTooShortForTheirValue) {
    struct Case {
        const char* what;
        std::uint8_t version;
        RawField field;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"FoxPro date-time (@)", 0x03, {"WHEN", '@', 2}, "ab"},
        {"Visual FoxPro date-time (@)", 0x30, {"WHEN", '@', 3}, "abc"},
        {"Visual FoxPro date-time (T)", 0x30, {"WHEN", 'T', 7}, "abcdefg"},
        {"Visual FoxPro currency", 0x30, {"PRICE", 'Y', 4}, "abcd"},
        {"Visual FoxPro integer", 0x30, {"ID", 'I', 2}, "ab"},
        {"dBASE 7 time stamp", 0x8C, {"WHEN", '@', 2}, "ab"},
        {"dBASE 7 double", 0x8C, {"SIZE", 'O', 4}, "abcd"},
        {"dBASE 7 integer", 0x8C, {"ID", 'I', 3}, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableFile table;
        EXPECT_EQ(shownFields(familyTable(c.version, {c.field}, {" " + c.bytes}), table),
                  std::vector<std::string>{c.bytes});
        ASSERT_TRUE(table.isOpen());
        EXPECT_EQ(table.fields[0].length, c.bytes.size());
        EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    }
}

TEST(FamilyTables, ClipperLongCharacterFields) {
    // 300 bytes: 44 in the length byte, 1 (x 256) in the decimals byte.
    std::vector<RawField> fields = {{"TEXT", 'C', 300 & 0xFF, 1}, {"N", 'N', 2}};
    std::string bytes = familyTable(0x03, fields, {});
    tabletest::put16(bytes, 10, 1 + 300 + 2);
    bytes.pop_back();
    bytes += " " + std::string(299, 'x') + "y" + "42" + '\x1A';
    tabletest::put32(bytes, 4, 1);
    TableFile table;
    const std::vector<std::string> shown = shownFields(bytes, table);
    EXPECT_EQ(shown, (std::vector<std::string>{std::string(299, 'x') + "y", "42"}));
    EXPECT_EQ(table.fields[0].length, 300);
    EXPECT_EQ(table.fields[0].decimals, 0);
    EXPECT_TRUE(table.readOnly);  // the form edits fields of at most 255 bytes
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}

TEST(FamilyTables, DateTimesFromJulianDays) {
    EXPECT_EQ(dateTimeText(2451545, 0), "20000101 00:00:00");
    EXPECT_EQ(dateTimeText(2415019, 86399600), "18991231 00:00:00");  // rounds into the next day
    EXPECT_EQ(dateTimeText(2460311, 3723000), "20240101 01:02:03");
    EXPECT_EQ(dateTimeText(0, 0), "");
}

// The 263 bytes of Visual FoxPro's backlink after the terminator of a FoxPro
// 2 table, as some writers keep them: the descriptors end at the terminator
// when their fields fill the record; otherwise (or with other room there,
// which may be records) the header is not one this editor can read.
TEST(FamilyTables, RoomAfterTheTerminator) {
    const std::vector<RawField> fields = {{"NAME", 'C', 3}, {"MEMO", 'M', 10}};
    TableFile table;
    EXPECT_EQ(shownFields(familyTable(0xF5, fields, {" abc         7"}, true), table),
              (std::vector<std::string>{"abc", "7"}));
    ASSERT_TRUE(table.isOpen());
    EXPECT_EQ(table.fieldCount, 2);
    EXPECT_FALSE(table.readOnly);
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    // A record longer than its fields.
    std::string longer = familyTable(0xF5, fields, {}, true);
    tabletest::put16(longer, 10, 1 + 3 + 10 + 1);
    EXPECT_EQ(shownFields(longer, table), std::vector<std::string>{});
    EXPECT_FALSE(table.isOpen());
    // 32 bytes of room: a header length one descriptor too long.
    std::string room = familyTable(0xF5, fields, {" abc         7"});
    room.insert(32 + 64 + 1, 32, '\0');
    tabletest::put16(room, 8, 32 + 64 + 1 + 32);
    EXPECT_EQ(shownFields(room, table), std::vector<std::string>{});
    EXPECT_FALSE(table.isOpen());
}
