// Sorting end to end: the editor in tmux sorts a table by a field into a new
// table, which another DBF reader reads in that order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/temp_dir.h"
#include "../table/table_test_support.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

using testfiles::runCommand;
using testfiles::TempDir;

TEST(FilesEndToEnd, AltSSortsByCityIntoANewTable) {
    SKIP_WITHOUT_TMUX();
    std::string output;
    if (!runCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", output)) {
        GTEST_SKIP() << "python3-dbfread is not installed";
    }
    TempDir dir;
    fs::copy_file(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF", dir.file("people.dbf"));
    TmuxOptions options;
    options.args = {"people.dbf"};
    options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
    options.workingDirectory = dir.path();
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();

    // The whole table as the block, then Alt-S: CITY (the second field) as
    // the key, and the new table's name.
    session.sendKeys({"C-k", "a", "M-s"});
    ASSERT_TRUE(session.waitFor(" Fields ")) << session.screenText();
    session.sendKeys({"Down", "Enter", "F10"});
    ASSERT_TRUE(session.waitForGone(" Fields ")) << session.screenText();
    ASSERT_TRUE(session.waitFor(" Save the sorted database as ")) << session.screenText();
    session.sendText("bycity");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForGone(" Save the sorted database as ")) << session.screenText();
    ASSERT_TRUE(session.waitForGone("Sorting... Please Wait.")) << session.screenText();
    session.sendKeys({"F10"});
    ASSERT_EQ(session.waitForExit(), 0);

    ASSERT_TRUE(fs::exists(dir.file("BYCITY.DBF")));
    const std::string script = "import sys, dbfread\n"
                               "for r in dbfread.DBF(sys.argv[1]): print(r['CITY'], r['NAME'])\n";
    ASSERT_TRUE(runCommand("/usr/bin/python3 -c \"" + script + "\" " + dir.file("BYCITY.DBF"), output)) << output;
    // Equal cities keep the table's order; Miller, deleted, is not read.
    EXPECT_EQ(output,
              "Austin Brown\nAustin Moore\nBoston Smith\nBoston Wilson\nDenver jones\nDenver Garcia\n"
              "Seattle Davis\n");
}

// A sort of a million records takes long enough to be watched: its progress
// text is on the terminal while it runs, and what it wrote stays on the hint
// row until the next key.
TEST(FilesEndToEnd, LongSortShowsItsProgressAndWhatItWrote) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    constexpr int count = 1000000;
    std::vector<std::string> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        char record[16];
        std::snprintf(record, sizeof record, " %08lld", (static_cast<long long>(i) * 7919) % count);
        records.emplace_back(record);
    }
    tabletest::writeBytes(dir.file("big.dbf"), tabletest::tableBytes({{"KEY", 'C', 8}}, records));
    records.clear();
    TmuxOptions options;
    options.args = {"big.dbf"};
    options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
    options.workingDirectory = dir.path();
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("Total : 1000000")) << session.screenText();

    session.sendKeys({"C-k", "a", "M-s"});
    ASSERT_TRUE(session.waitFor(" Fields ")) << session.screenText();
    session.sendKeys({"Enter", "F10"});
    ASSERT_TRUE(session.waitFor(" Save the sorted database as ")) << session.screenText();
    session.sendText("sorted");
    session.sendKeys({"Enter"});
    EXPECT_TRUE(session.waitFor("Sorting... Please Wait.")) << session.screenText();
    ASSERT_TRUE(session.waitFor("1000000 records written to SORTED.DBF", std::chrono::seconds(60)))
        << session.screenText();
    EXPECT_EQ(session.screenText().find("Sorting... Please Wait."), std::string::npos) << session.screenText();
    session.sendKeys({"Down"});
    ASSERT_TRUE(session.waitForGone("records written to")) << session.screenText();
    session.sendKeys({"F10"});
    ASSERT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(fs::file_size(dir.file("SORTED.DBF")), fs::file_size(dir.file("big.dbf")));
}

}  // namespace
