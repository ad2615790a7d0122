// The terminal console end to end: the probe program in tmux.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>

#include "screen/key_codes.h"
#include "tmux_session.h"

using namespace std::chrono_literals;

namespace {

// Every test starts from these options and changes only what it needs on the copy it gets. The
// probe binary is run instead of the editor, and any environment given replaces the list whole
// rather than adding to it.
TmuxOptions probe(std::vector<std::pair<std::string, std::string>> env = {}) {
    TmuxOptions options;
    options.program = CONSOLE_PROBE_BINARY;
    options.env = std::move(env);
    return options;
}

// The probe's line for the count-th key read.
std::string shown(int count, unsigned code) {
    // The format matches the probe's own key line, so a test can wait for that exact text. For
    // example, shown(3, 0x3C00) gives "last key #3: 3C00", and %04X pads 0x11B to "011B".
    char text[32];
    std::snprintf(text, sizeof text, "last key #%d: %04X", count, code);
    return text;
}

}  // namespace

// The glyphs are searched for anywhere in the screen text, so the layout can move without breaking
// this test. After F10, the top row must read "[session start]" again, as it did before the probe
// took the screen.
TEST(ConsoleEndToEnd, DrawsCodePage437AsUnicodeAndGivesTheScreenBack) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(probe());
    ASSERT_TRUE(session.waitFor("Tabulon console probe")) << session.screenText();
    const std::string screen = session.screenText();
    for (const char* text : {"╔══════", "══════╗", "║ Glyphs: ░▒▓█ ↑↓→← √ ⌂ ☺☻ ╔═╗ ┌─┐ é£ß", "╚══════", "┌────", "│  Item 1 ",
                             "╒══Keys══", "╘════", "video mode 3"}) {
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    }
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
    // The alternate screen is left: what was there before is back.
    const std::string after = session.screenText();
    EXPECT_EQ(session.screen().front(), "[session start]") << after;
    EXPECT_EQ(after.find("console probe"), std::string::npos) << after;
}

TEST(ConsoleEndToEnd, KeysArriveWithTheirCodes) {
    SKIP_WITHOUT_TMUX();
    // A case either names tmux keys or, when bytes is non-null, gives raw input that has no tmux
    // key name. Each code is the value the probe is expected to print for that input.
    struct Case { std::vector<std::string> keys; const char* bytes; unsigned code; } cases[] = {
        {{"Escape"}, nullptr, 0x011B},  {{"F1"}, nullptr, 0x3B00},     {{"F2"}, nullptr, 0x3C00},
        {{"F3"}, nullptr, 0x3D00},      {{"F4"}, nullptr, 0x3E00},     {{"F5"}, nullptr, 0x3F00},
        {{"F6"}, nullptr, 0x4000},      {{"F7"}, nullptr, 0x4100},     {{"F8"}, nullptr, 0x4200},
        {{"F9"}, nullptr, 0x4300},      {{"Up"}, nullptr, 0x4800},     {{"Down"}, nullptr, 0x5000},
        {{"Left"}, nullptr, 0x4B00},    {{"Right"}, nullptr, 0x4D00},  {{"PPage"}, nullptr, 0x4900},
        {{"NPage"}, nullptr, 0x5100},   {{"C-PPage"}, nullptr, 0x8400}, {{"C-NPage"}, nullptr, 0x7600},
        {{"C-Left"}, nullptr, 0x7300},  {{"C-Right"}, nullptr, 0x7400}, {{"Home"}, nullptr, 0x4700},
        {{"End"}, nullptr, 0x4F00},     {{"IC"}, nullptr, 0x5200},     {{"DC"}, nullptr, 0x5300},
        {{"C-s"}, nullptr, 0x1F13},     {{"C-q"}, nullptr, 0x1011},
        {{"C-c"}, nullptr, 0x2E03},     {{"M-x"}, nullptr, 0x2D00},    {{"M-g"}, nullptr, 0x2200},
        {{"Enter"}, nullptr, 0x1C0D},   {{"C-j"}, nullptr, 0x240A},    {{"BSpace"}, nullptr, 0x0E08},
        {{"Tab"}, nullptr, 0x0F09},     {{"a"}, nullptr, 0x1E61},      {{"Y"}, nullptr, 0x1559},
        {{}, "\x08", 0x0E08},                 // Backspace sent as ^H
        {{}, "\x1b[27;5;109~", 0x320D},       // Ctrl-M under modifyOtherKeys
        {{}, "\xc3\xa9", unicodeKey(U'é')},   // é typed on the keyboard
    };
    // F2 is one of the cases, and F2 runs PROBE_PROGRAM (see RunsAProgramInNormalMode). /bin/true
    // ends at once, so the probe soon goes back to reading keys and the count keeps step.
    TmuxSession session(probe({{"PROBE_PROGRAM", "/bin/true"}}));
    ASSERT_TRUE(session.waitFor("last key #0"));
    // count tracks the probe's own counter. The wait then needs both the number and the code, so
    // an earlier line that shows the same code can never satisfy it.
    int count = 0;
    for (const Case& c : cases) {
        if (c.bytes) {
            session.sendBytes(c.bytes);
        } else {
            session.sendKeys(c.keys);
        }
        ++count;
        const std::string expected = shown(count, c.code);
        // On failure, the message names the input that was sent, the line that was wanted and the
        // whole screen.
        ASSERT_TRUE(session.waitFor(expected, 5s)) << (c.bytes ? c.bytes : c.keys[0]) << ": wanted " << expected << "\n" << session.screenText();
    }
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

// SIGTERM, SIGHUP and SIGINT end the program through its own handler (status
// 4 in the probe), with the terminal given back.
TEST(ConsoleEndToEnd, SessionSignalsEndTheProgramCleanly) {
    SKIP_WITHOUT_TMUX();
    // Each signal needs a new session, because the signal ends the program.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        TmuxSession session(probe());
        ASSERT_TRUE(session.waitFor("last key #0"));
        const int pid = session.programPid();
        ASSERT_GT(pid, 0);
        // The signal goes straight to the probe's pid, not through the terminal. The program can
        // only end through its handler, and the screen check then shows the alternate screen was
        // left.
        kill(pid, signal);
        EXPECT_EQ(session.waitForExit(), 4) << signal;
        EXPECT_EQ(session.screenText().find("console probe"), std::string::npos) << signal << "\n" << session.screenText();
    }
}

