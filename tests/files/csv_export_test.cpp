#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/csv_export.h"
#include "files/text_export.h"
#include "files_test_support.h"
#include "table/code_page.h"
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

}  // namespace
