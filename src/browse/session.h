// The session: the whole state of one run of the editor. Start-up creates it,
// every command receives it, and a test builds a fresh one around a headless
// console. It holds the doors to the system (console, drives, printer, free
// memory, clock) through the layers' parts it extends, the table windows
// (the current one's slot holding its view), and what the editor keeps between
// commands (cut buffer, insert mode, picker place, menu, quit request).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "browse/cut_paste.h"
#include "browse/graph_settings.h"
#include "browse/table_window.h"
#include "print/printing.h"
#include "screen/rect.h"
#include "table/clock.h"

// Exit statuses of the program.
enum class ExitStatus {
    normal = 0,
    failed = 1,        // configuration file, arguments, no memory for window 0
    quitAtPrompt = 2,  // Yes to "Do you want to quit the program?"
    noMemory = 3,      // the first table cannot be held in memory
    noRecords = 4,     // window 0 cannot be set up
    notTextMode = 5,
    closeFailed = 6,   // a changed table's header could not be brought up to date
    keysRanOut = 7,    // a key script ended while a question or a prompt waited
};

// The number the process ends with for a status.
[[nodiscard]] constexpr int exitCode(ExitStatus status) { return static_cast<int>(status); }

struct Session;

// Asks for a table name (the "Get File" prompt): 0 with the name in `name`,
// 1 when the user left the prompt with Escape.
using TableNamePrompt = std::function<int(Session& session, std::string& name)>;

struct Session : Printing {
    using Printing::Printing;

    // The current window: its slot holds the view the browse commands move.
    TableWindow& currentTableWindow() { return tableWindows[static_cast<std::size_t>(currentWindow)]; }
    const TableWindow& currentTableWindow() const { return tableWindows[static_cast<std::size_t>(currentWindow)]; }
    // The current window's record cache, kept in its slot.
    RecordCache& currentCache() { return currentTableWindow().cache; }
    // The current record's index (from 0): topRecord + cursorRow of the current window.
    std::int32_t currentRecordIndex() const {
        return currentTableWindow().topRecord + currentTableWindow().cursorRow;
    }
    // Asks the command loop to end after the running command, with the status.
    void requestEnd(ExitStatus status) {
        quitRequested = true;
        exitStatus = status;
    }

    // Door: today's date for the headers of changed tables.
    const Clock& clock() const { return clockDoor != nullptr ? *clockDoor : localClock; }
    const Clock* clockDoor = nullptr;
    LocalClock localClock;

    // Slots 0..lastWindow are in use, in the order the tables were opened.
    std::array<TableWindow, maxTableWindows> tableWindows;
    int currentWindow = 0;
    int lastWindow = 0;
    // Where the next table window is created.
    Rect newWindowRect{5, 0, 22, 79};
    // "Del" is shown beside the current record number.
    bool deletedMarkOn = false;

    // What Ctrl-X cut last.
    CutBuffer cutBuffer;
    // Insert mode of the record form, kept for the whole run (off at start).
    std::int16_t insertMode = 0;
    // The field the search looks in, for every window: 0 the whole record,
    // k field k; set by the field list of each new search.
    std::int16_t searchField = 0;
    // Set while a row shows what a search found in the block colour: the
    // window's slot and the record. The command loop gives the row its own
    // colours back at the next key (endFoundMark).
    struct FoundMark {
        bool shown = false;
        int slot = 0;
        std::int32_t record = 0;
    } foundMark;

    // The graphs' doors, titles and graphics state.
    GraphSettings graphs;

    // Where the file picker lists files; the picker changes both in place.
    // The start drive is "C:"; the start directory ends in "/".
    std::string startDrive = "C:";
    std::string startDirectory = "/";
    // The prompt that asks for a table when none is named or the named one
    // cannot be opened, and after the last window closed: "Get File".
    TableNamePrompt askTableName;

    // The configuration file of the colours.
    std::string configurationPath;

    // The menu the menu bar opens on: the one used last (0, "File", at start).
    std::int16_t menuState = 0;
    // Set by the quit command and by requestEnd; the loop ends after the
    // command that set it, with exitStatus. Before the loop runs, start-up
    // keeps in exitStatus the status of a run cut short where it stands.
    bool quitRequested = false;
    ExitStatus exitStatus = ExitStatus::normal;
    // A table could not be closed cleanly (its header was not brought up to
    // date; the message has been shown): the run ends with closeFailed.
    bool closeFailed = false;
    // The status the run ends with: exitStatus, or closeFailed when a table
    // could not be closed cleanly and the run would otherwise end as normal or
    // as the user's quit at the "Get File" prompt.
    [[nodiscard]] ExitStatus endStatus() const {
        const bool overridable = exitStatus == ExitStatus::normal || exitStatus == ExitStatus::quitAtPrompt;
        return closeFailed && overridable ? ExitStatus::closeFailed : exitStatus;
    }
    // Printed on standard output once the terminal has been given back.
    std::string finalMessage;
};
