// Terminals other than 80x25, end to end: 24 rows without the title block's
// blank row, larger terminals with the screen centred, the size notice's quit
// keys, and Ctrl-Z handing the terminal to the shell until fg.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../table/table_test_support.h"
#include "tmux_session.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// How a terminal shows the 80x25 screen: screen row 0 at terminal row top,
// column 0 at left; a 24-row terminal leaves screen row 2 out.
struct Layout {
    int columns, rows;
    int top, left;
    bool leavesOutRow2;
};

int terminalRow(const Layout& layout, int row) {
    if (!layout.leavesOutRow2) return layout.top + row;
    if (row == 2) return -1;
    return layout.top + (row > 2 ? row - 1 : row);
}

std::string trimmed(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The terminal's lines for the 80x25 screen `reference`: blank around it.
std::vector<std::string> expectedLines(const std::vector<std::string>& reference, const Layout& layout) {
    std::vector<std::string> lines(static_cast<std::size_t>(layout.rows));
    for (int row = 0; row < 25 && row < static_cast<int>(reference.size()); ++row) {
        const int at = terminalRow(layout, row);
        const std::string margin(static_cast<std::size_t>(layout.left), ' ');
        if (at >= 0) lines[static_cast<std::size_t>(at)] = trimmed(margin + reference[static_cast<std::size_t>(row)]);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Whether the first `width` cells of a line captured with its attributes are
// blanks in the terminal's default background (a line may end earlier: tmux
// leaves trailing blanks out).
bool blankInDefaultColours(const std::string& line, int width) {
    bool defaultBackground = true;
    int blanks = 0;
    for (std::size_t at = 0; at < line.size() && blanks < width;) {
        if (line[at] == '\x1b') {
            const std::size_t end = line.find('m', at);
            if (end == std::string::npos) return false;
            std::istringstream parameters(line.substr(at + 2, end - at - 2));
            std::string parameter;
            if (end == at + 2) defaultBackground = true;  // ESC [ m
            while (std::getline(parameters, parameter, ';')) {
                const int value = parameter.empty() ? 0 : std::stoi(parameter);
                if (value == 0 || value == 49) defaultBackground = true;
                if ((value >= 40 && value <= 48) || (value >= 100 && value <= 107)) defaultBackground = false;
                if (value == 38 || value == 48) break;  // the colour's own numbers follow
            }
            at = end + 1;
            continue;
        }
        if (line[at] != ' ' || !defaultBackground) return false;
        ++blanks;
        ++at;
    }
    return true;
}

// Waits until `shown` (a terminal of `layout`) shows what `reference` (80x25)
// shows, cursor included; the difference when it never does, empty when it does.
std::string compareWithReference(const TmuxSession& reference, const TmuxSession& shown, const Layout& layout) {
    const std::string blankTitleRow = "│" + std::string(78, ' ') + "│";
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        const std::vector<std::string> wanted = reference.screen();
        const std::vector<std::string> expected = expectedLines(wanted, layout);
        const std::vector<std::string> got = shown.screen();
        const TmuxSession::Cursor referenceCursor = reference.cursor();
        const TmuxSession::Cursor cursor = shown.cursor();
        std::string difference;
        // Leaving row 2 out loses nothing only while it is the title block's blank row.
        if (wanted.size() < 3 || wanted[2] != blankTitleRow) difference += "row 2 of the 80x25 screen is not blank\n";
        if (got != expected) difference += "expected:\n" + joined(expected) + "shown:\n" + joined(got);
        if (layout.left > 0) {
            std::istringstream lines(shown.screenWithAttributes());
            std::string line;
            for (int row = 0; std::getline(lines, line); ++row) {
                if (row >= layout.top && row < layout.top + 25 && !blankInDefaultColours(line, layout.left)) {
                    difference += "row " + std::to_string(row) + " does not begin with blanks in the default colours\n";
                }
            }
        }
        if (cursor.visible != referenceCursor.visible ||
            (cursor.visible && (cursor.row != terminalRow(layout, referenceCursor.row) || cursor.column != layout.left + referenceCursor.column))) {
            char text[128];
            std::snprintf(text, sizeof text, "cursor at %d,%d (%s), 80x25 at %d,%d (%s)\n", cursor.row, cursor.column,
                          cursor.visible ? "shown" : "hidden", referenceCursor.row, referenceCursor.column,
                          referenceCursor.visible ? "shown" : "hidden");
            difference += text;
        }
        if (difference.empty() || std::chrono::steady_clock::now() >= deadline) return difference;
        std::this_thread::sleep_for(50ms);
    }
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

// The state letter of a process (R, S, T, ...), or 0 when it is gone.
char processState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    rest >> state;
    return state;
}

// A child process of parent, or -1.
int childOf(int parent) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) return std::stoi(name);
    }
    return -1;
}

class TerminalSizeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(std::string(TABULON_FIXTURES_DIR) + "/PEOPLE.DBF", dir.file("people.dbf"));
        tabletest::writeBytes(dir.file("cities.dbf"),
                              tabletest::tableBytes({{"CITY", 'C', 10}, {"SIZE", 'N', 5}}, cityRecords(60)));
        original = tabletest::readBytes(dir.file("cities.dbf"));
    }
    // The editor on cities.dbf, with a configuration folder of its own.
    TmuxOptions editor(const std::string& config, int columns, int rows) {
        TmuxOptions options;
        options.args = {"cities"};
        options.env.emplace_back("XDG_CONFIG_HOME", dir.file(config));
        options.workingDirectory = dir.path();
        options.columns = columns;
        options.rows = rows;
        return options;
    }

    tabletest::TempDir dir;
    std::string original;
};

// The same keys go to an 80x25 terminal and to the one under test, which must
// show the same screen placed by its layout; then it is resized to the other
// layout and shows the screen placed anew.
TEST_F(TerminalSizeEndToEnd, ShowsThe80x25ScreenMappedAndCentred) {
    SKIP_WITHOUT_TMUX();
    const Layout short24{80, 24, 0, 0, true};
    const Layout large{120, 40, 7, 20, false};
    struct Case {
        Layout start, resized;
    } cases[] = {{short24, large}, {large, short24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.columns << "x" << c.start.rows);
        TmuxSession reference(editor("config-reference", 80, 25));
        TmuxSession session(editor("config", c.start.columns, c.start.rows));
        const auto both = [&](const std::vector<std::string>& keys, const char* shown) {
            reference.sendKeys(keys);
            session.sendKeys(keys);
            ASSERT_TRUE(reference.waitFor(shown)) << reference.screenText();
            ASSERT_TRUE(session.waitFor(shown)) << session.screenText();
        };
        ASSERT_TRUE(reference.waitFor("Total : 60")) << reference.screenText();
        ASSERT_TRUE(session.waitFor("Total : 60")) << session.screenText();
        EXPECT_EQ(compareWithReference(reference, session, c.start), "");

        both({"NPage"}, "Current : 16");
        EXPECT_EQ(compareWithReference(reference, session, c.start), "") << "paged";

        both({"Escape"}, "Open File");
        EXPECT_EQ(compareWithReference(reference, session, c.start), "") << "menu";

        reference.sendKeys({"Escape"});
        session.sendKeys({"Escape"});
        ASSERT_TRUE(reference.waitForGone("Open File")) << reference.screenText();
        ASSERT_TRUE(session.waitForGone("Open File")) << session.screenText();
        both({"F3"}, "Name of file to READ :");
        both({"peo"}, "READ :  peo");
        EXPECT_EQ(compareWithReference(reference, session, c.start), "") << "dialog";

        session.resize(c.resized.columns, c.resized.rows);
        EXPECT_EQ(compareWithReference(reference, session, c.resized), "") << "resized";

        both({"ple", "Enter"}, "Total : 8");
        EXPECT_EQ(compareWithReference(reference, session, c.resized), "") << "second table";
        reference.sendKeys({"F10"});
        session.sendKeys({"F10"});
        EXPECT_EQ(reference.waitForExit(), 0);
        EXPECT_EQ(session.waitForExit(), 0);
    }
    EXPECT_EQ(tabletest::readBytes(dir.file("cities.dbf")), original);
}

