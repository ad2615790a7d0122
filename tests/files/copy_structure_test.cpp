/*
 * Tests how new files are named and how new tables are made from an open table. It covers how
 * typed names are upper-cased, given an extension or refused with code 28, which folder a new file
 * goes into, when a name refers to the open table itself, and the exact bytes copyTableStructure
 * writes. Sources come from OpenedTable and ScratchTable in temporary folders, and where ogrinfo
 * or python's dbfread is installed the copies are read back with them too. Further cases check
 * codes 29 and 6 for names that cannot or may not be used, and that a new table gets the source's
 * code page without writing through the source's .cpg or a link.
 */
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/copy_structure.h"
#include "files/sort_engine.h"
#include "files_test_support.h"
#include "table/clock.h"
#include "table/table_file.h"

using filestest::OpenedTable;
using filestest::readBytes;
using filestest::TempDir;
using filestest::writeBytes;
using tabletest::get16;
using tabletest::get32;

namespace {

// NAME C(10), AGE N(3), BORN D(8), OK L(1): records of 23 bytes.
const std::vector<tabletest::FieldSpec> personFields = {
    {"NAME", 'C', 10}, {"AGE", 'N', 3}, {"BORN", 'D', 8}, {"OK", 'L', 1}};
// Each record is 23 bytes: a flag byte, then NAME padded to 10, AGE as " 42", BORN as eight digits
// and OK as T or F. The second record carries the '*' flag.
const std::vector<std::string> personRecords = {" JONES      4219800101T", "*SMITH      3119930203F"};

// A fixed date makes the header date predictable: 2024-07-15 is written as 124 (years since 1900),
// 7 and 15.
const FixedClock july15({2024, 7, 15});

}  // namespace

TEST(NewFileNames, FormedOrRefused) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("SUB"));
    // SUB is a folder, so "sub" is refused as a text name but still becomes SUB.DBF as a table
    // name. DATA.DBF is a folder, so "data" is refused as a table name but accepted as text.
    std::filesystem::create_directories(dir.file("DATA.DBF"));
    const std::string base = dir.path() + "/";
    struct Case {
        std::string typed;
        int tableCode;
        std::string tableName;  // when accepted
        int textCode;
        std::string textName;
    } cases[] = {
        {"sales", 0, "SALES.DBF", 0, "SALES"},
        {"sales.dbf   ", 0, "SALES.DBF", 0, "SALES.DBF"},
        {"notes.txt", 0, "NOTES.TXT", 0, "NOTES.TXT"},
        {"A.DB", 0, "A.DB.DBF", 0, "A.DB"},
        // 20 characters: the old 8+3 limit is gone.
        {"quarterly_sales_2024", 0, "QUARTERLY_SALES_2024.DBF", 0, "QUARTERLY_SALES_2024"},
        {"quarterly_sales.2024", 0, "QUARTERLY_SALES.2024.DBF", 0, "QUARTERLY_SALES.2024"},
        {"", 28, "", 28, ""},
        {"     ", 28, "", 28, ""},
        {"sub/", 28, "", 28, ""},
        // A folder as the name, after the extension rule for tables.
        {base + "sub", 0, base + "SUB.DBF", 28, ""},
        {base + "data", 28, "", 0, base + "DATA"},
        {".", 0, "..DBF", 28, ""},
        {"..", 0, "...DBF", 28, ""},
    };
    // Each typed name is tried both as a table name and as a text file name. Code 0 must give the
    // expected name; code 28 must leave name untouched.
    for (const Case& c : cases) {
        std::string name = "unchanged";
        EXPECT_EQ(formNewTableName(c.typed, name), c.tableCode) << "[" << c.typed << "]";
        if (c.tableCode == 0) {
            // The folder part is upper-cased too; creating looks folders up ignoring case.
            std::string expected = c.tableName;
            for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(name, expected) << "[" << c.typed << "]";
        } else {
            EXPECT_EQ(name, "unchanged") << "[" << c.typed << "]";
        }
        name = "unchanged";
        EXPECT_EQ(formTextFileName(c.typed, name), c.textCode) << "[" << c.typed << "]";
        if (c.textCode == 0) {
            std::string expected = c.textName;
            for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(name, expected) << "[" << c.typed << "]";
        } else {
            EXPECT_EQ(name, "unchanged") << "[" << c.typed << "]";
        }
    }
}

