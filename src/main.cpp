// Program entry: checks for a terminal, creates the doors to the system (the
// terminal console, drive letters, the print destination, the free-memory
// figure, the graphs' picture presenter and font) and the session around
// them, and runs start-up, which returns the exit status. A scripted run
// (--keys, --keys-file) builds the same doors around a headless console
// instead of the terminal.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/key_script.h"
#include "app/options.h"
#include "app/startup.h"
#include "browse/session.h"
#include "screen/graphics_presenter.h"
#include "platform/chafa_presenter.h"
#include "platform/free_memory.h"
#include "platform/freetype_font.h"
#include "platform/ncurses_console.h"
#include "platform/spool_printer.h"
#include "platform/system_drive_map.h"
#include "platform/terminal_check.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "ui/messages.h"

namespace {

// Set by SIGTERM, SIGHUP and SIGINT during a scripted run.
volatile std::sig_atomic_t scriptTermination = 0;
void noteScriptTermination(int) { scriptTermination = 1; }

// Whether NO_COLOR asks for no colours, as the terminal console reads it.
bool noColourWanted() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && value[0] != '\0';
}

// The doors both kinds of run give the session: the drive letters, the print
// destination, the free-memory figure and the graphs' font.
struct SystemDoors {
    SystemDriveMap drives;
    SpoolPrinter printer{printerDestination(std::getenv("TABULON_PRINTER"))};
    // Without the font the graphs report that graphics cannot start.
    std::unique_ptr<FreeTypeFont> sansSerif = FreeTypeFont::open();

    // Gives them, and the presenter that shows the graphs, to the session.
    void connect(Session& session, GraphicsPresenter& presenter) {
        session.drives = &drives;
        session.printer = &printer;
        session.freeMemory = availableMemory;
        session.graphs.font = sansSerif.get();
        session.graphs.presenter = &presenter;
        if (const char* adapter = std::getenv("TABULON_GRAPHICS")) session.graphs.adapterVariable = adapter;
    }
};

// The program run on a key script: no terminal is needed and none is
// touched. The keys are read and checked before anything runs.
int runScripted(const OptionChoice& option) {
    std::string script = option.keys.value_or("");
    std::string error;
    if (option.keysFile && !readKeyScriptFile(*option.keysFile, std::cin, script, error)) {
        std::fprintf(stderr, "tabulon: %s\n", error.c_str());
        return exitCode(ExitStatus::failed);
    }
    std::vector<KeyCode> keys;
    if (!parseKeyScript(script, keys, error)) {
        std::fprintf(stderr, "tabulon: %s\n", error.c_str());
        return exitCode(ExitStatus::failed);
    }

    // A terminal without colours would choose the monochrome set at the
    // first start; NO_COLOR is the one sign of that here.
    ScriptConsole console("", noColourWanted() ? VideoMode::monochromeText : VideoMode::colourText);
    for (const KeyCode key : keys) console.addKey(key);
    SystemDoors doors;
    Session session(console);
    // Graphs are drawn and saved as interactively; the pictures are shown to
    // nobody.
    HeadlessPresenter presenter;
    doors.connect(session, presenter);

    // SIGTERM, SIGHUP and SIGINT end a scripted run as the quit command does.
    struct sigaction request {};
    request.sa_handler = noteScriptTermination;
    sigemptyset(&request.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &request, nullptr);
    console.watchTermination(&scriptTermination);
    console.setTerminationHandler([&session, &console, &option] {
        closeAllTables(session);
        if (option.printScreen) std::fputs(screenText(console.shownScreen()).c_str(), stdout);
        reportFailedClose(session);
        std::exit(exitCode(session.endStatus()));
    });

    const int status = exitCode(runScriptedStartup(session, option.editorArguments));
    if (option.printScreen) std::fputs(screenText(console.shownScreen()).c_str(), stdout);
    if (!session.finalMessage.empty()) std::fputs(session.finalMessage.c_str(), stdout);
    return status;
}

// The program run on the terminal.
int runOnTerminal(const OptionChoice& option) {
    if (!haveTextTerminal()) {
        std::fputs("This program must be used in text mode\n", stderr);
        return exitCode(ExitStatus::notTextMode);
    }
    std::unique_ptr<NcursesConsole> terminal = openTerminalConsole();
    if (!terminal) {
        std::fputs("This program must be used in text mode\n", stderr);
        return exitCode(ExitStatus::notTextMode);
    }
    std::atexit(restoreTerminalAtExit);
    SystemDoors doors;
    Session session(*terminal);
    ChafaPresenter presenter(terminal.get(), STDOUT_FILENO, choosePictureProtocol());
    doors.connect(session, presenter);

    // SIGTERM, SIGHUP and SIGINT end the program as the quit command does. No
    // box can wait for a key here: a table that could not be closed cleanly
    // is reported on standard error once the terminal is given back.
    // The handler runs inside the console, so the console is shut down here,
    // never destroyed: the handler's own captures live in it.
    NcursesConsole* const console = terminal.get();
    terminal->setTerminationHandler([&session, &presenter, console] {
        closeAllTables(session);
        restoreUserScreen(session);
        console->present(session.video());
        presenter.end();
        console->shutdown();
        if (!session.finalMessage.empty()) std::fputs(session.finalMessage.c_str(), stdout);
        if (session.closeFailed) {
            std::fprintf(stderr, "tabulon: %s\n", errorMessageText(Error::tableWrite));
            std::exit(exitCode(ExitStatus::closeFailed));
        }
        std::exit(exitCode(ExitStatus::normal));
    });

    const int status = exitCode(runStartup(session, option.editorArguments));
    terminal->present(session.video());
    // Gives the terminal back as it was before the program started, then
    // prints what was kept for after it.
    presenter.end();
    terminal.reset();
    if (!session.finalMessage.empty()) std::fputs(session.finalMessage.c_str(), stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    // Options answer before anything else: no terminal, no configuration file.
    const OptionChoice option = readOptions(arguments);
    switch (option.action) {
        case OptionAction::showHelp:
            std::fputs(usageText().c_str(), stdout);
            return exitCode(ExitStatus::normal);
        case OptionAction::showVersion:
            std::printf("%s\n", std::string(programVersion).c_str());
            return exitCode(ExitStatus::normal);
        case OptionAction::badOption:
            std::fprintf(stderr, "tabulon: %s\n%s", option.problem.c_str(), usageText().c_str());
            return exitCode(ExitStatus::failed);
        case OptionAction::runEditor:
            break;
    }
    // A write past the file-size limit (ulimit -f) then fails with EFBIG, as a
    // write to a full disk fails, and is undone and reported the same way,
    // instead of ending the program halfway through it (a record half
    // written, the terminal left in raw mode). Programs started from here get
    // the signal's default back.
    std::signal(SIGXFSZ, SIG_IGN);
    return option.scripted() ? runScripted(option) : runOnTerminal(option);
}
