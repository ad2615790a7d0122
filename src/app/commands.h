// The program's commands: one row each, holding the menu item that offers the
// command (menu, item text, hot key), the keys that run it and its handler.
// The eight menus of the menu bar are registered from these rows, and the
// command loop looks up every key and every menu choice in them.
#pragma once

#include <array>
#include <span>

#include "screen/key_codes.h"

struct Session;
struct Ui;

// A command: runs on the session's current window.
using CommandHandler = void (*)(Session& session);

// The menus of the menu bar, in the bar's order.
namespace ProgramMenu {
inline constexpr int none = -1;  // a command only keys run
inline constexpr int file = 0;
inline constexpr int window = 1;
inline constexpr int edit = 2;
inline constexpr int go = 3;  // "Goto"
inline constexpr int block = 4;
inline constexpr int search = 5;
inline constexpr int options = 6;
inline constexpr int math = 7;
inline constexpr int count = 8;
}  // namespace ProgramMenu

inline constexpr std::array<const char*, ProgramMenu::count> programMenuTitles = {
    "File", "Window", "Edit", "Goto", "Block", "Search", "Options", "Math"};

// How a command's keys reach it.
enum class ItemKind {
    command,    // the loop runs it on any of its keys
    block,      // a key after the block prefix Ctrl-K; a function key among its keys also runs it alone
    newSearch,  // a key after the search prefix Ctrl-Q: the search starts again from the first record
};

// Keys the command loop handles itself: the menu bar and the two prefixes
// that take a second key.
inline constexpr KeyCode menuBarKey = Key::Esc;
inline constexpr KeyCode blockPrefixKey = ctrlKey('K');
inline constexpr KeyCode searchPrefixKey = ctrlKey('Q');

struct CommandRow {
    int menu;              // ProgramMenu::none: no menu item
    const char* itemText;  // as shown, trailing blanks included; null without a menu item
    int hotKey;            // position of the hot character in itemText (made upper case in the menu)
    std::array<KeyCode, 4> keys;  // 0: no further key
    ItemKind kind;
    CommandHandler handler;  // never null

    bool hasKey(KeyCode key) const {
        if (key == 0) return false;
        for (KeyCode k : keys) {
            if (k == key) return true;
        }
        return false;
    }
};

// A table of commands: the program's, or a copy a test changed.
using CommandTable = std::span<const CommandRow>;

// The program's commands, menu by menu in the bar's order, then the commands
// only keys run.
CommandTable programCommands();

// The program's menu items over all eight menus.
inline constexpr int programMenuItemCount = 54;

// Number of menu items of the table.
int menuItemCount(CommandTable table);

// The row of menu item `item`, counted over all menus in the bar's order (the
// numbering runMenu reports); null for a number outside the items.
const CommandRow* menuItemRow(CommandTable table, int item);

// The row a key read by the command loop runs: a command row holding the key,
// or a block row holding it as a function key. Null when the key runs none.
const CommandRow* rowOfKey(CommandTable table, KeyCode key);

// The row of the kind (block or newSearch) that a key after its prefix names;
// null when none does.
const CommandRow* rowAfterPrefix(CommandTable table, ItemKind kind, KeyCode key);

// The letter a prefixed row shows on the status row: its first key's
// character in upper case.
char prefixedLetter(const CommandRow& row);

// Registers the menus of the table in ui.menuBar, "File" to "Math", each with
// its rows' item texts and hot keys. 0, or 1 when the bar has no room.
int registerCommandMenus(Ui& ui, CommandTable table);
