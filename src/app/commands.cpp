/*
 * Holds the program's command table: thin wrappers that pair a command with the redraw it needs
 * afterwards, one constant array of rows grouped by menu, and lookups that work on any
 * CommandTable span. Menu item numbers are never stored; menuItemRow and registerCommandMenus both
 * walk the menus in bar order and, inside each, the rows in table order, with the same filter, so
 * the numbers runMenu reports land on the rows whose texts were registered. Key lookups return the
 * first matching row, so a key listed twice runs the earlier row. Keys after Ctrl-K or Ctrl-Q are
 * matched only against rows of that prefix's kind.
 */
#include "app/commands.h"

#include <string>
#include <vector>

#include "base/ascii.h"
#include "app/command_loop.h"
#include "app/config_file.h"
#include "app/help_screen.h"
#include "app/shell.h"
#include "browse/blocks.h"
#include "browse/browse_view.h"
#include "browse/cut_paste.h"
#include "browse/field_order.h"
#include "browse/memo_window.h"
#include "browse/record_form.h"
#include "browse/session.h"
#include "browse/table_windows.h"
#include "files/file_commands.h"
#include "graph/plot_setup.h"
#include "print/table_info.h"
#include "query/calculator.h"
#include "query/filter_command.h"
#include "query/search_command.h"
#include "screen/screen.h"
#include "stats/statistic_command.h"
#include "table/table_file.h"
#include "ui/colour_dialog.h"
#include "ui/menu_bar.h"
#include "ui/ui.h"

