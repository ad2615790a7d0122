// The command loop: it finishes setting up window 0, registers the menus, and
// then reads one key at a time and runs the command of the key until a quit
// command or a request to end stops it. A menu choice runs the row of its
// item, the same row its keys run, so every command has exactly one row.
#pragma once

#include <string_view>

#include "app/commands.h"
#include "screen/key_codes.h"

enum class ExitStatus;

struct Session;

// Runs the editor on the table open in window 0 (currentWindow and lastWindow
// 0): creates and sets up its window, registers the menus, sets the menu
// style and the printer time-out, and runs commands until the user quits or a
// command asks the session to end. Every window is closed (headers of changed
// tables rewritten) before it returns. Returns the exit status: 0 after a
// quit, the status a command asked to end with; 1 when window 0 cannot be
// created ("Error : Not enough memory" is left in session.finalMessage, to be
// printed once the terminal has been given back); 4 when window 0 cannot be set
// up (the error has been shown); 6 when a changed table could not be closed
// cleanly during the run or at its end (ErrorCode 6 has been shown; see
// Session::endStatus). The caller gives the user's screen back.
[[nodiscard]] ExitStatus runCommandLoop(Session& session);

// The editor run by a key script instead of a person: the keys (in the key
// notation, "ab<BS><F10><C-k>a") are queued on the session's headless console
// and the command loop runs on the table open in window 0. When the script
// runs out before the program ended, it ends as the quit command does.
// Returns the exit status; 1 before anything runs when the notation names a
// key that does not exist or the session's console is not a headless one.
[[nodiscard]] ExitStatus runKeys(Session& session, std::string_view keys);

// Runs what a key read by the loop stands for on the current window: Esc
// opens the menu bar, Ctrl-K and Ctrl-Q read a second key, every other key
// runs its row of the table. Keys without a command are ignored.
void dispatchCommand(Session& session, KeyCode key, CommandTable table = programCommands());

// Runs the command of menu item 0-53, as the loop does after a choice in the
// menu bar ("Block" items and "search file" with their status-row
// indicators). Nothing for a number outside the items.
void dispatchMenuItem(Session& session, int item, CommandTable table = programCommands());

// Runs the block command of a second key (after Ctrl-K, or F4 and F5
// directly): its letter at row 4, column 2, the command, then the indicator
// cleared. A key without a block command only clears the indicator.
void runBlockCommand(Session& session, KeyCode key, CommandTable table = programCommands());
