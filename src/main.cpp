// Program entry: checks for a terminal, creates the doors to the system (the
// terminal console, drive letters, the print destination, the free-memory
// figure) and the session around them, and runs start-up, which returns the
// exit status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "browse/session.h"
#include "platform/free_memory.h"
#include "platform/ncurses_console.h"
#include "platform/spool_printer.h"
#include "platform/system_drive_map.h"
#include "platform/terminal_check.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "ui/messages.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    // Options answer before anything else: no terminal, no configuration file.
    const OptionChoice option = readOptions(arguments);
    switch (option.action) {
        case OptionAction::showHelp:
            std::fputs(usageText().c_str(), stdout);
            return ExitStatus::normal;
        case OptionAction::showVersion:
            std::printf("%s\n", std::string(programVersion).c_str());
            return ExitStatus::normal;
        case OptionAction::badOption:
            std::fprintf(stderr, "tabulon: unknown option %s\n%s", option.badOption.c_str(), usageText().c_str());
            return ExitStatus::failed;
        case OptionAction::runEditor:
            break;
    }

    if (!haveTextTerminal()) {
        std::fputs("This program must be used in text mode\n", stderr);
        return ExitStatus::notTextMode;
    }
    std::unique_ptr<Console> terminal = openTerminalConsole();
    if (!terminal) {
        std::fputs("This program must be used in text mode\n", stderr);
        return ExitStatus::notTextMode;
    }
    SystemDriveMap drives;
    SpoolPrinter printer(printerDestination(std::getenv("TABULON_PRINTER")));
    Session session(*terminal);
    session.drives = &drives;
    session.printer = &printer;
    session.freeMemory = availableMemory;

    // Gives the terminal back as it was before the program started, then
    // prints what was kept for after it.
    const auto releaseTerminal = [&terminal, &session] {
        terminal.reset();
        if (!session.finalMessage.empty()) std::fputs(session.finalMessage.c_str(), stdout);
    };

    // SIGTERM, SIGHUP and SIGINT end the program as the quit command does. No
    // box can wait for a key here: a table that could not be closed cleanly
    // is reported on standard error once the terminal is given back.
    terminal->setTerminationHandler([&session, &releaseTerminal] {
        closeAllTables(session);
        restoreUserScreen(session);
        session.console.present(session.video());
        releaseTerminal();
        if (session.closeFailed) {
            std::fprintf(stderr, "tabulon: %s\n", errorMessageText(Error::tableWrite));
            std::exit(ExitStatus::closeFailed);
        }
        std::exit(ExitStatus::normal);
    });

    const int status = runStartup(session, arguments);
    terminal->present(session.video());
    releaseTerminal();
    return status;
}