namespace {

// ---- The commands the rows run -------------------------------------------

void openWindowCommand(Session& session) {
    openTableWindow(session);
    showFileName(session);
}

void closeWindowCommand(Session& session) {
    // Closing the only window may end the program: then no window is left to
    // draw on.
    if (closeTableWindow(session) != ExitStatus::normal) return;
    showFileName(session);
    hideCursor(session);
}

void previousWindowCommand(Session& session) {
    previousWindow(session);
    showFileName(session);
}

void nextWindowCommand(Session& session) {
    nextWindow(session);
    showFileName(session);
}

void gotoWindowCommand(Session& session) {
    gotoWindow(session);
    showFileName(session);
}

void gotoRecordCommand(Session& session) {
    gotoRecord(session);
    hideCursor(session);
}

void helpCommand(Session& session) { showHelp(session); }

void shellCommand(Session& session) {
    runShell(session);
    hideCursor(session);
}

void informationCommand(Session& session) {
    refreshTable(session.currentTableWindow().table);  // another window may have appended
    showTableInfo(session, session.currentTableWindow().table);
}

void printInformationCommand(Session& session) {
    refreshTable(session.currentTableWindow().table);
    printTableInfo(session, session.currentTableWindow().table);
    hideCursor(session);
}

void colourCommand(Session& session) {
    // The dialog is handed recolourTableWindows to call for the windows; the current window's rows
    // are repainted once more after the dialog returns, in whatever colours the session then
    // holds.
    runColourDialog(session, [&session] { recolourTableWindows(session); });
    recolourWindowRows(session);
}

// A new filter: the filter asks for its condition when its position is -1.
void newFilterCommand(Session& session) {
    session.currentTableWindow().filterPosition = -1;
    // F9 is filter next's key, so this runs filterNextCommand's row through the normal lookup; it
    // uses the default table, programCommands(), even when the key that got here was dispatched
    // from a test table.
    dispatchCommand(session, Key::F9);
}

void quitCommand(Session& session) { session.requestEnd(ExitStatus::normal); }

void saveAsTextCommand(Session& session) { saveAsText(session); }

void sortFileCommand(Session& session) { sortFile(session); }

void copyStructureCommand(Session& session) { copyStructure(session); }
void lineGraphCommand(Session& session) { graphCommand(session, GraphKind::line); }
void barGraphCommand(Session& session) { graphCommand(session, GraphKind::bar); }
void stackGraphCommand(Session& session) { graphCommand(session, GraphKind::stack); }
void hiloGraphCommand(Session& session) { graphCommand(session, GraphKind::hilo); }
void splineGraphCommand(Session& session) { graphCommand(session, GraphKind::spline); }

// ---- The table -----------------------------------------------------------

constexpr KeyCode letter(char c) { return keyForChar(static_cast<unsigned char>(c)); }

using namespace ProgramMenu;

// Within a menu, row order is item order. Counting the rows gives File 7, Window 5, Edit 6, Goto
// 5, Block 8, Search 6, Options 6, Math 11, the 54 of programMenuItemCount. hotKey indexes
// itemText: "change order" with 7 marks the 'o', "draw cubic spline" with 12 the 'p'. Unused key
// slots are zero, which hasKey never matches. Block and newSearch rows list their upper-case
// letter first, since prefixedLetter shows keys[0]. "search file" keeps 'F' and 'f' as newSearch,
// so those letters do nothing without Ctrl-Q.
constexpr CommandRow rows[] = {
    // "File"
    {file, "open File   ", 0, {Key::F3, altKey('R')}, ItemKind::command, openWindowCommand},
    {file, "close File  ", 0, {Key::F2}, ItemKind::command, closeWindowCommand},
    {file, "save as text", 0, {}, ItemKind::command, saveAsTextCommand},
    {file, "view Index  ", 0, {altKey('V')}, ItemKind::command, viewIndex},
    {file, "help        ", 0, {Key::F1, altKey('H')}, ItemKind::command, helpCommand},
    {file, "shell       ", 1, {altKey('O')}, ItemKind::command, shellCommand},
    {file, "quit        ", 0, {Key::F10, altKey('X')}, ItemKind::command, quitCommand},

    // "Window"
    {window, "previous", 0, {Key::F7}, ItemKind::command, previousWindowCommand},
    {window, "next    ", 0, {Key::F8}, ItemKind::command, nextWindowCommand},
    {window, "goto    ", 0, {ctrlKey('G')}, ItemKind::command, gotoWindowCommand},
    {window, "resize  ", 0, {ctrlKey('S')}, ItemKind::command, resizeTableWindow},
    {window, "move    ", 0, {Key::CtrlM}, ItemKind::command, moveTableWindow},

    // "Edit"
    {edit, "cut field           ", 0, {ctrlKey('X')}, ItemKind::command, cutFieldCommand},
    {edit, "paste field         ", 0, {ctrlKey('V')}, ItemKind::command, pasteFieldCommand},
    {edit, "edit current record ", 0, {Key::Enter}, ItemKind::command, editCurrentRecord},
    {edit, "append record       ", 0, {altKey('A')}, ItemKind::command, appendRecords},
    {edit, "change order        ", 7, {altKey('J')}, ItemKind::command, changeFieldOrder},
    {edit, "delete/recall record", 0, {ctrlKey('U')}, ItemKind::command, toggleRecordDeletion},

    // "Goto"
    {go, "goto any record ", 0, {Key::CtrlJ}, ItemKind::command, gotoRecordCommand},
    {go, "top of file     ", 0, {Key::CtrlPgUp}, ItemKind::command, fileTop},
    {go, "bottom of file  ", 0, {Key::CtrlPgDn}, ItemKind::command, fileBottom},
    {go, "top of screen   ", 2, {Key::Home, Key::Keypad7}, ItemKind::command, windowTop},
    {go, "bottom of screen", 5, {Key::End, Key::Keypad1}, ItemKind::command, windowBottom},

    // "Block": the keys after Ctrl-K; F4 and F5 also alone
    {block, "mark beginning block", 5, {letter('B'), letter('b'), Key::F4}, ItemKind::block, markBlockBegin},
    {block, "mark ending block   ", 5, {letter('K'), letter('k'), Key::F5}, ItemKind::block, markBlockEnd},
    {block, "mark all records    ", 5, {letter('A'), letter('a')}, ItemKind::block, markAllRecords},
    {block, "hide/display block  ", 0, {letter('H'), letter('h')}, ItemKind::block, toggleBlockShown},
    // The block's records marked deleted, and unmarked.
    {block, "delete marked block ", 0, {letter('D'), letter('d')}, ItemKind::block, deleteBlock},
    {block, "recall marked block ", 0, {letter('R'), letter('r')}, ItemKind::block, recallBlock},
    // The block copied over the records from the cursor on.
    {block, "copy marked block   ", 0, {letter('C'), letter('c')}, ItemKind::block, copyBlockCommand},
    {block, "print marked block  ", 0, {letter('P'), letter('p')}, ItemKind::block, printBlockCommand},

    // "Search"
    {search, "sort file      ", 0, {altKey('S')}, ItemKind::command, sortFileCommand},
    // Search next from the first record, asking for a new string; its handler
    // is search next's.
    {search, "search file    ", 1, {letter('F'), letter('f')}, ItemKind::newSearch, searchNextCommand},
    // Search next: searchPosition after the current record (unless -1),
    // searchRecords, centreOnRecord on a find, then the indicator cleared.
    {search, "search next    ", 2, {Key::F6, ctrlKey('L')}, ItemKind::command, searchNextCommand},
    {search, "filter file    ", 0, {altKey('T')}, ItemKind::command, newFilterCommand},
    // Filter next: as search next with filterPosition and filterRecords.
    {search, "filter next    ", 1, {Key::F9}, ItemKind::command, filterNextCommand},
    {search, "show expression", 1, {altKey('Y')}, ItemKind::command, showFilterExpression},

    // "Options"
    {options, "get info      ", 0, {altKey('I')}, ItemKind::command, informationCommand},
    {options, "print info    ", 0, {altKey('P')}, ItemKind::command, printInformationCommand},
    {options, "copy structure", 0, {altKey('B')}, ItemKind::command, copyStructureCommand},
    {options, "change color  ", 1, {altKey('Q')}, ItemKind::command, colourCommand},
    {options, "load config   ", 0, {}, ItemKind::command, loadConfiguration},
    {options, "save config   ", 0, {}, ItemKind::command, saveConfiguration},

    // "Math"
    {math, "calculator          ", 0, {altKey('C')}, ItemKind::command, calculatorCommand},
    {math, "max & min           ", 0, {}, ItemKind::command, maximumMinimumCommand},
    {math, "sum & mean          ", 0, {}, ItemKind::command, sumMeanCommand},
    {math, "std. dev. & variance", 1, {}, ItemKind::command, standardDeviationCommand},
    {math, "mode                ", 0, {}, ItemKind::command, modeCommand},
    {math, "change graph title  ", 1, {}, ItemKind::command, changeGraphTitles},
    // Graphs: pushScreen, runGraph of the kind, restoreScreen dropping it, hide the cursor.
    {math, "draw line graph     ", 5, {altKey('G')}, ItemKind::command, lineGraphCommand},
    {math, "draw bar graph      ", 5, {}, ItemKind::command, barGraphCommand},
    {math, "draw stack graph    ", 7, {}, ItemKind::command, stackGraphCommand},
    {math, "draw HILO graph     ", 6, {}, ItemKind::command, hiloGraphCommand},
    {math, "draw cubic spline  ", 12, {}, ItemKind::command, splineGraphCommand},

    // The movement keys no menu offers.
    {none, nullptr, 0, {Key::Up}, ItemKind::command, cursorUp},
    {none, nullptr, 0, {Key::Down}, ItemKind::command, cursorDown},
    {none, nullptr, 0, {Key::Left}, ItemKind::command, fieldLeft},
    {none, nullptr, 0, {Key::Right}, ItemKind::command, fieldRight},
    {none, nullptr, 0, {Key::PgUp, Key::Keypad9}, ItemKind::command, pageUp},
    {none, nullptr, 0, {Key::PgDn, Key::Keypad3}, ItemKind::command, pageDown},
    // The current record's memo text, read only.
    {none, nullptr, 0, {altKey('M')}, ItemKind::command, viewMemoCommand},
};

// A function key (no character) of a block row is pressed alone as well.
bool pressedAlone(KeyCode key) { return (key & 0xFF) == 0; }

}  // namespace

