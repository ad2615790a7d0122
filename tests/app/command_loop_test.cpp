#include "app/command_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../table/table_test_support.h"
#include "app/commands.h"
#include "app/config_file.h"
#include "app/startup.h"
#include "app/title_screen.h"
#include "app_test_support.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "print/printer.h"
#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/clock.h"
#include "table/table_file.h"
#include "ui/drive_map.h"
#include "ui/menu_bar.h"
#include "ui/stacked_window.h"
#include "ui/status_row.h"

using apptest::RecordingConsole;
using apptest::Snapshot;
using apptest::TempDir;
using tabletest::FieldSpec;

namespace {

KeyCode key(const char* notation) {
    const std::vector<KeyCode> keys = parseKeys(notation);
    if (keys.size() != 1) throw std::invalid_argument(notation);
    return keys[0];
}

std::string screenText(Screen& screen, int row, int column, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>(screen.video().character(row, column + i));
    return text;
}

// ---- Recording handlers ----------------------------------------------------
//
// A copy of the program's command table in which row N runs a handler of its
// own that notes that it ran, with the status row's indicator and the search
// and filter positions it found, so that the tests see which row a key or a
// menu item reached.

struct Run {
    int handler;
    std::string indicator;
    std::int32_t searchPosition;
    std::int32_t filterPosition;
};
std::vector<Run> runs;

template <int N>
void recordRun(Session& session) {
    runs.push_back({N, screenText(session, 4, 0, 3), session.currentTableWindow().searchPosition,
                    session.currentTableWindow().filterPosition});
}

template <int... N>
constexpr std::array<CommandHandler, sizeof...(N)> makeRecorders(std::integer_sequence<int, N...>) {
    return {recordRun<N>...};
}
constexpr auto recorders = makeRecorders(std::make_integer_sequence<int, 80>());

std::vector<CommandRow> recordingTable() {
    const CommandTable program = programCommands();
    std::vector<CommandRow> rows(program.begin(), program.end());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].handler = recorders.at(i);
    return rows;
}

// The program's menu items and the keys that run the same command ("" for
// items only the menu offers).
enum Kind { command, block, newSearch };
struct ItemCase {
    int item;
    const char* keys;
    Kind kind;
    const char* letter = "";  // block commands: the letter shown
};
const std::vector<ItemCase> itemCases = {
    // "File"
    {0, "<F3>", command},
    {1, "<F2>", command},
    {2, "", command},
    {3, "<A-v>", command},
    {4, "<F1>", command},
    {5, "<A-o>", command},
    {6, "<F10>", command},
    // "Window"
    {7, "<F7>", command},
    {8, "<F8>", command},
    {9, "<C-g>", command},
    {10, "<C-s>", command},
    {11, "<0x320D>", command},
    // "Edit"
    {12, "<C-x>", command},
    {13, "<C-v>", command},
    {14, "<Enter>", command},
    {15, "<A-a>", command},
    {16, "<A-j>", command},
    {17, "<C-u>", command},
    // "Goto"
    {18, "<C-j>", command},
    {19, "<C-PgUp>", command},
    {20, "<C-PgDn>", command},
    {21, "<Home>", command},
    {22, "<End>", command},
    // "Block": the second key after Ctrl-K
    {23, "<C-k>b", block, "B"},
    {24, "<C-k>k", block, "K"},
    {25, "<C-k>a", block, "A"},
    {26, "<C-k>h", block, "H"},
    {27, "<C-k>d", block, "D"},
    {28, "<C-k>r", block, "R"},
    {29, "<C-k>c", block, "C"},
    {30, "<C-k>p", block, "P"},
    // "Search"
    {31, "<A-s>", command},
    {32, "<C-q>f", newSearch},
    {33, "<F6>", command},
    {34, "<A-t>", command},
    {35, "<F9>", command},
    {36, "<A-y>", command},
    // "Options"
    {37, "<A-i>", command},
    {38, "<A-p>", command},
    {39, "<A-b>", command},
    {40, "<A-q>", command},
    {41, "", command},
    {42, "", command},
    // "Math"
    {43, "<A-c>", command},
    {44, "", command},
    {45, "", command},
    {46, "", command},
    {47, "", command},
    {48, "", command},
    {49, "<A-g>", command},
    {50, "", command},
    {51, "", command},
    {52, "", command},
    {53, "", command},
};

// Block commands: the keys that name each, and its letter.
struct BlockCase {
    std::vector<KeyCode> keys;
    const char* letter;
};
const std::vector<BlockCase> blockCases = {
    {{0x3042, 0x3062, 0x3E00}, "B"}, {{0x254B, 0x256B, 0x3F00}, "K"}, {{0x1E41, 0x1E61}, "A"},
    {{0x2348, 0x2368}, "H"},         {{0x2044, 0x2064}, "D"},         {{0x1352, 0x1372}, "R"},
    {{0x2E43, 0x2E63}, "C"},         {{0x1950, 0x1970}, "P"},
};

// Runs the commands through the recording table on a fresh session whose
// window 0 has search position 7.
class RecordedCommands : public ::testing::Test {
protected:
    void SetUp() override { runs.clear(); }

    // The recorder of a table row.
    int recorderOf(const CommandRow* row) const {
        if (row == nullptr) return -1;
        return static_cast<int>(row - table.data());
    }
    int blockRecorderOf(const char* letter) const {
        for (const BlockCase& b : blockCases) {
            if (std::string(b.letter) == letter) {
                return recorderOf(rowAfterPrefix(table, ItemKind::block, b.keys[0]));
            }
        }
        return -1;
    }

