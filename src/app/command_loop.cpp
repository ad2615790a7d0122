#include "app/command_loop.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "screen/color_scheme.h"
#include "app/config_file.h"
#include "app/help_screen.h"
#include "app/shell.h"
#include "app/startup.h"
#include "browse/blocks.h"
#include "browse/browse_view.h"
#include "browse/cut_paste.h"
#include "browse/field_order.h"
#include "browse/record_form.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "print/printer.h"
#include "print/table_info.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/table_file.h"
#include "ui/colour_dialog.h"
#include "ui/menu_bar.h"
#include "ui/popup_window.h"
#include "ui/stacked_window.h"

std::int16_t quitRequested = 0;
std::int16_t menuState = 0;

namespace {

// The status row's prefix indicators stand in columns 0-2.
constexpr int statusRow = 4;

void writeIndicator(std::string_view text, int column) {
    putString(text, attr(colorScheme.headerLine), statusRow, column);
}

void clearIndicator() { writeIndicator("   ", 0); }

// Printed once the terminal has been given back: while the program still
// holds the terminal, text on standard output would vanish with its screen.
void printNotEnoughMemory() { std::fputs("Error : Not enough memory\n", stdout); }

void reportNotEnoughMemory() {
    static bool registered = false;
    if (!registered) registered = std::atexit(printNotEnoughMemory) == 0;
}

// ---- The commands of the command table -----------------------------------

void openMenuBar();
void blockPrefix();
void searchPrefix();

void markBlockBeginKey() { runBlockCommand(Key::F4); }
void markBlockEndKey() { runBlockCommand(Key::F5); }

void openWindowCommand() {
    openTableWindow();
    showFileName();
}

void closeWindowCommand() {
    closeTableWindow();
    showFileName();
    hideCursor();
}

void previousWindowCommand() {
    previousWindow();
    showFileName();
}

void nextWindowCommand() {
    nextWindow();
    showFileName();
}

void gotoWindowCommand() {
    gotoWindow();
    showFileName();
}

void resizeWindowCommand() { resizeTableWindow(); }
void moveWindowCommand() { moveTableWindow(); }

void gotoRecordCommand() {
    gotoRecord();
    hideCursor();
}

void helpCommand() { showHelp(); }

void shellCommand() {
    runShell();
    hideCursor();
}

void informationCommand() {
    refreshTable(currentTableWindow().table);  // another window may have appended
    showTableInfo(currentTableWindow().table);
}

void printInformationCommand() {
    refreshTable(currentTableWindow().table);
    printTableInfo(currentTableWindow().table);
    hideCursor();
}

void colourCommand() {
    runColourDialog();
    recolourRows(working.topRecord, working.bottomRecord);
}

// A new filter: the filter asks for its condition when its position is -1.
void newFilterCommand() {
    currentTableWindow().filterPosition = -1;
    dispatchCommand(Key::F9);
}

void quitCommand() { quitRequested = 1; }

// ---- The command table ---------------------------------------------------
//
// One entry per command, keys and menu items alike. A null handler is a
// command whose code is reserved but which this build does not offer yet:
// its key is ignored. The comment names what the entry runs once it is
// there.

struct CommandEntry {
    CommandCode code;
    CommandHandler handler;
};

CommandEntry commandTable[] = {
    {Key::Esc, openMenuBar},
    {0x250B, blockPrefix},   // Ctrl-K
    {0x1011, searchPrefix},  // Ctrl-Q

    // "File"
    {Key::F3, openWindowCommand},
    {Key::F2, closeWindowCommand},
    {Command::saveAsText, nullptr},  // saveAsText: the table as a text file
    {0x2F00, nullptr},               // Alt-V, viewIndex: an index file's key expression
    {Key::F1, helpCommand},
    {0x1800, shellCommand},  // Alt-O
    {Key::F10, quitCommand},

    // "Window"
    {Key::F7, previousWindowCommand},
    {Key::F8, nextWindowCommand},
    {0x2207, gotoWindowCommand},  // Ctrl-G
    {0x1F13, resizeWindowCommand},  // Ctrl-S
    {Key::CtrlM, moveWindowCommand},

    // "Edit"
    {0x2D18, cutFieldCommand},    // Ctrl-X: cut field
    {0x2F16, pasteFieldCommand},  // Ctrl-V: paste field
    {Key::Enter, editCurrentRecord},
    {0x1E00, appendRecords},         // Alt-A
    {0x2400, changeFieldOrder},      // Alt-J
    {0x1615, toggleRecordDeletion},  // Ctrl-U: mark or unmark the current record as deleted

    // "Goto" and the other movement keys
    {Key::CtrlJ, gotoRecordCommand},
    {Key::CtrlPgUp, fileTop},
    {Key::CtrlPgDn, fileBottom},
    {Key::Home, windowTop},
    {Key::End, windowBottom},
    {Key::Up, cursorUp},
    {Key::Down, cursorDown},
    {Key::Left, fieldLeft},
    {Key::Right, fieldRight},
    {Key::PgUp, pageUp},
    {Key::PgDn, pageDown},

    // "Block": the second keys go through the block table
    {Key::F4, markBlockBeginKey},
    {Key::F5, markBlockEndKey},

    // "Search"
    {0x1F00, nullptr},  // Alt-S: sort a block into a new table
    {Key::F6, nullptr},  // search next: searchPosition after the current record (unless -1),
                         // searchRecords, centreOnRecord on a find, then the indicator cleared
    {0x1400, newFilterCommand},  // Alt-T
    {Key::F9, nullptr},          // filter next: as search next with filterPosition and filterRecords
    {0x1500, nullptr},           // Alt-Y: showFilterExpression

    // "Options"
    {0x1700, informationCommand},       // Alt-I
    {0x1900, printInformationCommand},  // Alt-P
    {0x3000, nullptr},                  // Alt-B: copyStructure
    {0x1000, colourCommand},            // Alt-Q
    {Command::loadConfig, loadConfiguration},
    {Command::saveConfig, saveConfiguration},

    // "Math"
    {0x2E00, nullptr},                          // Alt-C: runCalculator
    {Command::maxAndMin, nullptr},              // runStatistic kind 1
    {Command::sumAndMean, nullptr},             // runStatistic kind 2
    {Command::deviationAndVariance, nullptr},   // runStatistic kind 3
    {Command::mode, nullptr},                   // runStatistic kind 4
    {Command::graphTitles, nullptr},            // changeGraphTitles
    // Graphs: pushScreen, runGraph of the kind, restoreScreen dropping it, hide the cursor.
    {0x2200, nullptr},               // Alt-G: line graph, kind 1
    {Command::barGraph, nullptr},    // kind 2
    {Command::stackGraph, nullptr},  // kind 3
    {Command::hiloGraph, nullptr},   // kind 4
    {Command::splineGraph, nullptr},  // kind 5
};

// Keys that do what another key does.
struct KeyAlias {
    KeyCode key;
    CommandCode command;
};

constexpr std::array<KeyAlias, 8> keyAliases = {{
    {Key::Keypad9, Key::PgUp},
    {Key::Keypad3, Key::PgDn},
    {Key::Keypad7, Key::Home},
    {Key::Keypad1, Key::End},
    {0x2300, Key::F1},   // Alt-H
    {0x1300, Key::F3},   // Alt-R
    {0x260C, Key::F6},   // Ctrl-L
    {0x2D00, Key::F10},  // Alt-X
}};

CommandEntry* findCommand(CommandCode code) {
    if (code == 0) return nullptr;
    for (CommandEntry& entry : commandTable) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

// ---- The block table -----------------------------------------------------
//
// The second key of Ctrl-K (F4 and F5 come here directly): the letter shown
// at row 4, column 2, and the block command.

struct BlockEntry {
    std::array<KeyCode, 3> keys;  // 0: no further key
    const char* letter;
    CommandHandler action;
    bool hideCursorAfter;
};

BlockEntry blockTable[] = {
    {{0x3042, 0x3062, Key::F4}, "B", markBlockBegin, false},  // mark the beginning of the block
    {{0x254B, 0x256B, Key::F5}, "K", markBlockEnd, false},    // mark the end of the block
    {{0x1E41, 0x1E61, 0}, "A", markAllRecords, false},        // mark all records
    {{0x2348, 0x2368, 0}, "H", toggleBlockShown, false},      // hide or show the block
    {{0x2044, 0x2064, 0}, "D", deleteBlock, false},           // mark the block's records deleted
    {{0x1352, 0x1372, 0}, "R", recallBlock, false},           // unmark the block's records
    {{0x2E43, 0x2E63, 0}, "C", copyBlockCommand, false},      // copy the block to the cursor
    {{0x1950, 0x1970, 0}, "P", printBlockCommand, true},      // print the block
};

BlockEntry* findBlockCommand(KeyCode key) {
    if (key == 0) return nullptr;
    for (BlockEntry& entry : blockTable) {
        for (KeyCode k : entry.keys) {
            if (k == key) return &entry;
        }
    }
    return nullptr;
}

// ---- The menu items --------------------------------------------------------

enum class ItemKind {
    command,    // the command of the code
    block,      // "^K", then the code as the block prefix's second key
    newSearch,  // "^QF", then a search that asks for a new string
};

struct MenuItem {
    CommandCode code;
    ItemKind kind;
};

constexpr std::array<MenuItem, programMenuItemCount> menuItems = {{
    // "File"
    {Key::F3, ItemKind::command},
    {Key::F2, ItemKind::command},
    {Command::saveAsText, ItemKind::command},
    {0x2F00, ItemKind::command},
    {Key::F1, ItemKind::command},
    {0x1800, ItemKind::command},
    {Key::F10, ItemKind::command},
    // "Window"
    {Key::F7, ItemKind::command},
    {Key::F8, ItemKind::command},
    {0x2207, ItemKind::command},
    {0x1F13, ItemKind::command},
    {Key::CtrlM, ItemKind::command},
    // "Edit"
    {0x2D18, ItemKind::command},
    {0x2F16, ItemKind::command},
    {Key::Enter, ItemKind::command},
    {0x1E00, ItemKind::command},
    {0x2400, ItemKind::command},
    {0x1615, ItemKind::command},
    // "Goto"
    {Key::CtrlJ, ItemKind::command},
    {Key::CtrlPgUp, ItemKind::command},
    {Key::CtrlPgDn, ItemKind::command},
    {Key::Home, ItemKind::command},
    {Key::End, ItemKind::command},
    // "Block"
    {Key::F4, ItemKind::block},
    {Key::F5, ItemKind::block},
    {0x1E61, ItemKind::block},
    {0x2368, ItemKind::block},
    {0x2064, ItemKind::block},
    {0x1372, ItemKind::block},
    {0x2E63, ItemKind::block},
    {0x1970, ItemKind::block},
    // "Search"
    {0x1F00, ItemKind::command},
    {Key::F6, ItemKind::newSearch},
    {Key::F6, ItemKind::command},
    {0x1400, ItemKind::command},
    {Key::F9, ItemKind::command},
    {0x1500, ItemKind::command},
    // "Options"
    {0x1700, ItemKind::command},
    {0x1900, ItemKind::command},
    {0x3000, ItemKind::command},
    {0x1000, ItemKind::command},
    {Command::loadConfig, ItemKind::command},
    {Command::saveConfig, ItemKind::command},
    // "Math"
    {0x2E00, ItemKind::command},
    {Command::maxAndMin, ItemKind::command},
    {Command::sumAndMean, ItemKind::command},
    {Command::deviationAndVariance, ItemKind::command},
    {Command::mode, ItemKind::command},
    {Command::graphTitles, ItemKind::command},
    {0x2200, ItemKind::command},
    {Command::barGraph, ItemKind::command},
    {Command::stackGraph, ItemKind::command},
    {Command::hiloGraph, ItemKind::command},
    {Command::splineGraph, ItemKind::command},
}};

// A search that asks for a new search string: the search next command
// started from position -1.
void newSearch() {
    currentTableWindow().searchPosition = -1;
    dispatchCommand(Key::F6);
    clearIndicator();
}

// ---- The prefixes and the menu bar -----------------------------------------

void openMenuBar() {
    PopupHandle box = openPopup(4, 0, 6, 79, attr(colorScheme.menuText), attr(colorScheme.menuFrame),
                                attr(colorScheme.menuFrame), -1, false);
    if (!box) return;
    const int item = runMenu(menuState);
    closePopup(box);
    if (item >= 0) dispatchMenuItem(item);
}

void blockPrefix() {
    writeIndicator("^K", 0);
    runBlockCommand(readKey());
}

void searchPrefix() {
    writeIndicator("^Q", 0);
    const KeyCode key = readKey();
    if (key == 0x2146 || key == 0x2166) {
        writeIndicator("F", 2);
        newSearch();
    } else {
        clearIndicator();
    }
}

}  // namespace

CommandCode commandOfKey(KeyCode key) {
    for (const KeyAlias& alias : keyAliases) {
        if (alias.key == key) return alias.command;
    }
    return key;
}

CommandHandler commandHandler(CommandCode code) {
    const CommandEntry* entry = findCommand(code);
    return entry ? entry->handler : nullptr;
}

CommandHandler setCommandHandler(CommandCode code, CommandHandler handler) {
    CommandEntry* entry = findCommand(code);
    if (!entry) return nullptr;
    CommandHandler previous = entry->handler;
    entry->handler = handler;
    return previous;
}

CommandHandler blockHandler(KeyCode key) {
    const BlockEntry* entry = findBlockCommand(key);
    return entry ? entry->action : nullptr;
}

CommandHandler setBlockHandler(KeyCode key, CommandHandler handler) {
    BlockEntry* entry = findBlockCommand(key);
    if (!entry) return nullptr;
    CommandHandler previous = entry->action;
    entry->action = handler;
    return previous;
}

void runBlockCommand(KeyCode key) {
    const BlockEntry* entry = findBlockCommand(key);
    if (entry) {
        writeIndicator(entry->letter, 2);
        if (entry->action) entry->action();
        if (entry->hideCursorAfter) hideCursor();
    }
    clearIndicator();
}

void dispatchCommand(CommandCode code) {
    const CommandHandler handler = commandHandler(commandOfKey(code));
    if (handler) handler();
}

CommandCode menuItemCommand(int item) {
    if (item < 0 || item >= programMenuItemCount) return 0;
    return menuItems[static_cast<std::size_t>(item)].code;
}

void dispatchMenuItem(int item) {
    if (item < 0 || item >= programMenuItemCount) return;
    const MenuItem& chosen = menuItems[static_cast<std::size_t>(item)];
    switch (chosen.kind) {
        case ItemKind::command:
            dispatchCommand(chosen.code);
            break;
        case ItemKind::block:
            writeIndicator("^K", 0);
            runBlockCommand(chosen.code);
            break;
        case ItemKind::newSearch:
            writeIndicator("^QF", 0);
            newSearch();
            break;
    }
}

int runCommandLoop() {
    hideCursor();
    TableWindow& first = tableWindows[0];
    first.window = createTableWindowFrame();
    if (!first.window) {
        closeAllTables();
        reportNotEnoughMemory();
        return ExitStatus::failed;
    }
    if (setUpWindow(0) != 0) {
        closeAllWindows();
        return ExitStatus::noRecords;
    }
    showWindow(first.window, true);
    drawRows(working.topRecord, working.bottomRecord);
    showStatus();
    showFileName();

    quitRequested = 0;
    menuState = 0;
    hideCursor();
    clearMenus();
    registerProgramMenus();
    setMenuStyle(5, attr(colorScheme.menuText), attr(colorScheme.menuSelect), attr(colorScheme.menuFrame));
    setPrinterTimeout(5);

    // readKey waits without using the processor, so the loop blocks in it
    // rather than asking again and again whether a key is waiting.
    while (quitRequested == 0) {
        dispatchCommand(readKey());
        showStatus();
    }

    closeAllWindows();
    return ExitStatus::normal;
}