// The size is checked in both directions. 70x20 is refused, 80x25 is accepted, and 79x30 is
// refused again even though it has rows to spare, so width and height are each checked. 100x30
// brings back the full drawing and removes the request.
TEST(ConsoleEndToEnd, SmallTerminalWaitsForRoom) {
    SKIP_WITHOUT_TMUX();
    TmuxOptions options = probe();
    options.columns = 70;
    options.rows = 20;
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("Please make the terminal at least 80x24 (now 70x20)")) << session.screenText();
    session.resize(80, 25);
    ASSERT_TRUE(session.waitFor("Tabulon console probe")) << session.screenText();
    EXPECT_TRUE(session.waitFor("last key #0"));
    session.resize(79, 30);
    EXPECT_TRUE(session.waitFor("(now 79x30)")) << session.screenText();
    session.resize(100, 30);
    EXPECT_TRUE(session.waitFor("╒══Keys══")) << session.screenText();
    EXPECT_EQ(session.screenText().find("Please make"), std::string::npos);
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

TEST(ConsoleEndToEnd, RunsAProgramInNormalMode) {
    SKIP_WITHOUT_TMUX();
    // PS1 gives the shell a prompt that can be found, and waitForCount counts its copies on the
    // screen.
    TmuxSession session(probe({{"PROBE_PROGRAM", "/bin/sh"}, {"PS1", "child$ "}}));
    ASSERT_TRUE(session.waitFor("last key #0"));
    session.sendKeys({"F2"});
    ASSERT_TRUE(session.waitFor("child$")) << session.screenText();
    // The shell runs below the message line, with echo and line editing.
    EXPECT_EQ(session.screen().front(), "Type EXIT to return to the probe");
    session.sendKeys({"C-c"});  // the child's interrupt, not the probe's
    // A second prompt shows that the shell took the interrupt and is still running, while the
    // probe stayed waiting for it.
    ASSERT_TRUE(session.waitForCount("child$", 2)) << session.screenText();
    session.sendText("echo child ran; exit 3");
    session.sendKeys({"Enter"});
    // The shell's exit code comes back to the probe as the program's status.
    ASSERT_TRUE(session.waitFor("program status 3")) << session.screenText();
    EXPECT_TRUE(session.waitFor("Tabulon console probe"));
    // Raw mode is back: Ctrl-S is a key again.
    session.sendKeys({"C-s"});
    // The count is 2 because only F2 was counted before: keys typed into the shell are never read
    // by the probe.
    EXPECT_TRUE(session.waitFor(shown(2, 0x1F13))) << session.screenText();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

TEST(ConsoleEndToEnd, ProgramThatCannotStart) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(probe({{"PROBE_PROGRAM", "/nonexistent/program"}}));
    ASSERT_TRUE(session.waitFor("last key #0"));
    session.sendKeys({"F2"});
    // A program that cannot start is reported as status -1, and the probe stays in control and can
    // still quit on F10.
    EXPECT_TRUE(session.waitFor("program status -1")) << session.screenText();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}

