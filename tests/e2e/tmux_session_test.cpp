/*
 * Checks TmuxSession against /bin/sh scripts. One test checks that the program starts, that typed
 * text and keys reach it, and that its exit status and the start marker come back. Another checks
 * that the environment, working directory, terminal size and UTF-8 output reach the program. A
 * third checks that the waits succeed or time out as expected and that a signal sent to programPid
 * shows up as exit status 128 plus the signal.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "tmux_session.h"

using namespace std::chrono_literals;

namespace {

// Makes /bin/sh the program and passes the script as one -c argument.
TmuxOptions shell(const std::string& script) {
    TmuxOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", script};
    return options;
}

}  // namespace

TEST(TmuxSession, RunsProgramAndReportsExitStatus) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(shell("printf 'ready\\n'; read answer; printf 'got %s\\n' \"$answer\"; exit 7"));
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor("ready"));
    // The script is blocked in read, so a 100 ms wait gets no status.
    EXPECT_FALSE(session.waitForExit(100ms).has_value());  // still reading
    // Blanks and single quotes pass through sendText unchanged, as the echo checked below shows.
    session.sendText("a b 'c'");
    session.sendKeys({"Enter"});
    EXPECT_TRUE(session.waitFor("got a b 'c'"));
    EXPECT_EQ(session.waitForExit(), 7);
    EXPECT_EQ(session.screen().front(), "[session start]");
}

TEST(TmuxSession, TerminalEnvironmentAndDirectory) {
    SKIP_WITHOUT_TMUX();
    // The octal escapes print two box-drawing characters in UTF-8, and sleep keeps the screen in
    // place while it is read.
    TmuxOptions options = shell("printf '%s|%s|%s|%s|' \"$PWD\" \"$FOO\" \"$TERM\" \"$LANG\"; stty size; printf '\\342\\225\\224\\342\\225\\220\\n'; sleep 60");
    options.env = {{"FOO", "two words"}};
    options.workingDirectory = "/tmp";
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("╔═"));
    EXPECT_NE(session.screenText().find("/tmp|two words|xterm-256color|C.UTF-8|25 80"), std::string::npos) << session.screenText();
    // A session without options has 25 rows.
    EXPECT_EQ(session.screen().size(), 25u);
}

TEST(TmuxSession, WaitsEndAndSignalsReachTheProgram) {
    SKIP_WITHOUT_TMUX();
    // exec turns the sh into sleep, so the signal below ends the program itself and the pane's
    // shell records 128 + SIGTERM.
    TmuxSession session(shell("printf 'waiting tick tick\\n'; exec sleep 60"));
    ASSERT_TRUE(session.waitFor("waiting"));
    EXPECT_FALSE(session.waitFor("never shown", 100ms));
    EXPECT_TRUE(session.waitForCount("tick", 2, 100ms));
    // Only two "tick"s are on the screen, so asking for three times out.
    EXPECT_FALSE(session.waitForCount("tick", 3, 100ms));
    EXPECT_TRUE(session.waitForGone("never shown", 100ms));
    const int pid = session.programPid();
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
}
