// Start-up: from the command line to the first table open in window 0, and the
// end of the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/environment.h"

enum class ExitStatus;

struct Session;

// What start-up takes from the process; tests hand in their own.
struct StartupEnvironment {
    EnvironmentLookup environment = processEnvironment;  // XDG_CONFIG_HOME, HOME
    std::string currentDirectory;                        // empty: the process's own
};

// Start-up, given the argument list (element 0 is the program's path; a "--"
// in it ends the switches, and is not itself an argument): saves
// the user's screen, reads or creates the configuration file, applies /MONO,
// draws the fixed bands, opens the first table into window 0 (asking for a name
// through session.askTableName, the "Get File" prompt when it is not set, when
// none is given or it cannot be opened) and runs the program on it. The start
// drive and directory are the working directory's place among the session's
// drives (placeOnDrives: on C, "/" by default, it is the whole path ending in
// "/"; C's root when no drive holds it). Returns the exit status; the user's screen and
// cursor are given back on every way out except a lack of memory before
// anything was drawn.
[[nodiscard]] ExitStatus runStartup(Session& session, const std::vector<std::string>& arguments,
                                 const StartupEnvironment& environment = {});

// The name of a table given on the command line, kept as typed: ".DBF" is
// appended unless the name already ends in a three-letter extension, the same
// rule as at the prompts (so a.dbf opens a.dbf).
std::string commandLineTableName(std::string_view argument);

// Runs the editor on the table open in window 0 until the user quits; returns
// the exit status. The tables are closed when it returns.
[[nodiscard]] ExitStatus runEditor(Session& session);

// Closes the table of every window slot, rewriting the header of each changed
// one. Closing an already closed table does nothing, so it may run twice. A
// header that cannot be rewritten sets session.closeFailed; no message is
// shown (the caller may have no screen left to show it on).
void closeAllTables(Session& session);

// Ends a run whose keys ran out: the tables are closed as on quitting, before
// their windows, so that no error box waits for a key nobody will type.
void closeTablesThenWindows(Session& session);