    const std::vector<CommandRow> table = recordingTable();
};

TEST_F(RecordedCommands, EveryCommandOfTheMenusHasARow) {
    EXPECT_EQ(menuItemCount(programCommands()), programMenuItemCount);
    for (const ItemCase& c : itemCases) {
        SCOPED_TRACE(c.item);
        const CommandRow* row = menuItemRow(table, c.item);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind == ItemKind::block, c.kind == block);
        EXPECT_EQ(row->kind == ItemKind::newSearch, c.kind == newSearch);
        if (c.kind == command && !std::string(c.keys).empty()) {
            EXPECT_EQ(rowOfKey(table, key(c.keys)), row);
        }
    }
    EXPECT_EQ(menuItemRow(table, -1), nullptr);
    EXPECT_EQ(menuItemRow(table, programMenuItemCount), nullptr);
    // The loop calls a row's handler without looking: every row has one.
    for (const CommandRow& row : programCommands()) {
        EXPECT_NE(row.handler, nullptr) << (row.itemText != nullptr ? row.itemText : keyName(row.keys[0]));
    }
    // No key runs two rows, and every key of the table is a real one.
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (KeyCode k : table[i].keys) {
            if (k == 0) continue;
            for (std::size_t j = i + 1; j < table.size(); ++j) EXPECT_FALSE(table[j].hasKey(k)) << keyName(k);
        }
    }
}

// The eight menus as the menu bar shows them, hot characters in upper case.
TEST_F(RecordedCommands, MenusAreRegisteredFromTheTable) {
    HeadlessConsole console;
    Ui ui(console);
    ASSERT_EQ(registerCommandMenus(ui, programCommands()), 0);
    ASSERT_EQ(registeredMenuCount(ui), 8);
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"File", {"Open File   ", "Close File  ", "Save as text", "View Index  ", "Help        ", "sHell       ", "Quit        "}},
        {"Window", {"Previous", "Next    ", "Goto    ", "Resize  ", "Move    "}},
        {"Edit", {"Cut field           ", "Paste field         ", "Edit current record ", "Append record       ", "change Order        ", "Delete/recall record"}},
        {"Goto", {"Goto any record ", "Top of file     ", "Bottom of file  ", "toP of screen   ", "bottoM of screen"}},
        {"Block", {"mark Beginning block", "mark Ending block   ", "mark All records    ", "Hide/display block  ", "Delete marked block ", "Recall marked block ", "Copy marked block   ", "Print marked block  "}},
        {"Search", {"Sort file      ", "sEarch file    ", "seArch next    ", "Filter file    ", "fIlter next    ", "sHow expression"}},
        {"Options", {"Get info      ", "Print info    ", "Copy structure", "cHange color  ", "Load config   ", "Save config   "}},
        {"Math", {"Calculator          ", "Max & min           ", "Sum & mean          ", "sTd. dev. & variance", "Mode                ", "cHange graph title  ", "draw Line graph     ", "draw Bar graph      ", "draw stAck graph    ", "draw HILO graph     ", "draw cubic sPline  "}},
    };
    for (std::size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(ui.menuBar.menus[m].menuTitle, expected[m].first);
        EXPECT_EQ(ui.menuBar.menus[m].menuItems, expected[m].second) << expected[m].first;
    }
}

TEST_F(RecordedCommands, MenuItemsAndTheirKeysRunTheSameRow) {
    for (const ItemCase& c : itemCases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + c.keys);
        HeadlessConsole console;
        Session session(console);
        drawTitle(session);
        int expected = -1;
        std::string indicator = "   ";
        switch (c.kind) {
            case command:
                expected = recorderOf(menuItemRow(table, c.item));
                break;
            case block:
                expected = blockRecorderOf(c.letter);
                indicator = std::string("^K") + c.letter;
                break;
            case newSearch:
                expected = recorderOf(rowAfterPrefix(table, ItemKind::newSearch, key("f")));
                indicator = "^QF";
                break;
        }
        ASSERT_GE(expected, 0);

        // Through the menu item.
        runs.clear();
        session.currentTableWindow().searchPosition = 7;
        dispatchMenuItem(session, c.item, table);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].handler, expected);
        EXPECT_EQ(runs[0].indicator, indicator);
        EXPECT_EQ(runs[0].searchPosition, c.kind == newSearch ? -1 : 7);
        EXPECT_EQ(screenText(session, 4, 0, 3), "   ");

        // Through the key, the same row.
        if (std::string(c.keys).empty()) continue;
        runs.clear();
        session.currentTableWindow().searchPosition = 7;
        console.addKeys(c.keys);
        dispatchCommand(session, readKey(session), table);
        EXPECT_EQ(console.keysLeft(), 0u);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].handler, expected);
        EXPECT_EQ(runs[0].searchPosition, c.kind == newSearch ? -1 : 7);
        EXPECT_EQ(screenText(session, 4, 0, 3), "   ");
    }
}

