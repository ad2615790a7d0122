// Code pages: names and language-driver bytes, what a table's code page is
// found from, decoding for the screen and encoding what is typed, and tables
// opened for reading only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../support/temp_dir.h"
#include "table/code_page.h"
#include "table/field_text.h"
#include "table/field_value.h"
#include "table/table_file.h"
#include "table/table_name.h"
#include "table_test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kTables = std::string(TABULON_SOURCE_DIR) + "/tests/data/codepages/";

// Sets TABULON_CODEPAGE for the life of the object, or clears it.
class CodePageVariable {
public:
    explicit CodePageVariable(const char* value) {
        if (value != nullptr) {
            setenv("TABULON_CODEPAGE", value, 1);
        } else {
            unsetenv("TABULON_CODEPAGE");
        }
    }
    ~CodePageVariable() { unsetenv("TABULON_CODEPAGE"); }
};

std::string shownName(const std::optional<CodePage>& page) { return page ? page->name() : "(none)"; }

}  // namespace

TEST(CodePage, Names) {
    struct Case { const char* written; const char* shown; } cases[] = {
        {"1252", "1252"},          {"CP1252", "1252"},        {"cp1251", "1251"},
        {"WINDOWS-1250", "1250"},  {"ANSI 1252", "1252"},     {" 866\r\n", "866"},
        {"IBM437", "437"},         {"UTF-8", "UTF-8"},        {"utf8", "UTF-8"},
        {"65001", "UTF-8"},        {"88591", "ISO-8859-1"},   {"ISO-8859-5", "ISO-8859-5"},
        {"28605", "ISO-8859-15"},  {"20866", "KOI8-R"},       {"ISO8859-2", "ISO-8859-2"},
        {"latin1", "LATIN1"},      {"GBK", "GBK"},
        // Unknown to iconv, or not writing ASCII as ASCII: no code page.
        {"", "(none)"},            {"NOSUCHPAGE", "(none)"}, {"UTF-16", "(none)"},
        {"EBCDIC-US", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(shownName(CodePage::named(c.written)), c.shown) << c.written;
}

TEST(CodePage, LanguageDrivers) {
    struct Case { int byte; const char* shown; } cases[] = {
        {0x01, "437"},  {0x02, "850"},  {0x03, "1252"}, {0x57, "1252"}, {0x58, "1252"}, {0x59, "1252"},
        {0x64, "852"},  {0x65, "866"},  {0x26, "866"},  {0xC8, "1250"}, {0xC9, "1251"}, {0xCB, "1253"},
        {0x7D, "1255"}, {0x7E, "1256"}, {0x00, "(none)"}, {0xFF, "(none)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownName(CodePage::ofLanguageDriver(static_cast<std::uint8_t>(c.byte))), c.shown) << c.byte;
    }
}

// Decoding keeps a character a byte, whatever the code page, so that columns
// stay where the bytes put them.
TEST(CodePage, DecodeKeepsTheWidth) {
    struct Case { const char* page; std::string bytes; std::u32string shown; } cases[] = {
        {"1252", "M\xFCller \x80", U"Müller €"},
        {"1252", "a\x81z", U"a\uFFFDz"},  // a byte 1252 leaves undefined
        {"866", "\x8F\xE3\xE8", U"Пуш"},
        {"437", "\x94\x01", U"ö\u0001"},  // control bytes stay control characters
        {"UTF-8", "M\xC3\xBCller", U"Müller "},
        {"UTF-8", "\xD0\x9F\xD1\x83", U"Пу  "},
        {"UTF-8", "a\xC3", U"a\uFFFD"},      // cut short
        {"UTF-8", "\xFF" "b", U"\uFFFD" "b"},
        {"GBK", "\xC4\xE3" "a", U"你a "},
    };
    for (const Case& c : cases) {
        const CodePage page = *CodePage::named(c.page);
        EXPECT_EQ(page.decode(c.bytes), c.shown) << c.page << " " << c.bytes;
    }
}

TEST(CodePage, EncodeWhatIsTyped) {
    struct Case { const char* page; char32_t typed; std::optional<std::string> bytes; } cases[] = {
        {"1252", U'ö', "\xF6"},         {"1252", U'€', "\x80"},       {"1252", U'ő', std::nullopt},
        {"1251", U'Ж', "\xC6"},         {"866", U'Ж', "\x86"},        {"866", U'ö', std::nullopt},
        {"437", U'ö', "\x94"},          {"437", U'☺', std::nullopt},  {"UTF-8", U'ő', "\xC5\x91"},
        {"ISO-8859-2", U'ő', "\xF5"},   {"UTF-8", U'東', "\xE6\x9D\xB1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePage::named(c.page)->encode(c.typed), c.bytes) << c.page << " " << static_cast<unsigned>(c.typed);
    }
}

// Bytes that begin no character survive being edited around.
TEST(CodePage, EditingKeepsBytesItCannotRead) {
    struct Case { const char* page; std::string bytes; } cases[] = {
        {"1252", "a\x81\x8D z"},
        {"UTF-8", "\xC3\xA9\xFF\xC3 x"},
        {"UTF-8", "\xE6\x9D"},
    };
    for (const Case& c : cases) {
        const CodePage page = *CodePage::named(c.page);
        EXPECT_EQ(page.encodeForEdit(page.decodeForEdit(c.bytes)), c.bytes) << c.page;
    }
}

TEST(CodePage, RecodeAndFit) {
    const CodePage w1252 = *CodePage::named("1252");
    const CodePage utf8 = *CodePage::named("UTF-8");
    const CodePage cp866 = *CodePage::named("866");
    EXPECT_EQ(recode(w1252, utf8, "M\xFCller"), "M\xC3\xBCller");
    EXPECT_EQ(recode(utf8, w1252, "\xE2\x82\xAC"), "\x80");
    EXPECT_EQ(recode(w1252, cp866, "M\xFCller"), std::nullopt);  // 866 has no ü
    EXPECT_EQ(recode(w1252, w1252, "\x81"), "\x81");               // same code page: bytes as they are
    EXPECT_EQ(recode(w1252, utf8, "\x81"), std::nullopt);          // a byte that is no character
    // Never half a character.
    EXPECT_EQ(fitToLength(utf8, "ab\xC3\xBC", 3), "ab ");
    EXPECT_EQ(fitToLength(utf8, "\xE6\x9D\xB1x", 3), "\xE6\x9D\xB1");
    EXPECT_EQ(fitToLength(utf8, "a", 3), "a  ");
    EXPECT_EQ(fitToLength(w1252, "abcd", 3), "abc");
}

// Where a table's code page comes from: TABULON_CODEPAGE, the .cpg file
// beside it, the language-driver byte, else 437.
TEST(TableCodePage, FoundInItsOrder) {
    struct Case { const char* variable; const char* table; const char* shown; CodePage::Origin origin; } cases[] = {
        {nullptr, "W1252.DBF", "1252", CodePage::Origin::languageDriver},
        {nullptr, "CYR866.DBF", "866", CodePage::Origin::languageDriver},
        {nullptr, "LD03.DBF", "1252", CodePage::Origin::languageDriver},
        {nullptr, "UTF8.DBF", "UTF-8", CodePage::Origin::cpgFile},
        {"1251", "UTF8.DBF", "1251", CodePage::Origin::environment},
        {"1251", "LD03.DBF", "1251", CodePage::Origin::environment},
        {"NOSUCHPAGE", "LD03.DBF", "1252", CodePage::Origin::languageDriver},  // passed over
        {nullptr, "utf8.dbf", "UTF-8", CodePage::Origin::cpgFile},  // names matched without regard to case
    };
    for (const Case& c : cases) {
        const CodePageVariable variable(c.variable);
        TableFile table;
        table.fileName = kTables + c.table;
        ASSERT_EQ(openTable(table), TableStatus::ok) << c.table;
        EXPECT_EQ(table.codePage.name(), c.shown) << c.table << " " << (c.variable ? c.variable : "");
        EXPECT_EQ(table.codePage.origin(), c.origin) << c.table;
        EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    }
    // Neither a .cpg file nor a language-driver byte: code page 437.
    testfiles::TempDir dir;
    tabletest::writeBytes(dir.file("PLAIN.DBF"), tabletest::tableBytes({{"NAME", 'C', 4}}, {" \x94\x94  "}));
    TableFile table;
    table.fileName = dir.file("PLAIN.DBF");
    ASSERT_EQ(openTable(table), TableStatus::ok);
    EXPECT_EQ(table.codePage.name(), "437");
    EXPECT_EQ(table.codePage.origin(), CodePage::Origin::fallback);
    EXPECT_EQ(recordText(table, table.record.data(), 1, 1), U"          ");
    ASSERT_EQ(readRecord(table, 1), TableStatus::ok);
    EXPECT_EQ(recordText(table, table.record.data(), 1, 1), U"öö        ");
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}

// A .cpg file is read only when it is a regular file, and only its first
// line: a FIFO is not waited on, an endless device not read.
TEST(TableCodePage, OnlyTheFirstLineOfARegularCpgFileIsRead) {
    const CodePageVariable variable(nullptr);
    testfiles::TempDir dir;
    const std::string longLine = std::string(60, ' ') + "UTF-8";  // 65 bytes: too long for a name
    struct Case {
        const char* what;
        const char* shown;  // 1252: the language-driver byte's, the .cpg file passed over
    } cases[] = {
        {"name", "UTF-8"},
        {"first line", "UTF-8"},
        {"long rest", "UTF-8"},
        {"long line", "1252"},
        {"fifo", "1252"},
        {"zero", "1252"},
        {"folder", "1252"},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        const std::string cpg = dir.file("T.cpg");
        fs::remove_all(cpg);
        if (what == "name") testfiles::writeBytes(cpg, "UTF-8");
        if (what == "first line") testfiles::writeBytes(cpg, "UTF-8\n1251\n");
        if (what == "long rest") testfiles::writeBytes(cpg, "UTF-8\n" + std::string(1 << 20, 'x'));
        if (what == "long line") testfiles::writeBytes(cpg, longLine + "\n");
        if (what == "fifo") {
            ASSERT_EQ(::mkfifo(cpg.c_str(), 0600), 0);
        }
        if (what == "zero") fs::create_symlink("/dev/zero", cpg);
        if (what == "folder") fs::create_directory(cpg);
        const CodePage page = findCodePage(dir.file("T.DBF"), 0x03);
        EXPECT_EQ(page.name(), c.shown) << c.what;
    }
}

// A record's fields decoded one by one: a UTF-8 field keeps its byte width,
// so the field after it stays in its column.
TEST(TableCodePage, RecordTextKeepsTheColumns) {
    const CodePageVariable variable(nullptr);
    TableFile table;
    table.fileName = kTables + "UTF8.DBF";
    ASSERT_EQ(openTable(table), TableStatus::ok);
    ASSERT_EQ(readRecord(table, 3), TableStatus::ok);
    // NAME: 6 characters of 12 bytes, 9 blanks to its 15; two blanks; N "  3"
    // padded to 10.
    EXPECT_EQ(recordText(table, table.record.data(), 1, 2), U"Пушкин" + std::u32string(13, U' ') + U"3" +
                                                                std::u32string(7, U' '));
    EXPECT_EQ(decodeField(table, fieldText(table, table.record.data(), 1)), U"Пушкин         ");
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}

// A field's name as shown: its own characters without the padding a UTF-8
// value gets, a byte that begins no character as U+FFFD, and a cut that
// counts characters, not bytes (a dBASE 7 name of 32 bytes).
TEST(TableCodePage, ShownFieldNames) {
    const std::string longName = "\xD0\x90\xD0\x91\xD0\x92\xD0\x93\xD0\x94\xD0\x95\xD0\x96\xD0\x97"
                                 "\xD0\x98\xD0\x99\xD0\x9A\xD0\x9B\xD0\x9C\xD0\x9D\xD0\x9E\xD0\x9F";
    struct Case {
        const char* codePage;
        std::string bytes;
        std::size_t columns;
        std::u32string shown;
    } cases[] = {
        {"437", "CAF\x90", std::u32string::npos, U"CAF\u00C9"},
        {"1251", "\xC8\xCC\xDF", std::u32string::npos, U"ИМЯ"},
        {"1251", "\xC8\xCC\xDF", 2, U"ИМ"},
        {"866", "\x88\x8C\x9F", 10, U"ИМЯ"},
        {"UTF-8", "\xD0\x98\xD0\x9C\xD0\xAF", std::u32string::npos, U"ИМЯ"},
        {"UTF-8", "A\xFF" "B\xD0", std::u32string::npos, U"A\uFFFDB\uFFFD"},
        {"UTF-8", longName, 12, U"АБВГДЕЖЗИЙКЛ"},
        {"UTF-8", longName, std::u32string::npos, U"АБВГДЕЖЗИЙКЛМНОП"},
    };
    for (const Case& c : cases) {
        const std::optional<CodePage> page = CodePage::named(c.codePage);
        ASSERT_TRUE(page) << c.codePage;
        FieldDescriptor field;
        ASSERT_LT(c.bytes.size(), sizeof field.name);
        c.bytes.copy(field.name, c.bytes.size());
        EXPECT_EQ(shownFieldName(*page, field, c.columns), c.shown) << c.codePage << " " << c.bytes;
    }
}

// A table made from another keeps its language-driver byte, and a copy of
// the .cpg file its code page came from.
TEST(TableCodePage, CreatedTablesKeepTheCodePage) {
    const CodePageVariable variable(nullptr);
    testfiles::TempDir dir;
    for (const char* name : {"W1252.DBF", "UTF8.DBF"}) {
        TableFile source;
        source.fileName = kTables + name;
        ASSERT_EQ(openTable(source), TableStatus::ok);
        TableFile made;
        made.fileName = dir.file(std::string("NEW_") + name);
        ASSERT_EQ(createTable(source, made), TableStatus::ok);
        ASSERT_EQ(commitNewTable(made, tabletest::testClock, {}), TableStatus::ok);
        const std::string bytes = testfiles::readBytes(made.fileName);
        ASSERT_GT(bytes.size(), 29u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[29]), source.languageDriver) << name;
        TableFile reopened;
        reopened.fileName = made.fileName;
        ASSERT_EQ(openTable(reopened), TableStatus::ok);
        EXPECT_EQ(reopened.codePage.name(), source.codePage.name()) << name;
        EXPECT_EQ(closeTable(reopened, tabletest::testClock), TableStatus::ok);
        EXPECT_EQ(closeTable(source, tabletest::testClock), TableStatus::ok);
    }
}

TEST(TableNames, NonAsciiLettersMatchWithoutRegardToCase) {
    testfiles::TempDir dir;
    testfiles::writeBytes(dir.file("café.dbf"), "x");
    testfiles::writeBytes(dir.file("ПРИМЕР.DBF"), "x");
    struct Case { std::string typed; std::string found; } cases[] = {
        {"café.dbf", "café.dbf"},
        {"CAFÉ.DBF", "café.dbf"},
        {"CAFé.DBF", "café.dbf"},
        {"пример.dbf", "ПРИМЕР.DBF"},
        {"cafe.dbf", ""},
    };
    for (const Case& c : cases) {
        const std::string found = findPathIgnoringCase(dir.file(c.typed));
        EXPECT_EQ(found, c.found.empty() ? "" : dir.file(c.found)) << c.typed;
    }
}

// A table opened for reading only: every write refused, nothing written,
// closing leaves the file as it was.
TEST(ReadOnlyTable, WritesAreRefused) {
    testfiles::TempDir dir;
    const std::string path = dir.file("W1252.DBF");
    fs::copy_file(kTables + "W1252.DBF", path);
    const std::string before = testfiles::readBytes(path);
    TableFile table;
    table.fileName = path;
    ASSERT_EQ(openTable(table, OpenMode::readOnly), TableStatus::ok);
    EXPECT_TRUE(table.readOnly);
    ASSERT_EQ(readRecord(table, 1), TableStatus::ok);
    table.record[1] = 'X';
    EXPECT_EQ(writeRecord(table, 1), TableStatus::readOnly);
    EXPECT_EQ(appendRecord(table), TableStatus::readOnly);
    EXPECT_EQ(writeHeaderCount(table), TableStatus::readOnly);
    EXPECT_EQ(table.header.recordCount, 3u);
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
    EXPECT_EQ(testfiles::readBytes(path), before);

    // Opened for writing, the same table is not read-only.
    ASSERT_EQ(openTable(table), TableStatus::ok);
    EXPECT_FALSE(table.readOnly);
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}