// The span views the file-scope array, so it stays valid for the whole run.
CommandTable programCommands() { return rows; }

int menuItemCount(CommandTable table) {
    int count = 0;
    for (const CommandRow& row : table) {
        // Same filter as menuItemRow and registerCommandMenus, so the count is exactly the range
        // of valid item numbers: 54 for the program's table.
        if (row.menu != ProgramMenu::none && row.itemText != nullptr) ++count;
    }
    return count;
}

// Counts down through the eligible rows menu by menu. Item 7 passes File's seven rows (0-6) and
// returns Window's "previous"; item 53 is "draw cubic spline"; 54 runs off the end and gives null.
// Rows of ProgramMenu::none never match, since menu starts at 0.
const CommandRow* menuItemRow(CommandTable table, int item) {
    // A negative number could never count down to 0 and would also end in null; this only skips
    // the walk.
    if (item < 0) return nullptr;
    for (int menu = 0; menu < ProgramMenu::count; ++menu) {
        for (const CommandRow& row : table) {
            if (row.menu != menu || row.itemText == nullptr) continue;
            if (item == 0) return &row;
            --item;
        }
    }
    return nullptr;
}

// Returns the first row in table order that holds the key.
const CommandRow* rowOfKey(CommandTable table, KeyCode key) {
    for (const CommandRow& row : table) {
        if (!row.hasKey(key)) continue;
        // Command rows take any of their keys. Block rows take only a key with nothing in its low
        // byte, so F4 runs "mark beginning block" directly, while 'b', which carries a character,
        // is passed over and reaches it only after Ctrl-K. newSearch rows are never found here.
        if (row.kind == ItemKind::command || (row.kind == ItemKind::block && pressedAlone(key))) return &row;
    }
    return nullptr;
}