TEST_F(RecordedCommands, KeysThatDoubleOtherKeys) {
    const std::vector<std::pair<const char*, KeyCode>> cases = {
        {"<0x4939>", 0x4900},  // keypad 9: PgUp
        {"<0x5133>", 0x5100},  // keypad 3: PgDn
        {"<0x4737>", 0x4700},  // keypad 7: Home
        {"<0x4F31>", 0x4F00},  // keypad 1: End
        {"<A-h>", 0x3B00},     // help
        {"<A-r>", 0x3D00},     // open a table
        {"<C-l>", 0x4000},     // search next
        {"<A-x>", 0x4400},     // quit
    };
    for (const auto& [notation, target] : cases) {
        SCOPED_TRACE(notation);
        ASSERT_NE(rowOfKey(table, target), nullptr);
        EXPECT_EQ(rowOfKey(table, key(notation)), rowOfKey(table, target));
    }
    // A character key has no command of its own.
    EXPECT_EQ(rowOfKey(table, key("x")), nullptr);
}

TEST_F(RecordedCommands, KeysWithoutACommandAreIgnored) {
    for (const char* notation : {"<A-w>", "x", "<Tab>", "<C-z>", "<0x8500>", "b", "f"}) {
        SCOPED_TRACE(notation);
        HeadlessConsole console(notation);
        Session session(console);
        drawTitle(session);
        const TextScreen before = session.video();
        runs.clear();
        dispatchCommand(session, readKey(session), table);
        EXPECT_TRUE(runs.empty());
        EXPECT_EQ(session.video().cells, before.cells);
    }
}

// The prefixes: the indicator while the second key is awaited and while the
// command runs, and cleared afterwards.
TEST_F(RecordedCommands, PrefixIndicators) {
    struct Case {
        const char* keys;
        const char* waiting;  // the indicator when the second key is read ("" when none is read)
        const char* ran;      // the block letter or "F" of the new search that ran, "" for none
        const char* running;  // the indicator while it ran
    };
    const std::vector<Case> cases = {
        {"<C-k>b", "^K ", "B", "^KB"}, {"<C-k>B", "^K ", "B", "^KB"}, {"<C-k>k", "^K ", "K", "^KK"},
        {"<C-k>K", "^K ", "K", "^KK"}, {"<C-k>a", "^K ", "A", "^KA"}, {"<C-k>H", "^K ", "H", "^KH"},
        {"<C-k>d", "^K ", "D", "^KD"}, {"<C-k>R", "^K ", "R", "^KR"}, {"<C-k>c", "^K ", "C", "^KC"},
        {"<C-k>P", "^K ", "P", "^KP"}, {"<C-k><F4>", "^K ", "B", "^KB"},
        {"<C-k>x", "^K ", "", ""},      // no block command: the indicator is cleared
        {"<C-k><Esc>", "^K ", "", ""},  // the second key is not dispatched as a command
        {"<F4>", "", "B", "  B"},       {"<F5>", "", "K", "  K"},
        {"<C-q>f", "^Q ", "F", "^QF"}, {"<C-q>F", "^Q ", "F", "^QF"},
        {"<C-q>x", "^Q ", "", ""},      {"<C-q><F6>", "^Q ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        RecordingConsole console(c.keys);
        Session session(console);
        drawTitle(session);
        runs.clear();
        session.currentTableWindow().searchPosition = 7;
        dispatchCommand(session, readKey(session), table);
        EXPECT_EQ(console.keysLeft(), 0u);
        if (std::string(c.waiting).empty()) {
            EXPECT_EQ(console.seen.size(), 1u);
        } else {
            ASSERT_EQ(console.seen.size(), 2u);
            EXPECT_EQ(console.seen[1].text(4, 0, 3), c.waiting);
            EXPECT_EQ(console.seen[1].attribute(4, 0), attr(session.colors.headerLine));
        }
        const std::string ran = c.ran;
        if (ran.empty()) {
            EXPECT_TRUE(runs.empty());
        } else {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].handler, ran == "F" ? recorderOf(rowAfterPrefix(table, ItemKind::newSearch, key("F")))
                                                  : blockRecorderOf(c.ran));
            EXPECT_EQ(runs[0].indicator, c.running);
            EXPECT_EQ(runs[0].searchPosition, ran == "F" ? -1 : 7);
        }
        EXPECT_EQ(screenText(session, 4, 0, 3), "   ");
        EXPECT_EQ(session.video().attribute(4, 2), attr(session.colors.headerLine));
        EXPECT_EQ(screenText(session, 4, 4, 9), "Current :");
    }
}

TEST_F(RecordedCommands, BlockRowsKnowEveryKeyOfEachCommand) {
    for (const BlockCase& b : blockCases) {
        for (KeyCode k : b.keys) {
            SCOPED_TRACE(keyName(k));
            EXPECT_EQ(recorderOf(rowAfterPrefix(table, ItemKind::block, k)), blockRecorderOf(b.letter));
        }
    }
    EXPECT_EQ(rowAfterPrefix(table, ItemKind::block, key("x")), nullptr);
    EXPECT_EQ(rowOfKey(table, key("<A-w>")), nullptr);
}

// Alt-T starts a new filter: filter next from position -1, which asks for the
// filter's field (left here with Esc).
TEST_F(RecordedCommands, NewFilterRunsFilterNextFromTheStart) {
    HeadlessConsole console("<A-t><Esc>");
    Session session(console);
    session.currentTableWindow().filterPosition = 12;
    dispatchCommand(session, readKey(session));
    EXPECT_EQ(session.currentTableWindow().filterPosition, -1);
}