TEST(NewFileNames, DirectoryForNewFile) {
    TempDir dir;
    // The folder is made as Data, while the case below asks for DATA.
    std::filesystem::create_directories(dir.file("Data"));
    struct Case {
        std::string name;
        std::string directory;
    } cases[] = {
        {"SALES.DBF", "."},
        {"/SALES.DBF", "/"},
        {dir.path() + "/SALES.DBF", dir.path()},
        // Folders are found without regard to case, as the new table is created.
        {dir.path() + "/DATA/SALES.DBF", dir.path() + "/Data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directoryForNewFile(c.name), c.directory) << c.name;
    }
}

TEST(NewFileNames, IsSameFileAsOpenTable) {
    OpenedTable source(personFields, personRecords);
    ASSERT_EQ(source.status, TableStatus::ok);
    const TempDir& dir = source.dir;
    // OTHER.DBF has the same bytes as SOURCE.DBF in a file of its own; LINK.DBF and HARD.DBF reach
    // SOURCE.DBF itself.
    writeBytes(dir.file("OTHER.DBF"), readBytes(dir.file("SOURCE.DBF")));
    ASSERT_EQ(::symlink(dir.file("SOURCE.DBF").c_str(), dir.file("LINK.DBF").c_str()), 0);
    ASSERT_EQ(::link(dir.file("SOURCE.DBF").c_str(), dir.file("HARD.DBF").c_str()), 0);
    struct Case {
        std::string name;
        bool same;
    } cases[] = {
        {dir.file("SOURCE.DBF"), true},
        {dir.file("LINK.DBF"), true},
        {dir.file("HARD.DBF"), true},
        {dir.path() + "/./SOURCE.DBF", true},
        {dir.file("OTHER.DBF"), false},  // same bytes, another file
        {dir.file("MISSING.DBF"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSameFile(c.name, source.table), c.same) << c.name;
    }
    TableFile closed;
    // A table that was never opened matches no name, not even its own file.
    EXPECT_FALSE(isSameFile(dir.file("SOURCE.DBF"), closed));
}

TEST(CopyStructure, EmptyTableOfFourFieldsIs162Bytes) {
    OpenedTable source(personFields, personRecords);
    ASSERT_EQ(source.status, TableStatus::ok);
    // A source of version 0x83 with reserved descriptor bytes of its own.
    std::string sourceBytes = readBytes(source.dir.file("SOURCE.DBF"));
    // The table is closed before its bytes are changed and opened again after, so the open table
    // reads the edited header.
    ASSERT_EQ(closeTable(source.table, LocalClock()), TableStatus::ok);
    sourceBytes[0] = static_cast<char>(0x83);
    // Byte 20 of the first field descriptor, set here so the test can see whether the copy keeps
    // it.
    sourceBytes[32 + 20] = 0x05;
    writeBytes(source.dir.file("SOURCE.DBF"), sourceBytes);
    ASSERT_EQ(openTable(source.table), TableStatus::ok);

    const std::string path = source.dir.file("COPY.DBF");
    ASSERT_EQ(copyTableStructure(source.table, path, july15), 0);
    std::string bytes = readBytes(path);
    // 162 bytes = a 32-byte header + 4 × 32 descriptor bytes + the 0x0D terminator (header length
    // 161) + a 0x1A end byte, with no records.
    ASSERT_EQ(bytes.size(), 162u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x83);
    EXPECT_EQ(bytes[1], 124);  // 2024
    EXPECT_EQ(bytes[2], 7);
    EXPECT_EQ(bytes[3], 15);
    EXPECT_EQ(get32(bytes, 4), 0u);
    EXPECT_EQ(get16(bytes, 8), 161u);
    EXPECT_EQ(get16(bytes, 10), 23u);
    EXPECT_EQ(bytes.substr(12, 20), std::string(20, '\0'));
    for (int k = 0; k < 4; ++k) {
        const std::size_t at = 32 + 32 * static_cast<std::size_t>(k);
        // Name, type, length, decimals and reserved bytes as in the source.
        EXPECT_EQ(bytes.substr(at, 12), sourceBytes.substr(at, 12)) << k;
        // Bytes 12 to 15 of each descriptor are left out of the comparison.
        EXPECT_EQ(bytes.substr(at + 16, 16), sourceBytes.substr(at + 16, 16)) << k;
    }
    EXPECT_EQ(bytes[160], '\x0D');
    EXPECT_EQ(bytes[161], '\x1A');
    // The source is left as it was.
    EXPECT_EQ(readBytes(source.dir.file("SOURCE.DBF")), sourceBytes);

    TableFile copy;
    copy.fileName = path;
    ASSERT_EQ(openTable(copy), TableStatus::ok);
    EXPECT_EQ(copy.header.recordCount, 0u);
    EXPECT_EQ(copy.fieldCount, 4);
    EXPECT_EQ(closeTable(copy, LocalClock()), TableStatus::ok);
}

TEST(CopyStructure, ReadBackByOgrinfo) {
    std::string output;
    // command -v only checks that ogrinfo can be found on PATH.
    if (!tabletest::runCommand("command -v ogrinfo >/dev/null 2>&1", output)) {
        GTEST_SKIP() << "ogrinfo is not installed";
    }
    OpenedTable source(personFields, personRecords);
    ASSERT_EQ(source.status, TableStatus::ok);
    const std::string path = source.dir.file("COPY.DBF");
    ASSERT_EQ(copyTableStructure(source.table, path, july15), 0);
    ASSERT_TRUE(tabletest::runCommand("ogrinfo -so -al " + tabletest::shellQuote(path) + " 2>&1", output)) << output;
    for (const char* line : {"Feature Count: 0", "NAME: String (10.0)", "AGE: Integer (3.0)", "BORN: Date",
                             "OK: String (1.0)", "DBF_DATE_LAST_UPDATE=2024-07-15"}) {
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    }
}

// The script prints the record count, the deleted-record count and the header date, then one line
// per field: name, type, length and decimals.
TEST(CopyStructure, ReadBackByDbfread) {
    if (!filestest::haveDbfread()) {
        GTEST_SKIP() << "python3-dbfread is not installed";
    }
    OpenedTable source(personFields, personRecords);
    ASSERT_EQ(source.status, TableStatus::ok);
    const std::string path = source.dir.file("COPY.DBF");
    ASSERT_EQ(copyTableStructure(source.table, path, july15), 0);
    std::string script = "import sys, dbfread\n"
                         "t = dbfread.DBF(sys.argv[1], load=True)\n"
                         "print(len(t.records), len(t.deleted), t.date)\n"
                         "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n";
    std::string output;
    ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 -c " + tabletest::shellQuote(script) + " " +
                                          tabletest::shellQuote(path) + " 2>&1",
                                      output))
        << output;
    EXPECT_EQ(output, "0 0 2024-07-15\nNAME C 10 0\nAGE N 3 0\nBORN D 8 0\nOK L 1 0\n");
}

