#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/csv_export.h"
#include "files/text_export.h"
#include "files_test_support.h"
#include "table/code_page.h"
#include "table/record_cache.h"
#include "table/table_file.h"

using filestest::FieldSpec;
using filestest::OpenedTable;
using filestest::readBytes;

namespace {

TEST(CsvExport, NamesThatAskForCsv) {
    struct Case {
        const char* name;
        bool csv;
    } cases[] = {
        {"OUT.CSV", true}, {"out.csv", true}, {"/tmp/x/Out.Csv", true}, {".csv", true},
        {"OUT.TXT", false}, {"CSV", false}, {"OUT.CSVX", false}, {"OUTCSV", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isCsvName(c.name), c.csv) << c.name;
}

// A live record of NAME C(10), PRICE N(7,2), SOLD D, PAID L and NOTE M(10).
std::string record(std::string name, std::string price, std::string sold, std::string paid, std::string note) {
    name.resize(10, ' ');
    price.resize(7, ' ');
    sold.resize(8, ' ');
    note.resize(10, ' ');
    return " " + name + price + sold + paid + note;
}

// Each record's line as a user reads the values, quoted where needed.
TEST(CsvExport, LinesOfValues) {
    const std::vector<FieldSpec> fields = {
        {"NAME", 'C', 10}, {"PRICE", 'N', 7, 2}, {"SOLD", 'D', 8}, {"PAID", 'L', 1}, {"NOTE", 'M', 10}};
    struct Case {
        std::string record;
        std::string line;
    } cases[] = {
        {record("JONES", "  12.50", "20240131", "T", "7"), "JONES,12.50,2024-01-31,T,\r\n"},
        // Blank values are empty; a date that is not eight digits stays as stored.
        {record("", "", "", " ", ""), ",,,,\r\n"},
        {record("  lead", "  -3.00", "2024-1", "?", ""), "  lead,-3.00,2024-1,?,\r\n"},
        // A comma, a quote, a line break: quoted, the quote doubled.
        {record("a,b", "   1.00", "", "F", ""), "\"a,b\",1.00,,F,\r\n"},
        {record("say \"hi\"", "   1.00", "", "F", ""), "\"say \"\"hi\"\"\",1.00,,F,\r\n"},
        {record("two\r\nlines", "   1.00", "", "F", ""), "\"two\r\nlines\",1.00,,F,\r\n"},
    };
    for (const Case& c : cases) {
        OpenedTable opened(fields, {c.record});
        ASSERT_EQ(opened.status, TableStatus::ok);
        ASSERT_EQ(readRecord(opened.table, 1), TableStatus::ok);
        std::string text;
        appendCsvLine(opened.table, text);
        EXPECT_EQ(text, c.line) << c.record;
    }
    OpenedTable opened(fields, {});
    std::string header;
    appendCsvHeader(opened.table, header);
    EXPECT_EQ(header, "NAME,PRICE,SOLD,PAID,NOTE\r\n");
}

// A whole export in code page 1252, read back by Python's csv module: the
// names, the live records of the block, the letters in UTF-8.
TEST(CsvExport, FileReadBackByPythonsCsvReader) {
    const std::vector<FieldSpec> fields = {{"NAME", 'C', 12}, {"CITY", 'C', 10}, {"AGE", 'N', 3}};
    OpenedTable opened(fields, {" M\xFCller      K\xF6ln, DE  42", "*Gone        Nowhere     1", " Say \"x\"     Paris       7"});
    ASSERT_EQ(opened.status, TableStatus::ok);
    opened.table.codePage = *CodePage::named("1252");
    const std::string path = opened.dir.file("OUT.CSV");
    ASSERT_EQ(saveBlockAsText(opened.table, opened.cache, {0, 2}, path), 0);
    EXPECT_EQ(readBytes(path), "NAME,CITY,AGE\r\nM\xC3\xBCller,\"K\xC3\xB6ln, DE\",42\r\n\"Say \"\"x\"\"\",Paris,7\r\n");

    const std::string script = "import csv,sys,json; rows=list(csv.reader(open(sys.argv[1], newline='', "
                               "encoding='utf-8'))); print(json.dumps(rows))";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + path;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    ASSERT_EQ(::pclose(pipe), 0) << out;
    EXPECT_EQ(out, "[[\"NAME\", \"CITY\", \"AGE\"], [\"M\\u00fcller\", \"K\\u00f6ln, DE\", \"42\"], "
                   "[\"Say \\\"x\\\"\", \"Paris\", \"7\"]]\n");
}

// Memo fields hold their texts, decoded in the table's code page (437 for
// these two, whose language-driver byte is 0) as dbfread decodes them: a
// dBASE III and a FoxPro 2 table with their memo files, exported whole. The
// same table beside no memo file writes its memo fields empty.
TEST(CsvExport, MemoTextsAsDbfreadReadsThem) {
    const std::string folder = std::string(TABULON_SOURCE_DIR) + "/../shared/fixtures/real-world/";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real-world fixtures here";
    if (!filestest::haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    // Prints, for the records dbfread reads (deleted ones left out, as the
    // export leaves them), how many memo texts are not empty, how many
    // differ from the CSV's column, and how many rows are missing.
    const char* script =
        "import csv, sys, dbfread\n"
        "table = dbfread.DBF(sys.argv[1], encoding='cp437', ignore_missing_memofile=True)\n"
        "rows = list(csv.reader(open(sys.argv[2], newline='', encoding='utf-8')))\n"
        "memo = [f.name for f in table.fields if f.type == 'M']\n"
        "column = [rows[0].index(m) for m in memo]\n"
        "records = list(table)\n"
        "texts = bad = 0\n"
        "for r, row in zip(records, rows[1:]):\n"
        "    for m, c in zip(memo, column):\n"
        "        want = r[m] if isinstance(r[m], str) else ''\n"
        "        texts += want != ''\n"
        "        if row[c] != want: bad += 1; print('differs', repr(row[c][:40]), repr(want[:40]))\n"
        "print(len(records), 'records', texts, 'texts', bad, 'bad', len(rows) - 1 - len(records), 'more')\n";
    struct Case {
        const char* table;
        const char* expected;
    } cases[] = {
        {"dbase_83.dbf", "67 records 67 texts 0 bad 0 more\n"},
        {"dbase_f5.dbf", nullptr},  // the count of texts is dbfread's own
        {"dbase_83_missing_memo.dbf", "67 records 0 texts 0 bad 0 more\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TableFile table;
        table.fileName = folder + c.table;
        ASSERT_EQ(openTable(table, OpenMode::readOnly), TableStatus::ok);
        RecordCache cache;
        ASSERT_EQ(setUpRecordCache(cache, table), TableStatus::ok);
        filestest::TempDir dir;
        const std::string csv = dir.file("OUT.CSV");
        ASSERT_EQ(saveBlockAsText(table, cache, {0, table.header.recordCount - 1}, csv), 0);
        EXPECT_EQ(closeTable(table, LocalClock()), TableStatus::ok);
        filestest::writeBytes(dir.file("check.py"), script);
        std::string output;
        ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 " + tabletest::shellQuote(dir.file("check.py")) + " " +
                                              tabletest::shellQuote(folder + c.table) + " " +
                                              tabletest::shellQuote(csv) + " 2>&1",
                                          output))
            << output;
        if (c.expected != nullptr) {
            EXPECT_EQ(output, c.expected);
        } else {
            EXPECT_NE(output.find(" 0 bad 0 more\n"), std::string::npos) << output;
            EXPECT_EQ(output.find(" 0 texts"), std::string::npos) << output;
        }
    }
}

}  // namespace
