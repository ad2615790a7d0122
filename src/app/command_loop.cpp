#include "app/command_loop.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "browse/browse_view.h"
#include "screen/headless_console.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "graph/graphics_startup.h"
#include "print/printer.h"
#include "screen/color_scheme.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "ui/dialogs.h"
#include "ui/menu_bar.h"
#include "ui/popup_window.h"
#include "ui/stacked_window.h"
#include "ui/status_row.h"

namespace {

// The status row's prefix indicators stand in columns 0-2.
constexpr int statusRow = 4;

void writeIndicator(Ui& ui, std::string_view text, int column) {
    putString(ui, text, attr(ui.colors.headerLine), statusRow, column);
}

void clearIndicator(Ui& ui) { writeIndicator(ui, "   ", 0); }

void runHandler(Session& session, const CommandRow& row) { row.handler(session); }

// A block row after its prefix (or its function key alone): its letter at
// column 2 while it runs, then the indicator cleared.
void runBlockRow(Session& session, const CommandRow& row) {
    writeIndicator(session, std::string(1, prefixedLetter(row)), 2);
    runHandler(session, row);
    clearIndicator(session);
}

// A search asking for a new search string: search next from position -1.
void runNewSearch(Session& session, const CommandRow& row) {
    session.currentTableWindow().searchPosition = -1;
    runHandler(session, row);
    clearIndicator(session);
}

void openMenuBar(Session& session, CommandTable table) {
    PopupHandle box = openPopup(session, {4, 0, 6, 79}, menuStyle(session.colors));
    if (!box) return;
    const int item = runMenu(session, session.menuState);
    closePopup(box);
    if (item >= 0) dispatchMenuItem(session, item, table);
}

void blockPrefix(Session& session, CommandTable table) {
    writeIndicator(session, "^K", 0);
    runBlockCommand(session, readKey(session), table);
}

void searchPrefix(Session& session, CommandTable table) {
    writeIndicator(session, "^Q", 0);
    const CommandRow* row = rowAfterPrefix(table, ItemKind::newSearch, readKey(session));
    if (row == nullptr) {
        clearIndicator(session);
        return;
    }
    writeIndicator(session, std::string(1, prefixedLetter(*row)), 2);
    runNewSearch(session, *row);
}

}  // namespace

void runBlockCommand(Session& session, KeyCode key, CommandTable table) {
    if (const CommandRow* row = rowAfterPrefix(table, ItemKind::block, key)) {
        runBlockRow(session, *row);
    } else {
        clearIndicator(session);
    }
}

void dispatchCommand(Session& session, KeyCode key, CommandTable table) {
    switch (key) {
        case menuBarKey:
            openMenuBar(session, table);
            return;
        case blockPrefixKey:
            blockPrefix(session, table);
            return;
        case searchPrefixKey:
            searchPrefix(session, table);
            return;
        default:
            break;
    }
    const CommandRow* row = rowOfKey(table, key);
    if (row == nullptr) return;
    if (row->kind == ItemKind::block) {
        runBlockRow(session, *row);
    } else {
        runHandler(session, *row);
    }
}

void dispatchMenuItem(Session& session, int item, CommandTable table) {
    const CommandRow* row = menuItemRow(table, item);
    if (row == nullptr) return;
    switch (row->kind) {
        case ItemKind::command:
            runHandler(session, *row);
            break;
        case ItemKind::block:
            writeIndicator(session, "^K", 0);
            runBlockRow(session, *row);
            break;
        case ItemKind::newSearch:
            writeIndicator(session, std::string("^Q") + prefixedLetter(*row), 0);
            runNewSearch(session, *row);
            break;
    }
}

ExitStatus runCommandLoop(Session& session) {
    hideCursor(session);
    TableWindow& first = session.tableWindows[0];
    first.window = createTableWindowFrame(session);
    if (!first.window) {
        closeAllTables(session);
        // Printed once the terminal has been given back: while the program
        // still holds the terminal, text on standard output would vanish with
        // its screen.
        session.finalMessage = "Error : Not enough memory\n";
        return ExitStatus::failed;
    }
    // A run cut short at the error box of a window that cannot be set up
    // ends with the status that error ends it with.
    session.exitStatus = ExitStatus::noRecords;
    if (setUpWindow(session, 0) != 0) {
        closeAllWindows(session);
        return ExitStatus::noRecords;
    }
    session.quitRequested = false;
    session.exitStatus = ExitStatus::normal;
    showWindow(session, first.window, true);
    drawWindowRows(session);
    showStatus(session);
    showFileName(session);

    session.menuState = 0;
    hideCursor(session);
    clearMenus(session);
    registerCommandMenus(session, programCommands());
    const ColorScheme& colors = session.colors;
    setMenuStyle(session, 5, attr(colors.menuText), attr(colors.menuSelect), attr(colors.menuFrame));
    setPrinterTimeout(session, 5);

    // readKey waits without using the processor, so the loop blocks in it
    // rather than asking again and again whether a key is waiting.
    while (!session.quitRequested) {
        const KeyCode key = readKey(session);
        // What the last command wrote stays on the hint row until this key.
        endHintUntilKey(session);
        // So does what a search showed in the block colour.
        endFoundMark(session);
        // Another program may have appended to the table while the key was
        // awaited: the command works on the count the file holds now.
        followRecordCount(session);
        dispatchCommand(session, key);
        // A command that closed the last window leaves nothing to draw on.
        if (session.currentTableWindow().window != nullptr) showStatus(session);
    }

    if (session.currentTableWindow().window != nullptr) {
        closeAllWindows(session);
    } else {
        closeAllTables(session);
    }
    closeGraphics(session);
    return session.endStatus();
}

ExitStatus runKeys(Session& session, std::string_view keys) {
    auto* console = dynamic_cast<HeadlessConsole*>(&session.console);
    if (console == nullptr) return ExitStatus::failed;
    std::string error;
    const std::vector<KeyCode> parsed = parseKeys(keys, &error);
    if (!error.empty()) return ExitStatus::failed;
    for (const KeyCode key : parsed) console->addKey(key);
    try {
        return runCommandLoop(session);
    } catch (const KeyScriptExhausted&) {
        // The keys ran out while the program waited for another one.
        closeTablesThenWindows(session);
        closeGraphics(session);
        session.exitStatus = ExitStatus::normal;
        return session.endStatus();
    }
}