TEST(CopyStructure, NewTableThatCannotBeCreated) {
    OpenedTable source(personFields, personRecords);
    ASSERT_EQ(source.status, TableStatus::ok);
    const TempDir& dir = source.dir;
    const std::string sourceBytes = readBytes(dir.file("SOURCE.DBF"));
    // The check in the loop expects only SOURCE.DBF in the source's folder, so OTHER.DBF must live
    // somewhere else.
    OpenedTable other(personFields, personRecords, "OTHER.DBF");
    ASSERT_EQ(other.status, TableStatus::ok);
    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"folder missing", dir.file("NOWHERE/COPY.DBF")},
        {"the source itself", dir.file("SOURCE.DBF")},
        {"a table open elsewhere", other.table.path},
    };
    for (const Case& c : cases) {
        // Each refused case returns 29 and creates nothing in the folder.
        EXPECT_EQ(copyTableStructure(source.table, c.name, july15), 29) << c.what;
        EXPECT_EQ(filestest::folderNames(dir.path()), std::vector<std::string>{"SOURCE.DBF"}) << c.what;
    }
    EXPECT_EQ(readBytes(dir.file("SOURCE.DBF")), sourceBytes);
    EXPECT_TRUE(source.table.isOpen());
    TableFile closed;
    // A source that is not open gives 29 too, and no file is made.
    EXPECT_EQ(copyTableStructure(closed, dir.file("COPY.DBF"), july15), 29);
    EXPECT_FALSE(std::filesystem::exists(dir.file("COPY.DBF")));
}

