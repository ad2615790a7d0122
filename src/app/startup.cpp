#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

#include "screen/color_scheme.h"
#include "app/command_loop.h"
#include "app/messages.h"
#include "app/title_screen.h"
#include "browse/table_window.h"
#include "browse/table_windows.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/table_file.h"
#include "table/table_name.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;

std::string startDrive = "C:";
std::string startDirectory = "/";
TableNamePrompt askTableName = getFileName;

namespace {

void endProgramAndExit(int status) {
    restoreUserScreen();
    console().present(videoMemory());
    std::exit(status);
}

// Gives the user's screen back and passes the status on.
int leave(int status) {
    restoreUserScreen();
    return status;
}

// The working directory as the picker lists it: ending in "/".
std::string directoryWithSlash(std::string directory) {
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

// Fills the colour roles from the configuration file, creating the file with
// the defaults of the display when there is none. 0, or the exit status.
int readOrCreateConfiguration() {
    if (configurationExists(configurationPath)) {
        // The colours are not known yet: the errors are shown in light grey.
        if (readConfiguration(configurationPath, colorScheme) != ConfigStatus::ok) {
            showError(1, 0x07);
            return ExitStatus::failed;
        }
        return 0;
    }
    const int mode = console().videoMode();
    if (mode == VideoMode::monochromeText) {
        colorScheme = ColorScheme::monochromeDefaults();
        monochromeDisplay = 1;
    } else if (mode >= 0 && mode <= 3) {
        colorScheme = ColorScheme::colourDefaults();
    } else {
        showError(0, 0x07);
        return ExitStatus::notTextMode;
    }
    if (writeConfiguration(configurationPath, colorScheme) != ConfigStatus::ok) {
        showError(1, colorScheme.errorMessage);
        return ExitStatus::failed;
    }
    return 0;
}

// Asks for a table name until one is given; false when the user chose to quit.
bool askForName(TableFile& table) {
    for (;;) {
        std::string name;
        if (askTableName(name) == 0) {
            table.fileName = name;
            return true;
        }
        if (askYesNo("Escape is pressed.", "Do you want to quit the program?", attr(colorScheme.errorMessage)) == 1) {
            return false;
        }
    }
}

// A switch begins with '/'. Here '/' also begins every absolute path, so an
// argument with a second '/' in it is a table's path, not a switch.
bool isSwitch(const std::string& argument) {
    return !argument.empty() && argument[0] == '/' && argument.find('/', 1) == std::string::npos;
}

}  // namespace

void (*endProgram)(int status) = endProgramAndExit;

std::string commandLineTableName(std::string_view argument) { return withTableExtension(argument); }

int runStartup(const std::vector<std::string>& arguments, const StartupEnvironment& environment) {
    saveUserScreen();
    clearRect(0, 0, 24, 79);
    hideCursor();

    try {
        std::string directory = environment.currentDirectory;
        if (directory.empty()) {
            std::error_code error;
            directory = fs::current_path(error).string();
        }
        startDrive = "C:";
        startDirectory = directoryWithSlash(directory);
        configurationPath = configurationPathFor(environment.environment);
    } catch (const std::bad_alloc&) {
        std::fputs("Error : Not enough memory.\n", stdout);
        return ExitStatus::failed;
    }

    if (const int status = readOrCreateConfiguration(); status != 0) return leave(status);

    std::vector<std::string> left;
    if (!arguments.empty()) left.push_back(arguments[0]);
    for (std::size_t i = 1; i < arguments.size(); ++i) left.push_back(arguments[i]);
    // Only the first argument may be a switch; it goes whatever it says.
    if (left.size() > 1 && isSwitch(left[1])) {
        std::string option = left[1];
        for (char& c : option) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        if (option == "/MONO") {
            monochromeDisplay = 1;
            colorScheme.applyMonoSwitch();
        }
        left.erase(left.begin() + 1);
    }

    clearRect(0, 0, 24, 79);
    drawTitle();

    if (left.size() > 2) {
        showError(2, colorScheme.errorMessage);
        return leave(ExitStatus::failed);
    }

    currentWindow = 0;
    lastWindow = 0;
    TableFile& table = tableWindows[0].table;
    if (left.size() == 1) {
        if (!askForName(table)) return leave(ExitStatus::quitAtPrompt);
    } else {
        table.fileName = commandLineTableName(left[1]);
    }
    for (;;) {
        const int status = openTable(table);
        if (status == TableStatus::ok) break;
        showError(tableErrorCode(status, false), colorScheme.errorMessage);
        if (status == TableStatus::noMemory) return leave(ExitStatus::noMemory);
        if (!askForName(table)) return leave(ExitStatus::quitAtPrompt);
    }

    return leave(runEditor());
}

int runEditor() { return runCommandLoop(); }

void closeAllTables() {
    for (TableWindow& window : tableWindows) closeTable(window.table);
}
