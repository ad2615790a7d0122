#include "app/startup.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "base/ascii.h"
#include "app/command_loop.h"
#include "app/config_file.h"
#include "app/title_screen.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "screen/color_scheme.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/table_file.h"
#include "table/table_name.h"
#include "ui/dialogs.h"
#include "ui/drive_map.h"
#include "ui/messages.h"

namespace fs = std::filesystem;

namespace {

// Gives the user's screen back and passes the status on.
ExitStatus leave(Screen& screen, ExitStatus status) {
    restoreUserScreen(screen);
    return status;
}

// Shows an error that ends start-up, and returns the status it ends with.
// The status is kept in the session first, so that a run whose key script
// runs out at the error box ends with it all the same.
ExitStatus stopWith(Session& session, ErrorCode code, std::uint8_t attribute, ExitStatus status) {
    session.exitStatus = status;
    showError(session, code, attribute);
    return status;
}

// The working directory as the picker lists it: ending in "/".
std::string directoryWithSlash(std::string directory) {
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

// Fills the colour roles from the configuration file, creating the file with
// the defaults of the display when there is none. ExitStatus::normal, or the
// status the run ends with.
ExitStatus readOrCreateConfiguration(Session& session) {
    if (configurationExists(session.configurationPath)) {
        // The colours are not known yet: the errors are shown in light grey.
        if (readConfiguration(session.configurationPath, session.colors) != ConfigStatus::ok) {
            return stopWith(session, Error::configFile, 0x07, ExitStatus::failed);
        }
        return ExitStatus::normal;
    }
    const int mode = session.console.videoMode();
    if (mode == VideoMode::monochromeText) {
        session.colors = ColorScheme::monochromeDefaults();
        session.monochromeDisplay = true;
    } else if (mode >= 0 && mode <= 3) {
        session.colors = ColorScheme::colourDefaults();
    } else {
        return stopWith(session, Error::notTextMode, 0x07, ExitStatus::notTextMode);
    }
    if (writeConfiguration(session.configurationPath, session.colors) != ConfigStatus::ok) {
        return stopWith(session, Error::configFile, session.colors.errorMessage, ExitStatus::failed);
    }
    return ExitStatus::normal;
}

// Asks for a table name until one is given; false when the user chose to quit.
bool askForName(Session& session, TableFile& table) {
    for (;;) {
        std::string name;
        const int answer = session.askTableName ? session.askTableName(session, name) : getFileName(session, name);
        if (answer == 0) {
            table.fileName = name;
            return true;
        }
        if (askYesNo(session, "Escape is pressed.", "Do you want to quit the program?",
                     attr(session.colors.errorMessage)) == 1) {
            return false;
        }
    }
}

// The file a table name on the command line opens, or its formed name when
// there is no such file (opening then fails and says so).
std::string commandLineTable(const std::string& argument) {
    const std::string formed = commandLineTableName(argument);
    const std::string found = findTableFile(argument, formed);
    return found.empty() ? formed : found;
}

// A switch begins with '/'. Here '/' also begins every absolute path: an
// argument that names an existing table (/sales.dbf) or has a second '/' in
// it (/home/me/sales) is a table's path, not a switch.
bool isSwitch(const std::string& argument) {
    if (argument.empty() || argument[0] != '/' || argument.find('/', 1) != std::string::npos) return false;
    return findTableFile(argument, commandLineTableName(argument)).empty();
}

// The arguments (the program's name first) with "--" and a leading switch
// taken out; the switch /MONO chooses the monochrome colours.
std::vector<std::string> argumentsAfterSwitch(Session& session, const std::vector<std::string>& arguments) {
    // "--" ends the options: the arguments after it are names, never
    // switches. It is dropped here.
    std::vector<std::string> left;
    std::size_t firstName = arguments.size();
    if (!arguments.empty()) left.push_back(arguments[0]);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--" && firstName == arguments.size()) {
            firstName = left.size();
            continue;
        }
        left.push_back(arguments[i]);
    }
    // Only the first argument may be a switch; it goes whatever it says.
    if (left.size() > 1 && firstName > 1 && isSwitch(left[1])) {
        const std::string option = asciiUpperText(left[1]);
        if (option == "/MONO") {
            session.monochromeDisplay = true;
            session.colors.applyMonoSwitch();
        }
        left.erase(left.begin() + 1);
    }
    return left;
}

}  // namespace

std::string commandLineTableName(std::string_view argument) { return withTableExtension(argument); }

ExitStatus runStartup(Session& session, const std::vector<std::string>& arguments,
                      const StartupEnvironment& environment) {
    saveUserScreen(session);
    clearRect(session, 0, 0, 24, 79);
    hideCursor(session);

    try {
        std::string directory = environment.currentDirectory;
        if (directory.empty()) {
            std::error_code error;
            directory = fs::current_path(error).string();
        }
        const DrivePlace place = placeOnDrives(session.driveMap(), directoryWithSlash(directory));
        session.startDrive = place.drive;
        session.startDirectory = place.directory;
        session.configurationPath = configurationPathFor(environment.environment);
    } catch (const std::bad_alloc&) {
        std::fputs("Error : Not enough memory.\n", stdout);
        return ExitStatus::failed;
    }

    if (const ExitStatus status = readOrCreateConfiguration(session); status != ExitStatus::normal) {
        return leave(session, status);
    }

    const std::vector<std::string> left = argumentsAfterSwitch(session, arguments);

    clearRect(session, 0, 0, 24, 79);
    drawTitle(session);

    if (left.size() > 2) {
        return leave(session, stopWith(session, Error::argumentCount, session.colors.errorMessage, ExitStatus::failed));
    }

    // Until the editor runs, a run cut short (a key script running out at the
    // prompt or at an error box before it) ends as quitting at the prompt.
    session.exitStatus = ExitStatus::quitAtPrompt;

    session.currentWindow = 0;
    session.lastWindow = 0;
    TableFile& table = session.tableWindows[0].table;
    if (left.size() == 1) {
        if (!askForName(session, table)) return leave(session, ExitStatus::quitAtPrompt);
    } else {
        table.fileName = commandLineTable(left[1]);
    }
    for (;;) {
        const TableStatus status = openTable(table);
        if (status == TableStatus::ok) break;
        if (status == TableStatus::noMemory) session.exitStatus = ExitStatus::noMemory;
        showTableError(session, status, false);
        if (status == TableStatus::noMemory) return leave(session, ExitStatus::noMemory);
        if (!askForName(session, table)) return leave(session, ExitStatus::quitAtPrompt);
    }

    return leave(session, runEditor(session));
}

ExitStatus runEditor(Session& session) { return runCommandLoop(session); }

void closeAllTables(Session& session) {
    for (TableWindow& window : session.tableWindows) {
        if (closeTable(window.table, session.clock()) != TableStatus::ok) session.closeFailed = true;
    }
}

void closeTablesThenWindows(Session& session) {
    closeAllTables(session);
    if (session.currentTableWindow().window != nullptr) closeAllWindows(session);
}