TEST_F(RecordedCommands, MenuItemOutsideTheMenusDoesNothing) {
    HeadlessConsole console;
    Session session(console);
    drawTitle(session);
    const TextScreen before = session.video();
    dispatchMenuItem(session, -1, table);
    dispatchMenuItem(session, programMenuItemCount, table);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(session.video().cells, before.cells);
}

// ---- The loop on a real table --------------------------------------------

const std::vector<FieldSpec> peopleFields = {{"NAME", 'C', 12}, {"AGE", 'N', 3}};

std::vector<std::string> numberedRecords(int n) {
    std::vector<std::string> records;
    for (int i = 1; i <= n; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "%-12s", ("P" + std::to_string(i)).c_str());
        char age[4];
        std::snprintf(age, sizeof age, "%3d", i % 100);
        records.push_back(std::string(" ") + name + age);
    }
    return records;
}

// Keys typed one at a time, each after the screen has settled: no key is
// ever waiting while a command runs, so paging never skips ahead.
class SlowTypist : public RecordingConsole {
public:
    using RecordingConsole::RecordingConsole;
    KeyCode peekKey() override { return 0; }
};

// A fresh session on the test's console with a table in slot 0 as start-up
// leaves it, the fixed bands drawn, and the printer, clock and configuration
// folder of the test.
class CommandLoopTest : public ::testing::Test {
protected:
    // The loop closed the windows; a table it never ran on is closed here.
    void TearDown() override {
        if (session) closeAllTables(*session);
    }

    // Writes the table and opens it into slot 0 of a fresh session on the
    // console.
    std::string openFirst(Console& console, int records, const std::string& name = "FIRST.DBF") {
        if (session) closeAllTables(*session);
        session = std::make_unique<Session>(console);
        session->clockDoor = &clock;
        installPrinterPort(*session, &printer);
        session->configurationPath = configurationPath;
        const std::string path = dir.file(name);
        tabletest::writeBytes(path, tabletest::tableBytes(peopleFields, numberedRecords(records)));
        session->tableWindows[0].table.fileName = path;
        EXPECT_EQ(openTable(session->tableWindows[0].table), TableStatus::ok);
        return path;
    }
    // Runs the loop as start-up does, with the bands drawn first.
    int run(HeadlessConsole& console) {
        drawTitle(*session);
        const int status = exitCode(runCommandLoop(*session));
        EXPECT_EQ(console.keysLeft(), 0u);
        return status;
    }
    static void expectSameScreen(const Snapshot& a, const Snapshot& b) {
        for (int row = 0; row < TextScreen::rows; ++row) {
            EXPECT_EQ(a.row(row), b.row(row)) << "row " << row;
            for (int column = 0; column < TextScreen::columns; ++column) {
                if (a.attribute(row, column) != b.attribute(row, column)) {
                    ADD_FAILURE() << "attribute at " << row << "," << column;
                    return;
                }
            }
        }
    }
    void expectEverythingClosed() {
        EXPECT_EQ(session->bottomWindow(), nullptr);
        EXPECT_EQ(session->lastWindow, 0);
        EXPECT_EQ(session->tableWindows[0].window, nullptr);
        EXPECT_FALSE(session->tableWindows[0].table.isOpen());
    }

    TempDir dir;
    std::string configurationPath = dir.file("config/TABULON.CFG");
    RecordingPrinter printer;
    FixedClock clock{CalendarDate{2031, 2, 3}};
    std::unique_ptr<Session> session;
};

TEST_F(CommandLoopTest, StartUpShowsWindowZeroAndSetsUpTheMenusAndPrinter) {
    RecordingConsole console("<F10>");
    const std::string path = openFirst(console, 3);
    ASSERT_EQ(run(console), 0);
    ASSERT_EQ(console.seen.size(), 1u);
    const Snapshot& s = console.seen[0];
    EXPECT_EQ(s.text(4, 0, 24), "    Current : 1         ");
    EXPECT_EQ(s.text(4, 65, 9), "Total : 3");
    EXPECT_EQ(s.text(4, 25, static_cast<int>(path.size())), path.substr(0, 38));
    EXPECT_EQ(s.character(5, 0), 0xC9);  // the double frame over rows 5-22
    EXPECT_EQ(s.character(22, 79), 0xBC);
    EXPECT_EQ(s.text(5, 1, 4), "NAME");
    EXPECT_EQ(s.text(6, 1, 6), "P1    ");
    EXPECT_EQ(s.attribute(6, 1), attr(session->colors.currentLine));
    EXPECT_EQ(s.text(8, 1, 2), "P3");
    EXPECT_EQ(s.attribute(8, 1), attr(session->colors.normalText));
    EXPECT_EQ(s.row(24), std::string(keyHelpNormal));
    EXPECT_FALSE(s.screen.cursorVisible());
    EXPECT_EQ(registeredMenuCount(*session), 8);
    EXPECT_EQ(session->printerTimeout, 6);
    EXPECT_EQ(printer.timeout, 6);
    EXPECT_TRUE(session->quitRequested);
    expectEverythingClosed();
}

