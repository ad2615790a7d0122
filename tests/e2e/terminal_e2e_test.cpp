// What only a real terminal shows: the shell screen of Alt-O, and the
// monochrome renditions of the colour roles. The editor in tmux on a copy of a
// small table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../support/temp_dir.h"
#include "screen/color_scheme.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

// The rendition of one cell as the terminal shows it.
struct CellLook {
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    int foreground = -1;  // -1: the terminal's default
    int background = -1;
    bool operator==(const CellLook&) const = default;
};

// Applies one SGR sequence's parameters ("0;1", "38;5;12") to the look.
void applyRendition(CellLook& look, const std::string& parameters) {
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = parameters.find_first_of(";:", start);
        numbers.push_back(std::atoi(parameters.substr(start, end - start).c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0) look = CellLook{};
        else if (n == 1) look.bold = true;
        else if (n == 4) look.underline = true;
        else if (n == 5) look.blink = true;
        else if (n == 7) look.reverse = true;
        else if (n == 22) look.bold = false;
        else if (n == 24) look.underline = false;
        else if (n == 25) look.blink = false;
        else if (n == 27) look.reverse = false;
        else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
            (n == 38 ? look.foreground : look.background) = numbers[i + 2];
            i += 2;
        } else if (n == 39) look.foreground = -1;
        else if (n == 49) look.background = -1;
        else if (n >= 30 && n <= 37) look.foreground = n - 30;
        else if (n >= 90 && n <= 97) look.foreground = n - 90 + 8;
        else if (n >= 40 && n <= 47) look.background = n - 40;
        else if (n >= 100 && n <= 107) look.background = n - 100 + 8;
    }
}

// Every cell's look, row by row, from tmux's capture with escape sequences
// (a look carries on from cell to cell and from row to row until changed).
std::vector<std::vector<CellLook>> cellLooks(const std::string& capture) {
    std::vector<std::vector<CellLook>> rows(1);
    CellLook look;
    for (std::size_t i = 0; i < capture.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            const std::size_t end = capture.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
            if (end == std::string::npos) break;
            if (capture[end] == 'm') applyRendition(look, capture.substr(i + 2, end - i - 2));
            i = end;
        } else if (c == '\n') {
            rows.emplace_back();
        } else if ((c & 0xC0) != 0x80) {
            rows.back().push_back(look);  // the first byte of a character
        }
    }
    return rows;
}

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

// The marked block's rows, the other rows and the current row look different
// on a terminal without colours, whether the colours are the monochrome set
// or a colour set made on a terminal with colours.
TEST_F(TerminalEndToEnd, MarkedBlockStandsOutWithoutColours) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        const char* what;
        const char* term;
        bool noColor;
        bool colourSet;
    } cases[] = {
        {"NO_COLOR, the monochrome set", "xterm-256color", true, false},
        {"NO_COLOR, a colour set", "xterm-256color", true, true},
        {"a terminal without colours, a colour set", "vt220", false, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.file("config"));
        if (c.colourSet) {
            const auto bytes = ColorScheme::colourDefaults().toBytes();
            testfiles::writeBytes(dir.file("config/tabulon/TABULON.CFG"), std::string(bytes.begin(), bytes.end()));
        }
        TmuxOptions options = editor({});
        if (c.noColor) options.env.emplace_back("NO_COLOR", "1");
        options.term = c.term;
        TmuxSession session(options);
        ASSERT_TRUE(session.waitFor("Total : 8")) << c.what << "\n" << session.screenText();
        // Records 1-3 marked, the cursor on record 5: screen rows 6-8 and 10.
        session.sendKeys({"F4", "Down", "Down", "F5", "Down", "Down"});
        ASSERT_TRUE(session.waitFor("Current : 5")) << c.what << "\n" << session.screenText();
        const std::vector<std::vector<CellLook>> looks = cellLooks(session.screenWithAttributes());
        ASSERT_GE(looks.size(), 11u) << c.what;
        for (int column : {1, 23}) {  // the first letters of the first two fields
            const CellLook marked = looks[7].at(column);
            const CellLook other = looks[9].at(column);
            const CellLook current = looks[10].at(column);
            EXPECT_EQ(looks[6].at(column), marked) << c.what;
            EXPECT_FALSE(marked == other) << c.what << ", column " << column;
            EXPECT_FALSE(current == other) << c.what << ", column " << column;
            EXPECT_FALSE(current == marked) << c.what << ", column " << column;
        }
        session.sendKeys({"F10"});
        EXPECT_EQ(session.waitForExit(), 0) << c.what;
    }
}

}  // namespace
