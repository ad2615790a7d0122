// Program entry: checks for a terminal, creates the doors to the system (the
// terminal console, drive letters, the print destination, the free-memory
// figure, the graphs' picture presenter and font) and the session around
// them, and runs start-up, which returns the exit status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup.h"
#include "browse/session.h"
#include "platform/chafa_presenter.h"
#include "platform/free_memory.h"
#include "platform/freetype_font.h"
#include "platform/ncurses_console.h"
#include "platform/spool_printer.h"
#include "platform/system_drive_map.h"
#include "platform/terminal_check.h"
#include "screen/console.h"
#include "screen/screen.h"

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
    std::unique_ptr<NcursesConsole> terminal = openTerminalConsole();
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
    // Without the font the graphs report that graphics cannot start.
    const std::unique_ptr<FreeTypeFont> sansSerif = FreeTypeFont::open();
    ChafaPresenter presenter(terminal.get(), STDOUT_FILENO, choosePictureProtocol());
    session.graphs.font = sansSerif.get();
    session.graphs.presenter = &presenter;
    if (const char* adapter = std::getenv("TABULON_GRAPHICS")) session.graphs.adapterVariable = adapter;

    // Gives the terminal back as it was before the program started, then
    // prints what was kept for after it.
    const auto releaseTerminal = [&terminal, &session, &presenter] {
        presenter.end();
        terminal.reset();
        if (!session.finalMessage.empty()) std::fputs(session.finalMessage.c_str(), stdout);
    };

    // SIGTERM, SIGHUP and SIGINT end the program as the quit command does.
    terminal->setTerminationHandler([&session, &releaseTerminal] {
        closeAllTables(session);
        restoreUserScreen(session);
        session.console.present(session.video());
        releaseTerminal();
        std::exit(ExitStatus::normal);
    });

    const int status = runStartup(session, arguments);
    terminal->present(session.video());
    releaseTerminal();
    return status;
}