// F10, Alt-X and the menu's "quit" end at once, without a question; every
// table is closed, the header of a changed one rewritten with today's date
// and its record count, an unchanged one left byte for byte.
TEST_F(CommandLoopTest, QuitEndsAtOnceAndRewritesChangedHeaders) {
    struct Case {
        const char* keys;
        bool change;
    };
    const std::vector<Case> cases = {
        {"<F10>", true},
        {"<A-x>", true},
        {"<Esc>q", true},
        {"<Esc><Up><Enter>", true},  // the last item of "File"
        {"<F10>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        RecordingConsole console(c.keys);
        const std::string path = openFirst(console, 3);
        const std::string before = tabletest::readBytes(path);
        if (c.change) {
            TableFile& table = session->tableWindows[0].table;
            blankRecord(table);
            putField(table, 1, "NEW");
            ASSERT_EQ(appendRecord(table), TableStatus::ok);
        }
        ASSERT_EQ(run(console), 0);
        expectEverythingClosed();
        const std::string after = tabletest::readBytes(path);
        if (!c.change) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(tabletest::get32(after, 4), 4u);
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(after[1])), 131);
        EXPECT_EQ(static_cast<int>(after[2]), 2);
        EXPECT_EQ(static_cast<int>(after[3]), 3);
        EXPECT_EQ(after.back(), '\x1A');
    }
}

TEST_F(CommandLoopTest, EscEscChangesNothingAndTheMenuReopensWhereLeft) {
    // Open and leave; open, go two menus right and leave; open again, leave.
    RecordingConsole console("<Esc><Esc><Esc><Right><Right><Esc><Esc><Esc><F10>");
    openFirst(console, 30);
    ASSERT_EQ(run(console), 0);
    const std::vector<Snapshot>& s = console.seen;
    ASSERT_EQ(s.size(), 9u);
    // The menu bar in its box on rows 4-6, the "File" menu pulled down.
    EXPECT_EQ(s[1].text(5, 7, 16), "File   Window   ");
    EXPECT_EQ(s[1].attribute(5, 7), attr(session->colors.menuSelect));
    EXPECT_TRUE(s[1].contains("Open File"));
    expectSameScreen(s[2], s[0]);
    EXPECT_TRUE(s[5].contains("Edit current record"));
    expectSameScreen(s[6], s[0]);
    // Reopened on "Edit", the menu last used.
    EXPECT_TRUE(s[7].contains("Edit current record"));
    EXPECT_FALSE(s[7].contains("Open File"));
    EXPECT_EQ(s[7].attribute(5, 23), attr(session->colors.menuSelect));
    expectSameScreen(s[8], s[0]);
    EXPECT_EQ(session->menuState, 2);
}

TEST_F(CommandLoopTest, KeysWithoutACommandChangeNothing) {
    // Alt-W is named beside F2 in the help, but has no command.
    RecordingConsole console("<A-w>x<C-k>x<C-q>x<Tab><F10>");
    openFirst(console, 30);
    ASSERT_EQ(run(console), 0);
    const std::vector<Snapshot>& s = console.seen;
    ASSERT_EQ(s.size(), 8u);
    for (std::size_t i : {1u, 2u, 4u, 6u, 7u}) expectSameScreen(s[i], s[0]);
    EXPECT_EQ(s[3].text(4, 0, 3), "^K ");
    EXPECT_EQ(s[5].text(4, 0, 3), "^Q ");
}

TEST_F(CommandLoopTest, KeypadDigitsMoveLikeTheKeysPrintedOnThem) {
    struct Case {
        const char* keys;
        const char* same;  // the same moves with the plain keys
    };
    const std::vector<Case> cases = {
        {"<PgDn><0x4939>", "<PgDn><PgUp>"},  // keypad 9
        {"<0x5133><0x5133>", "<PgDn><PgDn>"},  // keypad 3
        {"<Down><Down><0x4737>", "<Down><Down><Home>"},  // keypad 7
        {"<0x4F31>", "<End>"},  // keypad 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SlowTypist keypad(std::string(c.keys) + "<F10>");
        openFirst(keypad, 100);
        ASSERT_EQ(run(keypad), 0);
        SlowTypist plain(std::string(c.same) + "<F10>");
        openFirst(plain, 100);
        ASSERT_EQ(run(plain), 0);
        ASSERT_EQ(keypad.seen.size(), plain.seen.size());
        for (std::size_t i = 0; i < plain.seen.size(); ++i) {
            expectSameScreen(keypad.seen[i], plain.seen[i]);
        }
        EXPECT_NE(plain.seen[1].text(4, 14, 4), plain.seen[0].text(4, 14, 4));
    }
    // Keypad 9 pages up: from records 16-31 back to 1-16 (16 rows a window).
    SlowTypist console("<PgDn><0x4939><F10>");
    openFirst(console, 100);
    ASSERT_EQ(run(console), 0);
    EXPECT_EQ(console.seen[1].text(6, 1, 3), "P16");
    EXPECT_EQ(console.seen[2].text(6, 1, 3), "P1 ");
    expectSameScreen(console.seen[2], console.seen[0]);
}

