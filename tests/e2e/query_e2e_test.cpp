// The search end to end: the real program in tmux finds a record below the
// window's first page and makes it current.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../table/table_test_support.h"
#include "tmux_session.h"

namespace {

TEST(QueryEndToEnd, CtrlQFFindsARecordBelowTheFirstPage) {
    SKIP_WITHOUT_TMUX();
    tabletest::TempDir dir;
    std::vector<std::string> records;
    for (int i = 1; i <= 60; ++i) {
        char record[32];
        std::snprintf(record, sizeof record, " CITY%-6d%5d", i, i * 10);
        records.emplace_back(record);
    }
    tabletest::writeBytes(dir.file("cities.dbf"),
                          tabletest::tableBytes({{"CITY", 'C', 10}, {"SIZE", 'N', 5}}, records));
    TmuxOptions options;
    options.args = {"cities"};
    options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
    options.workingDirectory = dir.path();
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("Total : 60")) << session.screenText();

    session.sendKeys({"C-q", "f"});
    ASSERT_TRUE(session.waitFor("Enter string to SEARCH :")) << session.screenText();
    session.sendText("city42");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("=ALL=")) << session.screenText();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Current : 42")) << session.screenText();
    EXPECT_TRUE(session.waitForGone("^QF")) << session.screenText();
    EXPECT_NE(session.screenText().find("CITY42"), std::string::npos) << session.screenText();

    // Search next: the next record holding the text, none after it.
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitFor("No such key in the file")) << session.screenText();
    session.sendKeys({"Space"});
    ASSERT_TRUE(session.waitForGone("No such key in the file")) << session.screenText();
    EXPECT_NE(session.screenText().find("Current : 42"), std::string::npos) << session.screenText();

    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
