// Program entry: checks for a terminal, puts the terminal console in place and
// runs start-up, which returns the exit status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/free_memory.h"
#include "platform/ncurses_console.h"
#include "platform/spool_printer.h"
#include "platform/system_drive_map.h"
#include "platform/terminal_check.h"
#include "print/printer.h"
#include "print/table_info.h"
#include "ui/drive_map.h"
#include "screen/console.h"
#include "screen/screen.h"

namespace {

std::unique_ptr<Console> terminal;

// Gives the terminal back as it was before the program started.
void releaseTerminal() {
    installConsole(nullptr);
    terminal.reset();
}

void endInTerminal(int status) {
    restoreUserScreen();
    if (terminal) terminal->present(videoMemory());
    releaseTerminal();
    std::exit(status);
}

// SIGTERM, SIGHUP and SIGINT end the program as the quit command does.
void endOnRequest() {
    closeAllTables();
    endProgram(ExitStatus::normal);
}

}  // namespace

int main(int argc, char** argv) {
    if (!haveTextTerminal()) {
        std::fputs("This program must be used in text mode\n", stderr);
        return ExitStatus::notTextMode;
    }
    terminal = openTerminalConsole();
    if (!terminal) {
        std::fputs("This program must be used in text mode\n", stderr);
        return ExitStatus::notTextMode;
    }
    installConsole(terminal.get());
    // The other doors to the system: drive letters, the print destination and
    // the memory figure of the information screen.
    SystemDriveMap drives;
    installDriveMap(&drives);
    SpoolPrinter printer(printerDestination(std::getenv("TABULON_PRINTER")));
    installPrinterPort(&printer);
    installFreeMemoryProbe(availableMemory);
    endProgram = endInTerminal;
    setTerminationHandler(endOnRequest);

    const std::vector<std::string> arguments(argv, argv + argc);
    const int status = runStartup(arguments);
    terminal->present(videoMemory());
    releaseTerminal();
    return status;
}
