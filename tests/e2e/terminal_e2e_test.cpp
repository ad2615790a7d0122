// What only a real terminal shows: the shell screen of Alt-O, and the
// monochrome renditions of the colour roles. The editor in tmux on a copy of a
// small table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../support/temp_dir.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

class TerminalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF", dir.file("people.dbf"));
    }
    TmuxOptions editor(std::vector<std::pair<std::string, std::string>> env) {
        TmuxOptions options;
        options.args = {"people.dbf"};
        options.env = std::move(env);
        options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
        options.workingDirectory = dir.path();
        return options;
    }

    testfiles::TempDir dir;
};

TEST_F(TerminalEndToEnd, ShellScreenIsShownAndTheEditorComesBack) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(editor({{"COMSPEC", ""}, {"SHELL", "/bin/sh"}, {"PS1", "child$ "}}));
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();
    const std::vector<std::string> editorScreen = session.screen();

    session.sendKeys({"M-o"});
    ASSERT_TRUE(session.waitFor("child$")) << session.screenText();
    // The cleared screen with the message on row 0; the shell starts below it.
    std::vector<std::string> screen = session.screen();
    ASSERT_GE(screen.size(), 25u);
    EXPECT_EQ(screen[0], "Enter <exit> to return to Tabulon") << session.screenText();
    EXPECT_EQ(screen[1], "child$") << session.screenText();
    for (std::size_t row = 2; row < screen.size(); ++row) EXPECT_EQ(screen[row], "") << row;

    session.sendText("echo from the child");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForCount("child$", 2)) << session.screenText();
    screen = session.screen();
    EXPECT_EQ(screen[0], "Enter <exit> to return to Tabulon");
    EXPECT_EQ(screen[2], "from the child");

    session.sendText("exit");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForGone("child$")) << session.screenText();
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();
    // Every row of the editor is drawn again.
    EXPECT_EQ(session.screen(), editorScreen) << session.screenText();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
