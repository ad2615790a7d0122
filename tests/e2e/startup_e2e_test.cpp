// Start-up end to end: the editor in tmux, with a configuration folder and
// tables of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/color_scheme.h"
#include "../support/temp_dir.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

using testfiles::readBytes;
using testfiles::TempDir;
using testfiles::writeBytes;

// Copies the bytes of ColorScheme::toBytes() into a std::string, so that a scheme can be compared
// byte for byte with what readBytes returns for the configuration file.
std::string schemeBytes(const ColorScheme& scheme) {
    const auto bytes = scheme.toBytes();
    return std::string(bytes.begin(), bytes.end());
}

// The message the program shows when it cannot read its configuration; the test with a cut-short
// configuration waits for it on the screen.
const std::string configError = "Error reading the TABULON.CFG configuration file";

// A scratch folder holding a copy of a small table, used as the working
// directory and as XDG_CONFIG_HOME's parent.
class StartupEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture is copied under a lower-case name, so a name typed without an extension,
        // such as "people", has to be matched to people.dbf in the working directory.
        fs::copy_file(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF", dir.file("people.dbf"));
        // The file sits under the config folder that editor() passes as XDG_CONFIG_HOME. At the
        // start of each test it does not exist yet, so a test either writes it first or checks
        // what the program wrote there.
        config = dir.file("config/tabulon/TABULON.CFG");
    }
    TmuxOptions editor(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
        TmuxOptions options;
        options.args = std::move(args);
        options.env = std::move(env);
        // Appended after the caller's variables, so every session uses the scratch config folder
        // whatever else the test sets.
        options.env.emplace_back("XDG_CONFIG_HOME", dir.file("config"));
        options.workingDirectory = dir.path();
        return options;
    }
    // After the program has ended, the terminal shows what it showed before.
    static void expectTerminalGivenBack(const TmuxSession& session) {
        // The first row must still hold the marker that was on the screen before the program
        // started, with no trace of the title and the cursor shown again.
        const std::vector<std::string> screen = session.screen();
        ASSERT_FALSE(screen.empty());
        EXPECT_EQ(screen.front(), "[session start]") << session.screenText();
        EXPECT_EQ(session.screenText().find("T A B U L O N"), std::string::npos) << session.screenText();
        EXPECT_TRUE(session.cursor().visible);
    }

    TempDir dir;
    std::string config;
};

TEST_F(StartupEndToEnd, FirstRunCreatesTheConfigurationAndDrawsTheTitle) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(editor({"people"}));
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();
    const std::vector<std::string> screen = session.screen();
    ASSERT_GE(screen.size(), 25u);
    // Box characters arrive as their Unicode forms.
    EXPECT_EQ(screen[0], "╒" + [] {
        std::string line;
        // 78 double lines between the two corners make the 80-column top of the title box.
        for (int i = 0; i < 78; ++i) line += "═";
        return line;
    }() + "╕");
    EXPECT_EQ(screen[1], "│                      T A B U L O N   V E R S I O N   1.2                     │");
    EXPECT_EQ(screen[3].substr(0, 3), "╘");
    EXPECT_EQ(screen[4], "    Current : 1          people.dbf                              Total : 8");
    EXPECT_EQ(screen[24], "F1-Help  F2-Close  F3-Open  F4-Mark Beg  F5-Mark End  F6-Find Next  F10-Exit");
    // No configuration existed before this run, so the program wrote the colour defaults.
    EXPECT_EQ(readBytes(config), schemeBytes(ColorScheme::colourDefaults()));
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
    expectTerminalGivenBack(session);
}

