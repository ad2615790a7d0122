/*
 * Tests shellProgram, which picks the interpreter from COMSPEC and then from SHELL, and runShell,
 * driven through a RecordingConsole that records each program run and the screen it started on.
 * The tests check the cleared screen with its one-line message, that the caller's screen and the
 * screen stack are put back afterwards, the centred error shown when no interpreter can start, and
 * that a full screen stack runs nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/color_scheme.h"
#include "app/shell.h"
#include "app_test_support.h"
#include "screen/screen.h"
#include "ui/ui.h"

using apptest::RecordingConsole;

namespace {

// The message box centres this 32-character text on row 17, so it starts at column 40 - 32 / 2 =
// 24.
const std::string cannotRun = "Cannot run the COMMAND.COM shell";

// An empty COMSPEC counts as unset and the choice falls through to SHELL. With both empty, or both
// absent, there is no program.
TEST(ShellProgram, ComspecThenShell) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::optional<std::string> program;
    } cases[] = {
        {{{"COMSPEC", "/bin/dash"}, {"SHELL", "/bin/bash"}}, "/bin/dash"},
        {{{"SHELL", "/bin/bash"}}, "/bin/bash"},
        {{{"COMSPEC", ""}, {"SHELL", "/bin/bash"}}, "/bin/bash"},
        {{{"COMSPEC", ""}, {"SHELL", ""}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shellProgram(apptest::environmentOf(c.variables)), c.program) << c.program.value_or("(none)");
    }
}

class ShellTest : public ::testing::Test {};

TEST_F(ShellTest, RunsTheInterpreterOnAClearedScreenAndPutsTheScreenBack) {
    RecordingConsole console;
    Ui ui(console);
    // Something is put on the browse screen so the test can check it comes back cell for cell
    // after the run.
    putString(ui, "the browse screen", 0x1F, 10, 5);
    setCursorPosition(ui, 25, 80);
    const TextScreen before = ui.video();
    runShell(ui, apptest::environmentOf({{"SHELL", "/bin/sh"}}));
    ASSERT_EQ(console.programsRun, std::vector<std::string>{"/bin/sh"});
    const apptest::Snapshot& s = console.programScreens.at(0);
    // The 33-character message is padded with 47 blanks to fill the 80 columns of row 0. Its first
    // cell is in 0x1F, while column 40 is in 0x07.
    EXPECT_EQ(s.row(0), "Enter <exit> to return to Tabulon" + std::string(47, ' '));
    EXPECT_EQ(s.attribute(0, 0), 0x1F);
    EXPECT_EQ(s.attribute(0, 40), 0x07);
    for (int row = 1; row < 25; ++row) EXPECT_EQ(s.row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(s.screen.cursorRow, 1);  // the interpreter starts below the message
    EXPECT_EQ(s.screen.cursorColumn, 0);
    // After the program the video cells match the screen from before the run. The depth of 0 shows
    // that whatever runShell pushed has been popped.
    EXPECT_EQ(ui.video().cells, before.cells);
    EXPECT_EQ(screenStackDepth(ui), 0);
    EXPECT_TRUE(console.tones.empty());
}

// Case one has no variables, so no program is tried. Case two has a program whose start returns
// -1, so one run is recorded. In both cases the single key "<F10>" dismisses the one message box,
// which is the only snapshot the console records.
TEST_F(ShellTest, NoInterpreterOrOneThatCannotStartShowsErrorCode11) {
    struct Case {
        std::map<std::string, std::string> variables;
        int programResult;
        std::size_t runs;
    } cases[] = {
        {{}, 0, 0},
        {{{"COMSPEC", "/no/such/program"}}, -1, 1},
    };
    for (const auto& c : cases) {
        RecordingConsole console("<F10>");
        Ui ui(console);
        console.programResult = c.programResult;
        putString(ui, "the browse screen", 0x1F, 10, 5);
        const TextScreen before = ui.video();
        runShell(ui, apptest::environmentOf(c.variables));
        EXPECT_EQ(console.programsRun.size(), c.runs);
        ASSERT_EQ(console.seen.size(), 1u);
        const int column = 40 - static_cast<int>(cannotRun.size()) / 2;
        EXPECT_EQ(console.seen[0].text(17, column, static_cast<int>(cannotRun.size())), cannotRun);
        EXPECT_EQ(console.seen[0].attribute(17, column), 0x4A);
        EXPECT_EQ(ui.video().cells, before.cells);  // back to the browse screen unchanged
        EXPECT_EQ(screenStackDepth(ui), 0);
    }
}

// Only a start failure (-1) is reported. An exit status of 1 from the interpreter shows no
// message.
TEST_F(ShellTest, AnInterpreterThatFailsIsNotAnError) {
    // The user's last command failing is the user's business.
    RecordingConsole console;
    Ui ui(console);
    console.programResult = 1;
    runShell(ui, apptest::environmentOf({{"COMSPEC", "/bin/sh"}}));
    EXPECT_TRUE(console.seen.empty());
    EXPECT_EQ(console.programsRun.size(), 1u);
}

TEST_F(ShellTest, FullScreenStackShowsErrorCode5AndRunsNothing) {
    RecordingConsole console("x");
    Ui ui(console);
    while (screenStackDepth(ui) < screenStackLimit) ASSERT_EQ(pushScreen(ui), 0);
    runShell(ui, apptest::environmentOf({{"COMSPEC", "/bin/sh"}}));
    EXPECT_TRUE(console.programsRun.empty());
    ASSERT_EQ(console.seen.size(), 1u);
    EXPECT_TRUE(console.seen[0].contains("Not enough memory to allocate"));
    // The depth is unchanged, so runShell pushed and popped nothing.
    EXPECT_EQ(screenStackDepth(ui), screenStackLimit);
    // Empties the stack this test filled before the Ui is destroyed.
    clearScreenStack(ui);
}

}  // namespace