// PC colours in PC order (1 blue, 4 red: curses has them the other way
// round), bright foregrounds as colours 8-15 or as bold, and monochrome
// renditions: 0x01 underlined, 0x70 reverse. The probe's colour row shows the
// digits 0-F in foregrounds 0-15.
TEST(ConsoleEndToEnd, VideoModeAndColours) {
    // Each case pairs a TERM value, and in one case NO_COLOR, with the video mode the probe should
    // report and the escape sequences expected around certain screen text. With plain xterm,
    // bright foregrounds appear as bold plus the base colour. Without colour, the sequences are
    // underline and reverse.
    SKIP_WITHOUT_TMUX();
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;
        std::string term;
        const char* mode;
        std::vector<std::string> renditions;
    } cases[] = {
        {{}, "xterm-256color", "video mode 3", {"\x1b[34m1", "\x1b[31m4", "\x1b[33m6", "\x1b[94m9", "\x1b[97m\x1b[44m Tabulon"}},
        {{}, "xterm", "video mode 3", {"\x1b[34m1", "\x1b[31m4", "\x1b[1m\x1b[30m8", "\x1b[1m\x1b[37m\x1b[44m Tabulon"}},
        {{{"NO_COLOR", "1"}}, "xterm-256color", "video mode 7", {"\x1b[4m1", "\x1b[7mreverse"}},
        {{}, "vt220", "video mode 7", {"\x1b[4m1", "\x1b[7mreverse"}},
    };
    for (const Case& c : cases) {
        TmuxOptions options = probe(c.env);
        options.term = c.term;
        TmuxSession session(options);
        EXPECT_TRUE(session.waitFor(c.mode)) << c.term << "\n" << session.screenText();
        const std::string screen = session.screenWithAttributes();
        for (const std::string& rendition : c.renditions) {
            // substr(1) drops the leading escape byte, so the failure message prints in a readable
            // form.
            EXPECT_NE(screen.find(rendition), std::string::npos) << c.term << ": " << rendition.substr(1);
        }
        session.sendKeys({"F10"});
        EXPECT_EQ(session.waitForExit(), 0) << c.term;
    }
}

TEST(ConsoleEndToEnd, NoTextTerminal) {
    SKIP_WITHOUT_TMUX();
    TmuxOptions options = probe();
    options.term = "dumb";
    TmuxSession session(options);
    // With TERM=dumb the program ends with status 5 before taking the screen, so its message stays
    // visible afterwards.
    EXPECT_EQ(session.waitForExit(), 5);
    EXPECT_TRUE(session.waitFor("This program must be used in text mode"));
}

TEST(ConsoleEndToEnd, CursorPositionShapeAndHiding) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(probe());
    ASSERT_TRUE(session.waitFor("last key #0"));
    // The cursor is expected at row 22, column 40 of the probe's layout once it is waiting for
    // keys.
    TmuxSession::Cursor cursor = session.cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, 22);
    EXPECT_EQ(cursor.column, 40);
    session.sendKeys({"F5"});  // block
    ASSERT_TRUE(session.waitFor(shown(1, 0x3F00)));
    EXPECT_TRUE(session.cursor().visible);
    // The second F5 in a row hides the cursor. The first one only changes its shape, as the key
    // counts 1 and 2 show.
    session.sendKeys({"F5"});  // parked off the screen
    ASSERT_TRUE(session.waitFor(shown(2, 0x3F00)));
    EXPECT_FALSE(session.cursor().visible);
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
    // After a normal exit the terminal's cursor is visible again, even though the probe left it
    // shown as a block.
    EXPECT_TRUE(session.cursor().visible);  // given back
}

TEST(ConsoleEndToEnd, CrashStillGivesTheTerminalBack) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(probe());
    ASSERT_TRUE(session.waitFor("last key #0"));
    session.sendKeys({"F5", "F5"});  // cursor hidden
    ASSERT_TRUE(session.waitFor(shown(2, 0x3F00)));
    // Alt-C makes the probe abort, so its status is 128 plus SIGABRT. The checks after it show
    // that the screen and the hidden cursor are still given back.
    session.sendKeys({"M-c"});
    EXPECT_EQ(session.waitForExit(), 128 + SIGABRT);
    EXPECT_EQ(session.screen().front(), "[session start]") << session.screenText();
    EXPECT_EQ(session.screenText().find("console probe"), std::string::npos) << session.screenText();
    EXPECT_TRUE(session.cursor().visible);
}

// peekKey looks without taking: the key it saw is the next one read.
TEST(ConsoleEndToEnd, PeekLeavesTheKeyWaiting) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session(probe());
    ASSERT_TRUE(session.waitFor("last key #0"));
    session.sendKeys({"F6"});
    ASSERT_TRUE(session.waitFor(shown(1, 0x4000)));
    // The probe's answer to C-PPage prints the code it peeked and the code it read next. Both must
    // be 8400, and the key counter reaches 2, so the peeked key was counted only once.
    session.sendKeys({"C-PPage"});
    EXPECT_TRUE(session.waitFor("peeked 8400 again 8400")) << session.screenText();
    EXPECT_TRUE(session.waitFor(shown(2, 0x8400))) << session.screenText();
    session.sendKeys({"F10"});
    EXPECT_EQ(session.waitForExit(), 0);
}