TEST_F(StartupEndToEnd, TerminalWithoutColoursGetsTheMonochromeSet) {
    SKIP_WITHOUT_TMUX();
    // With NO_COLOR set, the program writes the monochrome defaults to the new configuration
    // instead of the colour set.
    TmuxSession session(editor({"people.dbf"}, {{"NO_COLOR", "1"}}));
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();
    // M-x is another way to quit: the status is 0, as with F10.
    EXPECT_EQ(readBytes(config), schemeBytes(ColorScheme::monochromeDefaults()));
    session.sendKeys({"M-x"});
    EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(StartupEndToEnd, ShortConfigurationStopsWithStatus1) {
    SKIP_WITHOUT_TMUX();
    // 31 bytes of a valid scheme, which is too short to read.
    writeBytes(config, schemeBytes(ColorScheme::colourDefaults()).substr(0, 31));
    TmuxSession session(editor({"people.dbf"}));
    ASSERT_TRUE(session.waitFor(configError)) << session.screenText();
    session.sendKeys({"Enter"});
    EXPECT_EQ(session.waitForExit(), 1);
    expectTerminalGivenBack(session);
    // The file is still 31 bytes long, so the program did not rewrite a configuration it failed to
    // read.
    EXPECT_EQ(readBytes(config).size(), 31u);
}

TEST_F(StartupEndToEnd, TwoTableNamesStopWithStatus1) {
    SKIP_WITHOUT_TMUX();
    // The second argument counts as one too many, even though it starts with a slash.
    TmuxSession session(editor({"people.dbf", "/MONO"}));
    ASSERT_TRUE(session.waitFor("Wrong number of arguments")) << session.screenText();
    session.sendKeys({"x"});
    EXPECT_EQ(session.waitForExit(), 1);
    expectTerminalGivenBack(session);
}

TEST_F(StartupEndToEnd, GetFilePromptAndQuittingFromIt) {
    SKIP_WITHOUT_TMUX();
    {
        TmuxSession session(editor({}));
        ASSERT_TRUE(session.waitFor("Name of file to READ :")) << session.screenText();
        session.sendText("people");
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitFor("people.dbf")) << session.screenText();
        EXPECT_TRUE(session.waitFor("Total : 8")) << session.screenText();
        session.sendKeys({"F10"});
        EXPECT_EQ(session.waitForExit(), 0);
    }
    {
        // A missing table shows an error and then the same prompt; escaping from the prompt and
        // confirming with y ends with status 2, not 0.
        TmuxSession session(editor({"missing"}));
        ASSERT_TRUE(session.waitFor("No such file in the disk")) << session.screenText();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitFor("Name of file to READ :")) << session.screenText();
        session.sendKeys({"Escape"});
        ASSERT_TRUE(session.waitFor("Do you want to quit the program?")) << session.screenText();
        session.sendKeys({"y"});
        EXPECT_EQ(session.waitForExit(), 2);
        expectTerminalGivenBack(session);
    }
}

TEST_F(StartupEndToEnd, TerminationSignalEndsLikeQuit) {
    SKIP_WITHOUT_TMUX();
    // A fresh session for each signal; every one must end with status 0 and give the terminal
    // back, as quitting does.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        TmuxSession session(editor({"people.dbf"}));
        ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();
        const int pid = session.programPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, signal), 0);
        EXPECT_EQ(session.waitForExit(), 0) << signal;
        expectTerminalGivenBack(session);
    }
    // The table was only read: it is byte for byte as it was.
    EXPECT_EQ(readBytes(dir.file("people.dbf")), readBytes(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF"));
}

TEST(StartupWithoutTerminal, SaysSoAndEndsWithStatus5) {
    TempDir dir;
    const std::string err = dir.file("stderr");
    // Standard input comes from /dev/null, so there is no terminal, while TERM is still set;
    // standard error goes to a file so its exact text can be checked.
    const std::string command = std::string("TERM=xterm ") + TABULON_BINARY + " x.dbf </dev/null >/dev/null 2>" + err;
    // std::system returns a wait status, so it is checked for a normal exit before the exit code
    // is read from it.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(readBytes(err), "This program must be used in text mode\n");
}

}  // namespace
