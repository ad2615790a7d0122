/*
 * Finds the user's command interpreter in the environment and runs it on a cleared screen, saving
 * the screen before and restoring it after.
 */
#include "app/shell.h"

#include "screen/color_scheme.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "ui/messages.h"
#include "ui/ui.h"

std::optional<std::string> shellProgram(const EnvironmentLookup& environment) {
    // COMSPEC wins over SHELL; an empty value counts as unset, so an empty COMSPEC falls through
    // to SHELL.
    for (const char* name : {"COMSPEC", "SHELL"}) {
        if (auto value = environment(name); value && !value->empty()) return value;
    }
    return std::nullopt;
}

void runShell(Ui& ui, const EnvironmentLookup& environment) {
    if (pushScreen(ui) != 0) {
        showError(ui, Error::noMemory, ui.colors.errorMessage);
        return;
    }
    clearRect(ui, 0, 0, 24, 79);
    putString(ui, "Enter <exit> to return to Tabulon", attr(ui.colors.promptLine), 0, 0);
    // The interpreter starts on the row below the message.
    setCursorPosition(ui, 1, 0);
    const std::optional<std::string> program = shellProgram(environment);
    // With no program, runProgram is never called; a negative result counts as a failed start.
    if (!program || ui.console.runProgram(program->c_str()) < 0) {
        showError(ui, Error::shellFailed, ui.colors.errorMessage);
    }
    // This runs after an error box too, undoing the pushScreen above.
    restoreScreen(ui, true);
}