// Every menu item reaches the command of its key: the screens after the
// command started are the same, whichever way it was chosen.
TEST_F(CommandLoopTest, MenuItemsRunTheCommandsOfTheirKeys) {
    ::setenv("COMSPEC", "/bin/sh", 1);
    struct Case {
        int menu;
        int position;
        const char* keys;       // the key of the command, "" for menu-only items
        const char* then;       // keys that end what the command opened
        std::string shows;      // text on the screen once the command started
        int printerJobs = 0;
        int programsRun = 0;
    };
    const std::vector<Case> cases = {
        {0, 0, "<F3>", "<Esc>", "Name of file to READ :"},
        {0, 4, "<F1>", "<Esc>", "Tabulon Help Screen"},
        {0, 5, "<A-o>", "", "Current :", 0, 1},
        {1, 2, "<C-g>", "<Esc>", "Goto Window"},
        {2, 2, "<Enter>", "<Esc>", std::string(keyHelpEditing.substr(0, 30))},
        {2, 3, "<A-a>", "<Esc>", std::string(keyHelpAppending.substr(0, 30))},
        {2, 4, "<A-j>", "<Esc>", "Fields"},
        {3, 0, "<C-j>", "<Esc>", "Goto Record"},
        {3, 2, "<C-PgDn>", "", "Current : 30"},
        {3, 4, "<End>", "", "Current : 16"},
        {6, 0, "<A-i>", "<Esc>", "Tabulon Information Screen"},
        {6, 1, "<A-p>", "", "Current :", 1, 0},
        {6, 3, "<A-q>", "<Esc>", "Colors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string menuKeys = "<Esc>";
        for (int i = 0; i < c.menu; ++i) menuKeys += "<Right>";
        for (int i = 0; i < c.position; ++i) menuKeys += "<Down>";
        menuKeys += "<Enter>";
        const std::size_t menuReads = 2 + static_cast<std::size_t>(c.menu + c.position);

        std::vector<std::vector<Snapshot>> routes;
        std::vector<std::string> printed;
        std::vector<std::size_t> programs;
        for (const std::string& keys : {std::string(c.keys), menuKeys}) {
            printer.jobs.clear();
            RecordingConsole console(keys + c.then + "<F10>");
            openFirst(console, 30);
            ASSERT_EQ(run(console), 0);
            const std::size_t skip = keys == menuKeys ? menuReads : 1;
            ASSERT_GT(console.seen.size(), skip);
            routes.emplace_back(console.seen.begin() + static_cast<std::ptrdiff_t>(skip), console.seen.end());
            printed.push_back(printer.taken());
            EXPECT_EQ(static_cast<int>(printer.jobs.size()), c.printerJobs);
            programs.push_back(console.programsRun.size());
        }
        EXPECT_TRUE(routes[0].front().contains(c.shows)) << routes[0].front().row(4) << "\n" << routes[0].front().row(24);
        ASSERT_EQ(routes[0].size(), routes[1].size());
        for (std::size_t i = 0; i < routes[0].size(); ++i) expectSameScreen(routes[0][i], routes[1][i]);
        EXPECT_EQ(printed[0], printed[1]);
        EXPECT_EQ(static_cast<int>(programs[0]), c.programsRun);
        EXPECT_EQ(programs[1], programs[0]);
    }
    ::unsetenv("COMSPEC");
}

TEST_F(CommandLoopTest, ConfigurationItemsSaveAndLoadTheColours) {
    // "save config", the sixth item of "Options", two menus left of "File".
    {
        RecordingConsole console("<Esc><Left><Left><Down><Down><Down><Down><Down><Enter><F10>");
        openFirst(console, 5);
        ASSERT_EQ(run(console), 0);
        EXPECT_EQ(tabletest::readBytes(configurationPath), apptest::schemeBytes(ColorScheme::colourDefaults()));
    }
    // "load config", the fifth: the bands take the colours read.
    apptest::writeBytes(configurationPath, apptest::schemeBytes(ColorScheme::monochromeDefaults()));
    RecordingConsole console("<Esc><Left><Left><Down><Down><Down><Down><Enter><F10>");
    openFirst(console, 5);
    ASSERT_EQ(run(console), 0);
    EXPECT_EQ(session->colors.toBytes(), ColorScheme::monochromeDefaults().toBytes());
    EXPECT_EQ(console.seen.back().attribute(24, 0), attr(ColorScheme::monochromeDefaults().footerLine));
    EXPECT_EQ(console.seen.back().attribute(4, 0), attr(ColorScheme::monochromeDefaults().headerLine));
    // The window takes the table colours: frame, rows and the cursor row.
    EXPECT_EQ(console.seen.back().attribute(5, 0), attr(ColorScheme::monochromeDefaults().promptFrame));
    EXPECT_EQ(console.seen.back().attribute(6, 1), attr(ColorScheme::monochromeDefaults().currentLine));
    EXPECT_EQ(console.seen.back().attribute(7, 1), attr(ColorScheme::monochromeDefaults().normalText));
    EXPECT_EQ(console.seen.back().attribute(20, 1), attr(ColorScheme::monochromeDefaults().normalText));
}

TEST_F(CommandLoopTest, WindowCommandsShowTheCurrentFileName) {
    const std::string second = dir.file("SECOND.DBF");
    RecordingConsole console("<F3>" + second + "<Enter><F7><F8><F2><F10>");
    const std::string first = openFirst(console, 30);
    tabletest::writeBytes(second, tabletest::tableBytes(peopleFields, numberedRecords(4)));
    // The name typed names the file exactly: it is opened and shown as it is.
    const std::string& shown = second;
    ASSERT_EQ(run(console), 0);
    const std::vector<Snapshot>& s = console.seen;
    ASSERT_EQ(s.size(), second.size() + 6);
    const Snapshot& opened = s[2 + second.size()];
    EXPECT_EQ(opened.text(4, 25, static_cast<int>(shown.size())), shown);
    EXPECT_EQ(opened.text(4, 65, 9), "Total : 4");
    EXPECT_EQ(opened.character(13, 0), 0xC8);  // the first window now ends on row 13
    const Snapshot& previous = s[3 + second.size()];
    EXPECT_EQ(previous.text(4, 25, static_cast<int>(first.size())), first);
    EXPECT_EQ(previous.text(4, 65, 10), "Total : 30");
    const Snapshot& next = s[4 + second.size()];
    EXPECT_EQ(next.text(4, 25, static_cast<int>(shown.size())), shown);
    const Snapshot& closed = s[5 + second.size()];
    EXPECT_EQ(closed.text(4, 25, static_cast<int>(first.size())), first);
    EXPECT_EQ(closed.character(22, 0), 0xC8);  // rows 5-22 again
    EXPECT_FALSE(closed.screen.cursorVisible());
}

// A folder holding people.dbf and PEOPLE.DBF, and case/sales.dbf beside
// case/SALES.DBF: the file picked, and the name typed, are the files opened
// and edited, and the status row and the information screen name them.
TEST_F(CommandLoopTest, ThePickedOrTypedFileIsTheOneOpened) {
    const auto named = [](const char* name, int n) {
        std::vector<std::string> records;
        for (int i = 1; i <= n; ++i) records.push_back(" " + (std::string(name) + std::string(12, ' ')).substr(0, 12) + "  " + std::to_string(i % 10));
        return tabletest::tableBytes(peopleFields, records);
    };
    tabletest::writeBytes(dir.file("people.dbf"), named("lower", 4));
    tabletest::writeBytes(dir.file("PEOPLE.DBF"), named("UPPER", 5));
    tabletest::writeBytes(dir.file("case/sales.dbf"), named("lower", 3));
    tabletest::writeBytes(dir.file("case/SALES.DBF"), named("UPPER", 7));
    const std::string upperBefore = tabletest::readBytes(dir.file("PEOPLE.DBF"));
    FixedDriveMap drives;
    drives.setRoot(2, dir.path());

    // The picker lists =DRIVE=, <.>, <case>, FIRST.DBF, PEOPLE.DBF, people.dbf.
    RecordingConsole console("<F3><Down><Down><Down><Down><Down><Down><Enter><Enter>Z<F10><A-i><Esc><F10>");
    openFirst(console, 3);
    session->drives = &drives;
    session->startDirectory = "/";
    ASSERT_EQ(run(console), 0);
    const std::string picked = dir.file("people.dbf");
    const Snapshot* info = apptest::firstShowing(console.seen, "Tabulon Information Screen");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->contains("Filename       : " + picked));
    EXPECT_TRUE(info->contains("Records        : 4"));
    EXPECT_EQ(info->text(4, StatusColumn::fileName, static_cast<int>(picked.size())), picked);
    EXPECT_EQ(tabletest::readBytes(dir.file("PEOPLE.DBF")), upperBefore);
    const std::string lower = tabletest::readBytes(picked);
    EXPECT_EQ(lower.substr(tabletest::get16(lower, 8) + 1, 5), "Zower");

    // Typed relative to the working folder.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    RecordingConsole typed("<F3>case/sales.dbf<Enter><F10>");
    openFirst(typed, 3);
    const int status = run(typed);
    std::filesystem::current_path(saved);
    ASSERT_EQ(status, 0);
    const Snapshot& opened = typed.seen.back();
    EXPECT_EQ(opened.text(4, StatusColumn::fileName, 15), "case/sales.dbf ");
    EXPECT_EQ(opened.text(4, 65, 9), "Total : 3");
}

