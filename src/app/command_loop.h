// The command loop: it finishes setting up window 0, registers the menus, and
// then reads one key at a time and runs the command the key stands for until
// a quit command ends it. A menu choice becomes the CommandCode of the same
// command and goes through the same command table as the key, so every
// command has exactly one entry there.
#pragma once

#include <cstdint>

#include "screen/key_codes.h"

// The KeyCode that names a command. Most are the codes of real keys; the
// private codes below come only from menu items.
using CommandCode = KeyCode;

namespace Command {
inline constexpr CommandCode barGraph = 0x0101;
inline constexpr CommandCode stackGraph = 0x0102;
inline constexpr CommandCode graphTitles = 0x0103;
inline constexpr CommandCode hiloGraph = 0x0104;
inline constexpr CommandCode splineGraph = 0x0106;
inline constexpr CommandCode maxAndMin = 0x0111;
inline constexpr CommandCode sumAndMean = 0x0112;
inline constexpr CommandCode deviationAndVariance = 0x0113;
inline constexpr CommandCode mode = 0x0114;
inline constexpr CommandCode loadConfig = 0x1211;
inline constexpr CommandCode saveConfig = 0x1212;
inline constexpr CommandCode saveAsText = 0x1222;
}  // namespace Command

// The program's menu items, counted over all eight menus.
inline constexpr int programMenuItemCount = 54;

// Set to 1 by the quit command; the loop ends when it is not 0.
extern std::int16_t quitRequested;
// The menu the menu bar opens on: the one used last (0, "File", at start).
extern std::int16_t menuState;

// Runs the editor on the table open in window 0 (currentWindow and lastWindow
// 0): creates and sets up its window, registers the menus, sets the menu
// style and the printer time-out, and runs commands until the user quits.
// Every window is closed (headers of changed tables rewritten) before it
// returns. Returns the exit status: 0 after a quit; 1 when window 0 cannot be
// created ("Error : Not enough memory" is printed on standard output once the
// terminal has been given back); 4 when window 0 cannot be set up (the error
// has been shown). The caller gives the user's screen back.
int runCommandLoop();

// Runs the command of one key or command code on the current window, as the
// loop does for a key it reads. Keys without a command are ignored.
void dispatchCommand(CommandCode code);

// Runs the command of menu item 0-53, as the loop does after a choice in the
// menu bar ("Block" items and "search file" with their status-row
// indicators). Nothing for a number outside 0-53.
void dispatchMenuItem(int item);

// What the menu item runs: the CommandCode of its command, or for a "Block"
// item the second key dispatched after the block prefix. 0 for a number
// outside 0-53.
CommandCode menuItemCommand(int item);

// The CommandCode a key stands for: keys that double another key (keypad
// digits, Alt-H, Alt-R, Ctrl-L, Alt-X) give the code of that key, every
// other key its own code.
CommandCode commandOfKey(KeyCode key);

// A command's handler: runs it on the current window.
using CommandHandler = void (*)();

// The handler of a command code (after commandOfKey), null when the code has
// no command or its command is not available in this build.
CommandHandler commandHandler(CommandCode code);
// Replaces the handler of a command code in the command table; returns the
// previous one. A code without an entry gets none, and null is returned.
CommandHandler setCommandHandler(CommandCode code, CommandHandler handler);

// Runs the block command of a second key (after Ctrl-K, or F4 and F5
// directly): its letter at row 4, column 2, the action, then the indicator
// cleared. A key without a block command only clears the indicator.
void runBlockCommand(KeyCode key);
// The action of the block command a second key names (null when none), and
// its replacement; setBlockHandler returns the previous action, or null when
// the key names no block command.
CommandHandler blockHandler(KeyCode key);
CommandHandler setBlockHandler(KeyCode key, CommandHandler handler);