TEST(CopyStructure, ReplacesAFileThatIsNotOpen) {
    OpenedTable source(personFields, personRecords);
    ASSERT_EQ(source.status, TableStatus::ok);
    const std::string path = source.dir.file("OLD.DBF");
    writeBytes(path, std::string(5000, 'x'));
    // A name that was to be new but is taken is left alone.
    EXPECT_EQ(copyTableStructure(source.table, path, july15), 6);
    EXPECT_EQ(readBytes(path), std::string(5000, 'x'));
    // With Placement::replace it is overwritten by the 162-byte empty table.
    ASSERT_EQ(copyTableStructure(source.table, path, july15, {Placement::replace}), 0);
    EXPECT_EQ(readBytes(path).size(), 162u);
    EXPECT_EQ(filestest::folderNames(source.dir.path()), (std::vector<std::string>{"OLD.DBF", "SOURCE.DBF"}));
}

namespace {

// SALES.DBF with SALES.cpg naming code page 1251, opened with its cache.
struct SalesTable : tabletest::ScratchTable {
    // Checks at once that the table picked up code page 1251 from SALES.cpg.
    SalesTable()
        : ScratchTable(personFields, personRecords,
                       {.name = "SALES.DBF", .cache = true, .besides = {{"SALES.cpg", "1251"}}}) {
        EXPECT_EQ(table.codePage.name(), "1251");
    }
};

// Opens the table at path and returns its code page name, or "(not a table)" when opening fails.
// It closes the table again using the fixed date.
std::string codePageOf(const std::string& path) {
    TableFile table;
    table.fileName = path;
    if (openTable(table) != TableStatus::ok) return "(not a table)";
    const std::string name = table.codePage.name();
    EXPECT_EQ(closeTable(table, july15), TableStatus::ok);
    return name;
}

}  // namespace