// Below 80x24 the notice stays; F10, q, Esc and Ctrl-C end the program as
// quitting does, with the table as it was and the terminal given back.
TEST_F(TerminalSizeEndToEnd, SizeNoticeQuitKeys) {
    SKIP_WITHOUT_TMUX();
    for (const char* key : {"F10", "q", "Escape", "C-c"}) {
        TmuxSession session(editor("config", 70, 20));
        ASSERT_TRUE(session.waitFor("Please make the terminal at least 80x24 (now 70x20)")) << key << "\n" << session.screenText();
        session.sendKeys({"x", "Down"});  // other keys are dropped
        session.sendKeys({key});
        EXPECT_EQ(session.waitForExit(), 0) << key << "\n" << session.screenText();
        EXPECT_EQ(session.screen().front(), "[session start]") << key << "\n" << session.screenText();
        EXPECT_EQ(tabletest::readBytes(dir.file("cities.dbf")), original) << key;
    }
}

// Ctrl-Z in an open dialog: the shell's prompt on the normal screen, the
// program stopped; fg paints the screen exactly as it was, and the dialog
// goes on with what was typed.
TEST_F(TerminalSizeEndToEnd, CtrlZStopsForTheShellAndFgRepaints) {
    SKIP_WITHOUT_TMUX();
    TmuxOptions options;
    options.program = "/bin/sh";
    options.args = {"-i"};
    options.env = {{"PS1", "shell$ "}, {"XDG_CONFIG_HOME", dir.file("config")}};
    options.workingDirectory = dir.path();
    TmuxSession session(options);
    ASSERT_TRUE(session.waitFor("shell$")) << session.screenText();
    session.sendText(std::string(TABULON_BINARY) + " cities");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Total : 60")) << session.screenText();
    session.sendKeys({"NPage"});
    ASSERT_TRUE(session.waitFor("Current : 16")) << session.screenText();
    session.sendKeys({"F3"});
    ASSERT_TRUE(session.waitFor("Name of file to READ :")) << session.screenText();
    session.sendText("peo");
    ASSERT_TRUE(session.waitFor("READ :  peo")) << session.screenText();
    const std::vector<std::string> before = session.screen();
    const TmuxSession::Cursor cursorBefore = session.cursor();
    const int program = childOf(session.programPid());
    ASSERT_GT(program, 0);

    session.sendKeys({"C-z"});
    ASSERT_TRUE(session.waitForCount("shell$", 2)) << session.screenText();
    EXPECT_EQ(session.screenText().find("Total :"), std::string::npos) << session.screenText();
    EXPECT_EQ(session.tmux({"display-message", "-p", "-t", "main", "#{alternate_on}"}), "0\n");
    EXPECT_TRUE(session.cursor().visible);
    EXPECT_EQ(processState(program), 'T');

    session.sendText("fg");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Total : 60")) << session.screenText();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (session.screen() != before && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(joined(session.screen()), joined(before));
    const TmuxSession::Cursor cursorAfter = session.cursor();
    EXPECT_EQ(cursorAfter.row, cursorBefore.row);
    EXPECT_EQ(cursorAfter.column, cursorBefore.column);
    EXPECT_TRUE(cursorAfter.visible);

    // Raw keys again, into the same dialog.
    session.sendText("ple");
    ASSERT_TRUE(session.waitFor("READ :  people")) << session.screenText();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("Total : 8")) << session.screenText();
    session.sendKeys({"F10"});
    ASSERT_TRUE(session.waitForGone("Total : 8")) << session.screenText();
    session.sendText("echo status $?");
    session.sendKeys({"Enter"});
    EXPECT_TRUE(session.waitFor("status 0")) << session.screenText();
    EXPECT_EQ(tabletest::readBytes(dir.file("cities.dbf")), original);
}

}  // namespace
