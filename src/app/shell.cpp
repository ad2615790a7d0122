#include "app/shell.h"

#include "screen/color_scheme.h"
#include "app/messages.h"
#include "screen/console.h"
#include "screen/screen.h"

std::optional<std::string> shellProgram(const EnvironmentLookup& environment) {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        if (auto value = environment(name); value && !value->empty()) return value;
    }
    return std::nullopt;
}

void runShell(const EnvironmentLookup& environment) {
    if (pushScreen() != 0) {
        showError(5, colorScheme.errorMessage);
        return;
    }
    clearRect(0, 0, 24, 79);
    putString("Enter <exit> to return to Tabulon", attr(colorScheme.promptLine), 0, 0);
    setCursorPosition(0, 0);
    const std::optional<std::string> program = shellProgram(environment);
    if (!program || console().runProgram(program->c_str()) < 0) showError(11, colorScheme.errorMessage);
    restoreScreen(true);
}
