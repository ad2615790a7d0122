/*
 * These tests cover how a typed table name becomes a file path. formTableName drops trailing
 * blanks, upper-cases the name and adds .DBF unless the name already has a three-letter extension.
 * withTableExtension adds the extension but keeps the typed case. findPathIgnoringCase matches
 * each path component in turn, so openTable can find a lower-case file from an upper-case formed
 * name. pathForNewFile matches only the folders.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "table/table_file.h"
#include "table/table_name.h"
#include "table_test_support.h"

using tabletest::TempDir;

TEST(FormTableName, TrimsUpperCasesAndAddsExtension) {
    struct Case {
        const char* typed;
        const char* formed;
    } cases[] = {
        {"sales", "SALES.DBF"},
        {"orders", "ORDERS.DBF"},
        {"orders.dbf", "ORDERS.DBF"},
        {"sales     ", "SALES.DBF"},        // trailing blanks go
        {"A.DB", "A.DB.DBF"},              // a two-letter extension is no extension
        {"a.dbf", "A.DBF"},                // five characters with an extension keep it
        {"ab", "AB.DBF"},
        {".DBF", ".DBF.DBF"},              // an extension alone is not a name
        {"notes.txt", "NOTES.TXT"},        // any three-letter extension is kept
        {"data/sales", "DATA/SALES.DBF"},  // a path is allowed
        {"/tmp/Mixed.Dbf", "/TMP/MIXED.DBF"},
        {"sales.dbf  ", "SALES.DBF"},
        {" x", " X.DBF"},                  // leading blanks are part of the name
    };
    for (const Case& c : cases) {
        // Streaming the typed name into the failure message shows which row failed.
        EXPECT_EQ(formTableName(c.typed), c.formed) << c.typed;
    }
}

TEST(WithTableExtension, KeepsCaseOfCommandLineNames) {
    EXPECT_EQ(withTableExtension("sales"), "sales.DBF");
    EXPECT_EQ(withTableExtension("sales.dbf"), "sales.dbf");
    // "a.db" has only a two-letter extension, so ".DBF" is added in upper case while the typed
    // part keeps its lower case.
    EXPECT_EQ(withTableExtension("a.db"), "a.db.DBF");
}

TEST(FindPathIgnoringCase, MatchesComponentByComponent) {
    TempDir dir;
    // Creating both EXACT.DBF and exact.dbf in one folder needs a case-sensitive filesystem, so
    // the exact-match and name-order cases can be told apart.
    std::filesystem::create_directories(dir.file("Data/Sub"));
    tabletest::writeBytes(dir.file("Data/Sub/sales.dbf"), "x");
    tabletest::writeBytes(dir.file("Data/EXACT.DBF"), "x");
    tabletest::writeBytes(dir.file("Data/exact.dbf"), "x");
    struct Case {
        std::string name;
        std::string found;
    } cases[] = {
        {dir.file("Data/Sub/sales.dbf"), dir.file("Data/Sub/sales.dbf")},
        {dir.file("DATA/SUB/SALES.DBF"), dir.file("Data/Sub/sales.dbf")},
        {dir.file("data/sub/Sales.Dbf"), dir.file("Data/Sub/sales.dbf")},
        {dir.file("Data/EXACT.DBF"), dir.file("Data/EXACT.DBF")},  // an exact name wins
        {dir.file("Data/exact.dbf"), dir.file("Data/exact.dbf")},
        {dir.file("Data/Exact.dbf"), dir.file("Data/EXACT.DBF")},  // first in name order
        {dir.file("DATA/MISSING.DBF"), ""},
        {dir.file("NODIR/SALES.DBF"), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findPathIgnoringCase(c.name), c.found) << c.name;
    }
}

TEST(FindPathIgnoringCase, RelativeNames) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("Rel"));
    tabletest::writeBytes(dir.file("Rel/people.dbf"), "x");
    std::filesystem::path saved = std::filesystem::current_path();
    // This changes the working directory for the whole process. The checks below use EXPECT rather
    // than ASSERT, so a failure still reaches the restore at the end of the test.
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(findPathIgnoringCase("REL/PEOPLE.DBF"), "Rel/people.dbf");
    // The result keeps the relative form as typed, including the "./" prefix; only the letter case
    // of each component comes from the disk.
    EXPECT_EQ(findPathIgnoringCase("./rel/PEOPLE.DBF"), "./Rel/people.dbf");
    // The folder REL resolves to Rel, but the new file keeps its formed name NEW.DBF because it
    // does not exist yet.
    EXPECT_EQ(pathForNewFile("REL/NEW.DBF"), "Rel/NEW.DBF");
    EXPECT_EQ(pathForNewFile("NEW.DBF"), "NEW.DBF");
    std::filesystem::current_path(saved);
}

TEST(FindTableFile, AsTypedThenFormedThenWithoutRegardToCase) {
    TempDir dir;
    for (const char* name : {"people.dbf", "PEOPLE.DBF", "case/sales.dbf", "case/SALES.DBF", "mixed.Dbf", "plain",
                             "ORDERS.DBF"}) {
        tabletest::writeBytes(dir.file(name), "x");
    }
    // The folder exists but is not a regular file, so neither "folder" nor its formed name counts
    // as a table.
    std::filesystem::create_directories(dir.file("folder"));
    struct Case {
        std::string typed;
        std::string formed;
        std::string found;
    } cases[] = {
        {dir.file("people.dbf"), formTableName(dir.file("people.dbf")), dir.file("people.dbf")},
        {dir.file("case/sales.dbf  "), formTableName(dir.file("case/sales.dbf")), dir.file("case/sales.dbf")},
        {dir.file("people"), formTableName(dir.file("people")), dir.file("PEOPLE.DBF")},  // formed
        {dir.file("plain"), formTableName(dir.file("plain")), dir.file("plain")},  // as typed comes first
        {dir.file("orders"), withTableExtension(dir.file("orders")), dir.file("ORDERS.DBF")},
        {dir.file("mixed"), formTableName(dir.file("mixed")), dir.file("mixed.Dbf")},
        {dir.file("folder"), formTableName(dir.file("folder")), ""},  // a folder is no table
        {dir.file("missing"), formTableName(dir.file("missing")), ""},
        {"", ".DBF", ""},
    };
    // The lookup order is as typed, then formed, then ignoring case. "plain" is found as typed
    // before any extension is added. "orders.DBF" does not exist, so the case-insensitive search
    // falls through to ORDERS.DBF.
    for (const Case& c : cases) EXPECT_EQ(findTableFile(c.typed, c.formed), c.found) << c.typed;
}

TEST(PathForNewFile, FindsFoldersKeepsTheName) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("Data"));
    tabletest::writeBytes(dir.file("Data/old.dbf"), "x");
    EXPECT_EQ(pathForNewFile(dir.file("DATA/NEW.DBF")), dir.file("Data/NEW.DBF"));
    // The last component is created as formed, even beside a file differing in case.
    EXPECT_EQ(pathForNewFile(dir.file("DATA/OLD.DBF")), dir.file("Data/OLD.DBF"));
    // NODIR has no match on disk, so the path comes back unchanged.
    EXPECT_EQ(pathForNewFile(dir.file("NODIR/NEW.DBF")), dir.file("NODIR/NEW.DBF"));
}

TEST(OpenTable, FindsAFormedNameWithoutRegardToCase) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("shop"));
    // The table has one C field of length 5. The record " apple" starts with a blank deletion
    // flag.
    tabletest::writeBytes(dir.file("shop/sales.dbf"), tabletest::tableBytes({{"NAME", 'C', 5}}, {" apple"}));
    TableFile table;
    table.fileName = formTableName(dir.path() + "/shop/sales");
    ASSERT_EQ(openTable(table), TableStatus::ok) << table.fileName;
    EXPECT_EQ(table.path, dir.file("shop/sales.dbf"));
    EXPECT_EQ(table.fileName, formTableName(dir.path() + "/shop/sales"));  // kept as entered
    // Closing with testClock stamps its date into the header.
    EXPECT_EQ(closeTable(table, tabletest::testClock), TableStatus::ok);
}