// A new table reads in the source's code page. The source's own .cpg is never
// written (a new name with the same base name shares it); another .cpg is a
// new file of its own, replaced only as told, and a link there is replaced
// itself, its target untouched.
TEST(NewTableCodePage, SourceCpgIsKeptAndNewCpgNeverWrittenThrough) {
    struct Case {
        const char* what;
        const char* name;                 // of the new table
        bool sort;                        // made by a sort, else by copy structure
        const char* cpgBefore;            // what is at the new table's .cpg first: "", "file", "link"
        NewTablePlacement placement;
        int code;
        std::vector<std::string> after;   // the folder afterwards
    } cases[] = {
        {"same base name, copy", "SALES.TAB", false, "", {}, 0, {"SALES.DBF", "SALES.TAB", "SALES.cpg", "VICTIM"}},
        {"same base name, sort", "SALES.SRT", true, "", {}, 0, {"SALES.DBF", "SALES.SRT", "SALES.cpg", "VICTIM"}},
        {"another name", "OUT.DBF", false, "", {}, 0, {"OUT.DBF", "OUT.cpg", "SALES.DBF", "SALES.cpg", "VICTIM"}},
        {"another name, sort", "OUT.DBF", true, "", {}, 0,
         {"OUT.DBF", "OUT.cpg", "SALES.DBF", "SALES.cpg", "VICTIM"}},
        {"a link at the .cpg, replaced", "OUT.DBF", false, "link", {Placement::newName, Placement::replace}, 0,
         {"OUT.DBF", "OUT.cpg", "SALES.DBF", "SALES.cpg", "VICTIM"}},
        {"a file at the .cpg, replaced", "OUT.DBF", true, "file", {Placement::newName, Placement::replace}, 0,
         {"OUT.DBF", "OUT.cpg", "SALES.DBF", "SALES.cpg", "VICTIM"}},
        // Nothing is placed when the .cpg may not be replaced.
        {"a link at the .cpg, not to be replaced", "OUT.DBF", false, "link", {}, 6,
         {"OUT.cpg", "SALES.DBF", "SALES.cpg", "VICTIM"}},
    };
    // Each case starts from a fresh SalesTable in its own folder.
    for (const Case& c : cases) {
        SalesTable sales;
        const TempDir& dir = sales.dir;
        writeBytes(dir.file("VICTIM"), "victim");
        // VICTIM is the link's target; after every case it must still read "victim".
        if (std::string(c.cpgBefore) == "link") std::filesystem::create_symlink(dir.file("VICTIM"), dir.file("OUT.cpg"));
        if (std::string(c.cpgBefore) == "file") writeBytes(dir.file("OUT.cpg"), "866");
        const std::string path = dir.file(c.name);
        // Half the cases make the new table by a sort and half by copy structure, so both paths
        // are held to the same .cpg rules.
        const int code = c.sort ? sortBlockIntoTable(sales.table, sales.cache,
                                                     {.blockEnd = 1, .keys = {{2, 10, 'a'}}, .newName = path,
                                                      .workAreaBytes = 50000, .placement = c.placement},
                                                     july15)
                                : copyTableStructure(sales.table, path, july15, c.placement);
        EXPECT_EQ(code, c.code) << c.what;
        // In the refused case no OUT.DBF is made and the link at OUT.cpg stays.
        EXPECT_EQ(filestest::folderNames(dir.path()), c.after) << c.what;
        EXPECT_EQ(readBytes(dir.file("SALES.cpg")), "1251") << c.what;
        EXPECT_EQ(readBytes(dir.file("VICTIM")), "victim") << c.what;
        EXPECT_EQ(codePageOf(dir.file("SALES.DBF")), "1251") << c.what;
        if (c.code == 0) {
            EXPECT_EQ(codePageOf(path), "1251") << c.what;
            // Also holds when no OUT.cpg exists, as in the same-base-name cases.
            EXPECT_FALSE(std::filesystem::is_symlink(dir.file("OUT.cpg"))) << c.what;
        } else if (std::string(c.cpgBefore) == "link") {
            EXPECT_TRUE(std::filesystem::is_symlink(dir.file("OUT.cpg"))) << c.what;
        }
    }
}

// A .cpg left beside the new name would give the new table another code page:
// it is replaced by the source's code page, as told.
TEST(NewTableCodePage, StaleCpgBesideTheNewNameIsReplaced) {
    OpenedTable source(personFields, personRecords);
    ASSERT_EQ(source.status, TableStatus::ok);
    const std::string path = source.dir.file("OUT.DBF");
    writeBytes(source.dir.file("OUT.cpg"), "1251");
    // A .cpg already beside the new name is reported as the file to be written.
    EXPECT_EQ(newCodePageFile(source.table, path), source.dir.file("OUT.cpg"));
    ASSERT_EQ(copyTableStructure(source.table, path, july15, {Placement::newName, Placement::replace}), 0);
    EXPECT_EQ(codePageOf(path), source.table.codePage.name());
    // Without a .cpg there, none is made.
    const std::string other = source.dir.file("OTHER.DBF");
    // An empty result means there is no .cpg beside OTHER.DBF, and none is written below.
    EXPECT_EQ(newCodePageFile(source.table, other), "");
    ASSERT_EQ(copyTableStructure(source.table, other, july15), 0);
    EXPECT_FALSE(std::filesystem::exists(source.dir.file("OTHER.cpg")));
}
