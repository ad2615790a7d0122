// The sample table that `make run` opens: committed, and made again byte for
// byte by its script.
#include <gtest/gtest.h>
#include <string>

#include "table/record_cache.h"
#include "table/table_file.h"
#include "table_test_support.h"

namespace {
// TABULON_SOURCE_DIR is defined at build time, so the committed file is found wherever the tests
// run.
std::string samplePath() { return std::string(TABULON_SOURCE_DIR) + "/samples/SAMPLE.DBF"; }
}  // namespace

// Works on a copy in a scratch directory, so the committed file is only read.
TEST(SampleTable, HoldsEveryFieldTypeAndSomeDeletedRecords) {
    tabletest::TempDir dir;
    std::string copy = dir.file("SAMPLE.DBF");
    tabletest::writeBytes(copy, tabletest::readBytes(samplePath()));
    TableFile table;
    table.fileName = copy;
    ASSERT_EQ(openTable(table), TableStatus::ok);
    EXPECT_EQ(table.header.recordCount, 200u);
    std::string types;
    bool numberWithDecimals = false, numberWithout = false;
    for (const FieldDescriptor& field : table.fields) {
        types += field.type;
        if (field.type == 'N') {
            (field.decimals > 0 ? numberWithDecimals : numberWithout) = true;
        }
    }
    // Checks that types C, D and L appear, and N both with and without decimals.
    EXPECT_NE(types.find('C'), std::string::npos);
    EXPECT_NE(types.find('D'), std::string::npos);
    EXPECT_NE(types.find('L'), std::string::npos);
    EXPECT_TRUE(numberWithDecimals);
    EXPECT_TRUE(numberWithout);
    RecordCache cache;
    int deleted = 0;
    // Every record starts with its flag byte, ' ' when live and '*' when deleted; the sample must
    // hold between 1 and 9 deleted ones.
    for (std::uint32_t n = 1; n <= table.header.recordCount; ++n) {
        ASSERT_EQ(fetchRecord(table, cache, n), TableStatus::ok);
        ASSERT_TRUE(table.record[0] == ' ' || table.record[0] == '*') << n;
        deleted += table.record[0] == '*';
    }
    EXPECT_GT(deleted, 0);
    EXPECT_LT(deleted, 10);
    std::string bytes = tabletest::readBytes(copy);
    // The file ends in one 0x1A byte after the records, so its size is the header plus 200 records
    // plus 1.
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(bytes.size(), table.header.headerLength + 200u * table.header.recordLength + 1);
}

TEST(SampleTable, ScriptMakesTheCommittedFile) {
    std::string output;
    // Probing python3 with a no-op first lets the test skip, not fail, where the interpreter is
    // missing.
    if (!tabletest::runCommand("/usr/bin/python3 -c 'pass' 2>/dev/null", output)) {
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    }
    tabletest::TempDir dir;
    std::string made = dir.file("SAMPLE.DBF");
    ASSERT_TRUE(tabletest::runCommand("/usr/bin/python3 " +
                                          tabletest::shellQuote(std::string(TABULON_SOURCE_DIR) +
                                                                "/scripts/make-sample.py") +
                                          " " + tabletest::shellQuote(made),
                                      output))
        << output;
    // Byte-for-byte equality means the script must rebuild the committed file exactly.
    EXPECT_EQ(tabletest::readBytes(made), tabletest::readBytes(samplePath()));
}
