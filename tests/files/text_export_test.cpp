/*
 * Tests the text export. appendTextLine adds the current record to a string as one line: each
 * field in its stored width, one blank between fields, CR LF at the end, and no deletion flag.
 * saveBlockAsText writes the live records of an inclusive, zero-based index block to a named file
 * and returns 0 or an error code. Each OpenedTable builds a table from field specs and raw record
 * strings in its own folder, stored as SOURCE.DBF.
 */
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "files/text_export.h"
#include "files_test_support.h"
#include "table/table_file.h"

using filestest::FieldSpec;
using filestest::OpenedTable;
using filestest::readBytes;
using filestest::writeBytes;

namespace {

// Each record is 1 flag byte plus NAME (10) and AGE (3), which makes 14 bytes.
const std::vector<FieldSpec> nameAgeFields = {{"NAME", 'C', 10}, {"AGE", 'N', 3}};

// Five records, the second and fourth deleted.
const std::vector<std::string> fiveRecords = {
    " JONES      42", "*SMITH      31", " BROWN       7", "*WHITE     100", " GREEN      55",
};

// Counts CR LF pairs. Text after the last pair is not counted, and each search resumes two bytes
// on.
std::size_t countLines(const std::string& text) {
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

}  // namespace

TEST(TextLine, FieldsInStoredWidthWithOneBlankBetween) {
    struct Case {
        std::vector<FieldSpec> fields;
        std::string record;
        std::string line;
    } cases[] = {
        // 10 + 1 + 3 = 14 characters before the line end.
        {nameAgeFields, " JONES      42", "JONES       42\r\n"},
        {{{"NAME", 'C', 5}}, " AB   ", "AB   \r\n"},
        {{{"PRICE", 'N', 7, 2}, {"SOLD", 'D', 8}, {"PAID", 'L', 1}}, "   12.5020240131T", "  12.50 20240131 T\r\n"},
        {{{"EMPTY", 'D', 8}, {"N", 'N', 2}}, "           ", std::string(11, ' ') + "\r\n"},
        // The deletion flag is not part of the line.
        {nameAgeFields, "*JONES      42", "JONES       42\r\n"},
    };
    for (const Case& c : cases) {
        OpenedTable opened(c.fields, {c.record});
        ASSERT_EQ(opened.status, TableStatus::ok);
        ASSERT_EQ(readRecord(opened.table, 1), TableStatus::ok);
        // The prefix shows the line is appended, not assigned.
        std::string text = "before|";
        appendTextLine(opened.table, text);
        EXPECT_EQ(text, "before|" + c.line) << c.record;
    }
}

// Block {1,3} covers records 2 to 4; 2 and 4 are deleted, so only BROWN is written. {3,3} covers
// only deleted record 4, so the file is empty.
TEST(SaveBlockAsText, LiveRecordsOfTheBlock) {
    struct Case {
        std::uint32_t begin, end;
        std::string text;
    } cases[] = {
        // 2 of 5 deleted: 3 lines.
        {0, 4, "JONES       42\r\nBROWN        7\r\nGREEN       55\r\n"},
        {1, 3, "BROWN        7\r\n"},
        {3, 3, ""},
        {4, 4, "GREEN       55\r\n"},
    };
    for (const Case& c : cases) {
        OpenedTable opened(nameAgeFields, fiveRecords);
        ASSERT_EQ(opened.status, TableStatus::ok);
        const std::string path = opened.dir.file("OUT.TXT");
        // 300 bytes is longer than any expected output, so a file overwritten without being
        // truncated would keep a tail of 'o's.
        writeBytes(path, std::string(300, 'o'));  // an old file is replaced
        EXPECT_EQ(saveBlockAsText(opened.table, opened.cache, {c.begin, c.end}, path, Placement::replace), 0) << c.begin;
        EXPECT_EQ(readBytes(path), c.text) << c.begin << "-" << c.end;
    }
}

// A failed export leaves nothing behind, and an old file of the name as it was.
TEST(SaveBlockAsText, FailuresLeaveTheNameAsItWas) {
    OpenedTable opened(nameAgeFields, fiveRecords);
    ASSERT_EQ(opened.status, TableStatus::ok);
    const std::string sourcePath = opened.dir.file("SOURCE.DBF");
    const std::string sourceBytes = readBytes(sourcePath);
    writeBytes(opened.dir.file("OLD.TXT"), "old");
    // A named pipe. A case that opened it for writing would block.
    ASSERT_EQ(::mkfifo(opened.dir.file("FIFO").c_str(), 0644), 0);
    struct Case {
        const char* what;
        std::string name;
        std::uint32_t end;
        Placement placement;
        int code;
        std::string text;  // the file afterwards; "-" when there is none
    } cases[] = {
        {"folder missing", opened.dir.file("NOWHERE/OUT.TXT"), 4, Placement::newName, 29, "-"},
        {"a folder", opened.dir.path(), 4, Placement::replace, 29, "-"},
        // Writing to a FIFO would wait for a reader; replacing it is refused.
        {"a FIFO", opened.dir.file("FIFO"), 4, Placement::replace, 29, "-"},
        // The export reads the table: replacing it would take it from the window.
        {"the table itself", sourcePath, 4, Placement::replace, 29, sourceBytes},
        // Records 6 and 7 do not exist: none of the lines before them is left.
        {"block past the end", opened.dir.file("OUT.TXT"), 6, Placement::newName, 7, "-"},
        {"block past the end, replacing", opened.dir.file("OLD.TXT"), 6, Placement::replace, 7, "old"},
        // A file that appeared although the name was to be new is not replaced.
        {"a name that is taken", opened.dir.file("OLD.TXT"), 4, Placement::newName, 6, "old"},
    };
    // The cases share one folder in order, so each must leave it as it found it.
    for (const Case& c : cases) {
        EXPECT_EQ(saveBlockAsText(opened.table, opened.cache, {0, c.end}, c.name, c.placement), c.code) << c.what;
        if (std::string(c.text) == "-") {
            // For the folder and FIFO cases the path still exists but is not a regular file, so
            // this holds.
            EXPECT_FALSE(std::filesystem::is_regular_file(c.name)) << c.what;
        } else {
            EXPECT_EQ(readBytes(c.name), c.text) << c.what;
        }
        // The listing proves no other file was left, such as a partly written output.
        EXPECT_EQ(filestest::folderNames(opened.dir.path()), (std::vector<std::string>{"FIFO", "OLD.TXT", "SOURCE.DBF"}))
            << c.what;
    }
    // Holds even after the case that tried to replace the table itself.
    EXPECT_EQ(readBytes(sourcePath), sourceBytes);
}

TEST(SaveBlockAsText, FullDiskIsAWriteErrorAndLeavesTheOldFile) {
    std::vector<std::string> records;
    for (int i = 0; i < 10000; ++i) {
        char record[16];
        // Blank flag, then "N" and i left-justified in 9 columns (NAME, 10), then i % 1000 in 3
        // columns: 14 bytes plus NUL in 16.
        std::snprintf(record, sizeof record, " N%-9d%3d", i, i % 1000);
        records.push_back(record);
    }
    OpenedTable opened(nameAgeFields, records);
    ASSERT_EQ(opened.status, TableStatus::ok);
    const std::string path = opened.dir.file("OUT.TXT");
    writeBytes(path, "old");
    {
        // Each line is 10 + 1 + 3 + 2 = 16 bytes, so 10000 lines need 160000 bytes, past 70000.
        // The limit holds only inside this block, so the second export has room.
        tabletest::FileSizeLimit limit(70000);
        EXPECT_EQ(saveBlockAsText(opened.table, opened.cache, {0, 9999}, path, Placement::replace), 6);
    }
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(filestest::folderNames(opened.dir.path()), (std::vector<std::string>{"OUT.TXT", "SOURCE.DBF"}));
    // With room, the whole export replaces it.
    EXPECT_EQ(saveBlockAsText(opened.table, opened.cache, {0, 9999}, path, Placement::replace), 0);
    const std::string text = readBytes(path);
    EXPECT_EQ(text.size(), 10000u * 16);
    // "N0" padded to 10, one blank, then "  0" gives 11 blanks before the 0.
    EXPECT_EQ(text.substr(0, 16), "N0" + std::string(11, ' ') + "0\r\n");
}

TEST(SaveBlockAsText, BlockBeyondRecord32768) {
    std::vector<std::string> records;
    for (int i = 1; i <= 33000; ++i) {
        char record[16];
        // Every third record is flagged deleted; i % 3 == 0 gives '*'.
        std::snprintf(record, sizeof record, "%cR%-9d%3d", i % 3 == 0 ? '*' : ' ', i, i % 1000);
        records.push_back(record);
    }
    OpenedTable opened(nameAgeFields, records);
    ASSERT_EQ(opened.status, TableStatus::ok);
    const std::string path = opened.dir.file("OUT.TXT");
    // Indexes 32767-32999 are records 32768-33000, of which 78 are deleted.
    ASSERT_EQ(saveBlockAsText(opened.table, opened.cache, {32767, 32999}, path), 0);
    // Records 32768 to 33000 are 233 records. Multiples of 3 run from 32769 to 33000, which is 78,
    // so 155 lines remain.
    std::string text = readBytes(path);
    EXPECT_EQ(countLines(text), 233u - 78u);
    EXPECT_EQ(text.substr(0, 16), "R32768     768\r\n");
    // Record 33000 is deleted, so the last line is record 32999.
    EXPECT_EQ(text.substr(text.size() - 16), "R32999     999\r\n");
}