// The kind limits the search: Ctrl-K then 'f' finds nothing, because "search file" is newSearch,
// and Ctrl-Q then 'b' finds nothing either. Ctrl-K then F4 matches, since F4 is among the block
// row's keys.
const CommandRow* rowAfterPrefix(CommandTable table, ItemKind kind, KeyCode key) {
    for (const CommandRow& row : table) {
        if (row.kind == kind && row.hasKey(key)) return &row;
    }
    return nullptr;
}

char prefixedLetter(const CommandRow& row) {
    // Only the first key's low byte is used, so the letter shown comes from keys[0]: 'B' for "mark
    // beginning block", 'F' for "search file".
    return asciiUpper(static_cast<char>(row.keys[0] & 0xFF));
}

// Builds each menu's texts and hot keys in table order, the order menuItemRow numbers them, and
// stops at the first menu registerMenu refuses; later menus are not tried.
int registerCommandMenus(Ui& ui, CommandTable table) {
    for (int menu = 0; menu < ProgramMenu::count; ++menu) {
        std::vector<std::string> items;
        std::vector<std::int16_t> hotKeys;
        for (const CommandRow& row : table) {
            if (row.menu != menu || row.itemText == nullptr) continue;
            items.emplace_back(row.itemText);
            // Hot key positions are narrowed to 16 bits, which is what registerMenu takes.
            hotKeys.push_back(static_cast<std::int16_t>(row.hotKey));
        }
        // menu runs 0-7, so it always indexes programMenuTitles within bounds.
        if (registerMenu(ui, programMenuTitles[static_cast<std::size_t>(menu)], std::move(items),
                         std::move(hotKeys)) != 0) {
            return 1;
        }
    }
    return 0;
}
