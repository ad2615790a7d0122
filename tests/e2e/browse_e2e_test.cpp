// The browse editor end to end: the real program in tmux, with tables and a
// configuration folder of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../table/table_test_support.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

using tabletest::FieldSpec;

// The screen row that begins with text, -1 when none does.
int rowStartingWith(const TmuxSession& session, const std::string& text) {
    const std::vector<std::string> screen = session.screen();
    for (std::size_t row = 0; row < screen.size(); ++row) {
        if (screen[row].rfind(text, 0) == 0) return static_cast<int>(row);
    }
    return -1;
}

std::vector<std::string> cityRecords(int n) {
    std::vector<std::string> records;
    for (int i = 1; i <= n; ++i) {
        char record[32];
        std::snprintf(record, sizeof record, " CITY%-6d%5d", i, i * 10);
        records.emplace_back(record);
    }
    return records;
}

class BrowseEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF", dir.file("people.dbf"));
        tabletest::writeBytes(dir.file("cities.dbf"),
                              tabletest::tableBytes({{"CITY", 'C', 10}, {"SIZE", 'N', 5}}, cityRecords(60)));
        original = tabletest::readBytes(dir.file("cities.dbf"));
    }
    TmuxOptions editor(std::vector<std::string> args) {
        TmuxOptions options;
        options.args = std::move(args);
        options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
        options.workingDirectory = dir.path();
        return options;
    }

    tabletest::TempDir dir;
    std::string original;
};

TEST_F(BrowseEndToEnd, PagesOpensSwitchesAndClosesWindowsThenQuits) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(editor({"cities"}));
    ASSERT_TRUE(session.waitFor("Total : 60")) << session.screenText();
    ASSERT_TRUE(session.waitFor("CITY1 ")) << session.screenText();
    EXPECT_EQ(session.screen()[4].substr(0, 18), "    Current : 1   ");

    // A page down: the window's 16 rows move on by 15 records.
    session.sendKeys({"NPage"});
    ASSERT_TRUE(session.waitFor("Current : 16")) << session.screenText();
    EXPECT_EQ(session.screen()[6].rfind("║CITY16  ", 0), 0u) << session.screenText();

    // A second table: the first window shrinks to rows 5-13, the new one
    // stands over rows 14-22 and becomes current.
    session.sendKeys({"F3"});
    ASSERT_TRUE(session.waitFor("Name of file to READ :")) << session.screenText();
    session.sendText("people");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();
    ASSERT_TRUE(session.waitFor("people.dbf")) << session.screenText();
    {
        const std::vector<std::string> screen = session.screen();
        EXPECT_EQ(screen[13].substr(0, 3), "╚") << session.screenText();
        EXPECT_EQ(screen[14].substr(0, 3), "╔") << session.screenText();
        EXPECT_EQ(screen[22].substr(0, 3), "╚") << session.screenText();
        EXPECT_NE(screen[5].find("CITY"), std::string::npos) << session.screenText();
    }

    // Back to the first, on to the second again.
    session.sendKeys({"F7"});
    ASSERT_TRUE(session.waitFor("Total : 60")) << session.screenText();
    EXPECT_TRUE(session.waitFor("Current : 16")) << session.screenText();
    session.sendKeys({"F8"});
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();

    // Closing the second gives the first its rows 5-22 back.
    session.sendKeys({"F2"});
    ASSERT_TRUE(session.waitFor("Total : 60")) << session.screenText();
    ASSERT_TRUE(session.waitForGone("people.dbf")) << session.screenText();
    EXPECT_EQ(rowStartingWith(session, "╚"), 22) << session.screenText();

    // Escape opens the menu bar; a hot key chooses "help" in "File".
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitFor("File   Window   Edit   Goto   Block   Search   Options   Math"))
        << session.screenText();
    ASSERT_TRUE(session.waitFor("Open File")) << session.screenText();
    session.sendKeys({"h"});
    ASSERT_TRUE(session.waitFor("Tabulon Help Screen")) << session.screenText();
    ASSERT_TRUE(session.waitFor("Press <PgDn> for next page")) << session.screenText();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForGone("Tabulon Help Screen")) << session.screenText();
    EXPECT_EQ(session.screenText().find("Open File"), std::string::npos) << session.screenText();

    // F1 opens the same help directly.
    session.sendKeys({"F1"});
    ASSERT_TRUE(session.waitFor("Tabulon Help Screen")) << session.screenText();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitForGone("Tabulon Help Screen")) << session.screenText();

    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
    // Only read: byte for byte as it was.
    EXPECT_EQ(tabletest::readBytes(dir.file("cities.dbf")), original);
    EXPECT_EQ(tabletest::readBytes(dir.file("people.dbf")),
              tabletest::readBytes(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF"));
}

TEST_F(BrowseEndToEnd, PrefixIndicatorsOnTheStatusRow) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(editor({"cities"}));
    ASSERT_TRUE(session.waitFor("Total : 60")) << session.screenText();
    session.sendKeys({"C-k"});
    ASSERT_TRUE(session.waitFor("^K  Current")) << session.screenText();
    session.sendKeys({"x"});
    ASSERT_TRUE(session.waitForGone("^K")) << session.screenText();
    session.sendKeys({"C-q"});
    ASSERT_TRUE(session.waitFor("^Q  Current")) << session.screenText();
    session.sendKeys({"x"});
    ASSERT_TRUE(session.waitForGone("^Q")) << session.screenText();
    // Keys without a command leave the screen as it is.
    const std::string before = session.screenText();
    session.sendKeys({"M-w", "z"});
    session.sendKeys({"Down"});
    ASSERT_TRUE(session.waitFor("Current : 2")) << session.screenText();
    session.sendKeys({"Up"});
    ASSERT_TRUE(session.waitFor("Current : 1 ")) << session.screenText();
    EXPECT_EQ(session.screenText(), before);
    session.sendKeys({"M-x"});
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(tabletest::readBytes(dir.file("cities.dbf")), original);
}

}  // namespace
