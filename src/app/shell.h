// The shell command (Alt-O, the "shell" menu item): the whole terminal is
// handed to the user's command interpreter until it ends.
#pragma once

#include <optional>
#include <string>

#include "ui/environment.h"

struct Ui;

// The interpreter to run: COMSPEC, else SHELL; nothing when neither is set
// (or both are empty).
std::optional<std::string> shellProgram(const EnvironmentLookup& environment);

// Saves the screen, clears it, writes "Enter <exit> to return to Tabulon" on
// row 0 and runs the interpreter with no arguments, the cursor on row 1 where
// the interpreter starts, then puts the screen back.
// Error::noMemory when the screen cannot be saved (nothing runs then);
// Error::shellFailed when no interpreter is named or it cannot be started.
void runShell(Ui& ui, const EnvironmentLookup& environment = processEnvironment);
