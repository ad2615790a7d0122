// Start-up: from the command line to the first table open in window 0, and the
// ways the program ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/config_file.h"

// Exit statuses of the program.
namespace ExitStatus {
inline constexpr int normal = 0;
inline constexpr int failed = 1;        // configuration file, arguments, no memory for window 0
inline constexpr int quitAtPrompt = 2;  // Yes to "Do you want to quit the program?"
inline constexpr int noMemory = 3;      // the first table cannot be held in memory
inline constexpr int noRecords = 4;     // window 0 cannot be set up
inline constexpr int notTextMode = 5;
}  // namespace ExitStatus

// Where the file picker first lists files; the picker changes both in place.
// The start drive is "C:" (the root folder); the start directory is the
// working directory at start-up, always ending in "/".
extern std::string startDrive;
extern std::string startDirectory;

// What start-up takes from the process; tests hand in their own.
struct StartupEnvironment {
    EnvironmentLookup environment = processEnvironment;  // XDG_CONFIG_HOME, HOME
    std::string currentDirectory;                        // empty: the process's own
};

// Asks for a table name (the "Get File" prompt): 0 with the name in `name`,
// 1 when the user left the prompt with Escape.
using TableNamePrompt = int (*)(std::string& name);
// The prompt start-up asks with when no table is named or the named one cannot
// be opened: the "Get File" prompt of the table windows.
extern TableNamePrompt askTableName;

// Start-up, given the argument list (element 0 is the program's path): saves
// the user's screen, reads or creates the configuration file, applies /MONO,
// draws the fixed bands, opens the first table into window 0 (asking for a name
// when none is given or it cannot be opened) and runs the program on it.
// Returns the exit status; the user's screen and cursor are given back on every
// way out except a lack of memory before anything was drawn.
int runStartup(const std::vector<std::string>& arguments, const StartupEnvironment& environment = {});

// The name of a table given on the command line, kept as typed: ".DBF" is
// appended unless the name already ends in a three-letter extension, the same
// rule as at the prompts (so a.dbf opens a.dbf).
std::string commandLineTableName(std::string_view argument);

// Runs the editor on the table open in window 0 until the user quits; returns
// the exit status. The tables are closed when it returns.
int runEditor();

// Closes the table of every window slot, rewriting the header of each changed
// one. Closing an already closed table does nothing, so it may run twice.
void closeAllTables();

// Ends the program with the status: gives back the user's screen and cursor
// and exits. The caller closes the tables first. Tests install a function that
// records the status and throws.
extern void (*endProgram)(int status);