// Enter edits the current record; Alt-A, F10 twice and Esc appends two
// records, which appear in the window of a short table.
TEST_F(CommandLoopTest, EditAndAppendRecords) {
    RecordingConsole console("<Enter>Z<F10><A-a>X1<F10>X2<F10><Esc><F10>");
    const std::string path = openFirst(console, 3);
    ASSERT_EQ(run(console), 0);
    const Snapshot& last = console.seen.back();
    EXPECT_EQ(last.text(6, 1, 3), "Z1 ");
    EXPECT_EQ(last.text(9, 1, 3), "X1 ");
    EXPECT_EQ(last.text(10, 1, 3), "X2 ");
    EXPECT_EQ(last.text(11, 1, 3), "   ");
    EXPECT_EQ(last.row(24), std::string(keyHelpNormal));
    EXPECT_EQ(last.text(4, 65, 9), "Total : 5");
    EXPECT_FALSE(last.screen.cursorVisible());

    const std::string bytes = tabletest::readBytes(path);
    EXPECT_EQ(tabletest::get32(bytes, 4), 5u);
    const std::size_t first = tabletest::get16(bytes, 8);
    const std::size_t length = tabletest::get16(bytes, 10);
    EXPECT_EQ(bytes.substr(first + 1, 3), "Z1 ");
    EXPECT_EQ(bytes.substr(first + 3 * length + 1, 3), "X1 ");
    EXPECT_EQ(bytes.substr(first + 4 * length + 1, 3), "X2 ");
}

TEST_F(CommandLoopTest, KeyScriptRunsTheEditorAndEndsAsQuitWhenItRunsOut) {
    HeadlessConsole console;
    const std::string path = openFirst(console, 3);
    drawTitle(*session);
    // The keys run out while the loop waits for the next command.
    EXPECT_EQ(exitCode(runKeys(*session, "<Enter>Z<F10><Down>")), 0);
    EXPECT_EQ(console.keysLeft(), 0u);
    expectEverythingClosed();
    const std::string bytes = tabletest::readBytes(path);
    EXPECT_EQ(bytes.substr(tabletest::get16(bytes, 8) + 1, 3), "Z1 ");
    // Closed as on quit: the changed table carries the clock's date.
    EXPECT_EQ(bytes.substr(1, 3), std::string({char(131), char(2), char(3)}));

    // A key script that names an unknown key runs nothing.
    HeadlessConsole again;
    const std::string second = openFirst(again, 3, "SECOND.DBF");
    const std::string before = tabletest::readBytes(second);
    EXPECT_EQ(exitCode(runKeys(*session, "<Enter>Z<F10><Bogus>")), 1);
    EXPECT_EQ(again.keysLeft(), 0u);
    EXPECT_EQ(tabletest::readBytes(second), before);
}

// Another program appends two records while the loop waits for a key: the
// command of that key works on the count the file holds, and the status row's
// Total and the window's rows show the new records.
TEST_F(CommandLoopTest, RecordsAnotherProgramAppendedShowAtTheNextKey) {
    class AppendingConsole : public RecordingConsole {
    public:
        using RecordingConsole::RecordingConsole;
        KeyCode readKey() override {
            if (reads++ == 1 && appendElsewhere) appendElsewhere();
            return RecordingConsole::readKey();
        }
        std::function<void()> appendElsewhere;
        int reads = 0;
    };
    AppendingConsole console("<Down><C-PgDn><F10>");
    const std::string path = openFirst(console, 3);
    console.appendElsewhere = [&path] {
        // The same table with two records more, the header counting them.
        tabletest::writeBytes(path, tabletest::tableBytes(peopleFields, numberedRecords(5)));
    };
    ASSERT_EQ(run(console), 0);
    ASSERT_EQ(console.seen.size(), 3u);
    EXPECT_EQ(console.seen[1].text(4, 65, 9), "Total : 3");
    const Snapshot& last = console.seen[2];
    EXPECT_EQ(last.text(4, 0, 24), "    Current : 5         ");
    EXPECT_EQ(last.text(4, 65, 9), "Total : 5");
    EXPECT_EQ(last.text(9, 1, 3), "P4 ");
    EXPECT_EQ(last.text(10, 1, 3), "P5 ");
}

// A changed table whose header cannot be brought up to date when it is
// closed (no room left for its end-of-file byte): the message, then status 6.
// A table only read closes cleanly on the same disk.
TEST_F(CommandLoopTest, TableThatCannotBeClosedCleanlyEndsWithStatus6) {
    struct Case {
        const char* what;
        const char* keys;
        ExitStatus status;
        bool message;
    } cases[] = {
        {"F10 after a change", "<C-u><F10><Space>", ExitStatus::closeFailed, true},
        {"Alt-X after a change", "<C-u><A-x><Space>", ExitStatus::closeFailed, true},
        {"F10 after reading only", "<Down><F10>", ExitStatus::normal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingConsole console(c.keys);
        const std::string path = openFirst(console, 3);
        int status = -1;
        {
            tabletest::FileSizeLimit full(tabletest::readBytes(path).size());
            status = run(console);
        }
        EXPECT_EQ(status, exitCode(c.status));
        bool shown = false;
        for (const Snapshot& s : console.seen) shown = shown || s.contains("Error writing the database file");
        EXPECT_EQ(shown, c.message);
        expectEverythingClosed();
    }

    // The signal path closes the tables without a screen: the failure is
    // kept for the exit status.
    HeadlessConsole console;
    const std::string path = openFirst(console, 3);
    TableFile& table = session->tableWindows[0].table;
    ASSERT_EQ(readRecord(table, 2), TableStatus::ok);
    ASSERT_EQ(writeRecord(table, 2), TableStatus::ok);
    {
        tabletest::FileSizeLimit full(tabletest::readBytes(path).size());
        closeAllTables(*session);
    }
    EXPECT_FALSE(table.isOpen());
    EXPECT_TRUE(session->closeFailed);
    EXPECT_EQ(session->endStatus(), ExitStatus::closeFailed);
}

// A table without records asks whether to append one first; No refuses it.
TEST_F(CommandLoopTest, WindowZeroThatCannotBeSetUpEndsWithStatus4) {
    RecordingConsole console("nx");
    const std::string path = openFirst(console, 0);
    ASSERT_EQ(run(console), 4);
    ASSERT_EQ(console.seen.size(), 2u);
    EXPECT_TRUE(console.seen[0].contains("Do you want to append a record?"));
    EXPECT_TRUE(console.seen[1].contains("No record is present in the database"));
    expectEverythingClosed();
}

TEST_F(CommandLoopTest, WindowZeroThatCannotBeCreatedEndsWithStatus1) {
    HeadlessConsole console;
    openFirst(console, 3);
    session->newWindowRect = Rect{5, 0, 6, 79};  // too low for a window
    ASSERT_EQ(run(console), 1);
    EXPECT_EQ(session->bottomWindow(), nullptr);
    EXPECT_FALSE(session->tableWindows[0].table.isOpen());
    EXPECT_EQ(session->finalMessage, "Error : Not enough memory\n");
}

}  // namespace
