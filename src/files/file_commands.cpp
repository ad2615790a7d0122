/*
 * Runs the four file commands on the current table window. Copy structure, save as text and sort
 * share one path: openNamePrompt draws a popup with an empty field, and readNewFileName loops
 * until it has a usable name and knows how the table, its .cpg and its memo take their places. The
 * popup is then closed and the cursor put back before any work starts. Long work reports on the
 * hint row through showProgress and a RecordCounter; the row is blanked afterwards, and a success
 * leaves the record count there until a key. viewIndex instead picks an index file and shows its
 * header's expression in a popup until a key.
 */
#include "files/file_commands.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "browse/blocks.h"
#include "browse/field_order.h"
#include "browse/session.h"
#include "browse/table_windows.h"
#include "files/copy_structure.h"
#include "files/index_header.h"
#include "files/sort_engine.h"
#include "files/text_export.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/new_file.h"
#include "table/table_name.h"
#include "ui/dialogs.h"
#include "ui/file_picker.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/status_row.h"

namespace {

// The name prompts look like the "Get File" prompt: double frame.
constexpr FrameStyle promptFrameStyle = 1;
// askYesNo shows nothing when both its lines are shorter than this.
constexpr std::size_t shortestQuestion = 28;

// Chooses which name former readNewFileName calls, and whether the .cpg and memo names beside the
// new file are checked.
enum class NameRule {
    table,  // ".DBF" added by the table-name rule
    text,   // no extension added
};

struct NamePrompt {
    std::string_view title;
    std::string_view label;
    int column;  // screen column of the name field
    NameRule rule;
};

// Copy and sort use the table rule, so their names also bring in the .cpg and memo checks; save as
// text checks only its own file.
constexpr NamePrompt copyPrompt{" Copy Structure ", "Name of file to WRITE :                  ", 33, NameRule::table};
constexpr NamePrompt textPrompt{" Save as text file ", "Name of file to SAVE :                  ", 32, NameRule::text};
constexpr NamePrompt sortPrompt{" Save the sorted database as ", "Name of file to SAVE :                  ", 32,
                                NameRule::table};


// The progress text goes to the terminal at once: the work after it shows
// nothing else until it ends.
void showProgress(Ui& ui, std::string_view text) {
    putString(ui, text, attr(ui.colors.helpLine), hintRow, -1);
    ui.console.present(ui.video());
}

// What a finished export or sort wrote, on the hint row until the next key.
void showWritten(Ui& ui, std::uint64_t records, const std::string& name) {
    // One record reads "1 record written to NAME"; zero or two or more read "records".
    showHintUntilKey(ui, std::to_string(records) + (records == 1 ? " record" : " records") + " written to " + name);
}

void showErrorCode(Ui& ui, int code) { showError(ui, errorCodeOf(code), ui.colors.errorMessage); }

// The prompt's popup with its title, its label and an empty name field.
PopupHandle openNamePrompt(Session& session, const NamePrompt& prompt) {
    // A null handle is returned as it is; every caller reports it as no memory and leaves.
    PopupHandle popup = openPopup(session, {12, 4, 16, 75}, promptStyle(session.colors, promptFrameStyle));
    if (!popup) return popup;
    setPopupTitle(session, *popup, prompt.title);
    putWindowText(session, *popup, prompt.label, attr(session.colors.promptLine), 1, 3);
    // Only newNameWidth - 1 blanks are drawn: the buffer's last byte is its terminator, not a
    // typed character.
    putString(session, std::string(newNameWidth - 1, ' '), attr(session.colors.entryLine), newNameRow, prompt.column);
    return popup;
}

// Asks before an existing name is replaced. Returns true for Yes.
bool replaceAgreed(Session& session, const std::string& name) {
    // Any answer other than 1 counts as No. This includes no answer at all, which
    // replaceQuestion's padding keeps from happening on a short first line.
    return askYesNo(session, replaceQuestion(name), "Do you want to replace it?",
                    attr(session.colors.errorMessage)) == 1;
}

// Reads the name at the prompt until one can be used. Returns 0 with the
// formed name and how it and its .cpg (for a table) take their places, 1 when
// the user left with Esc. Every name that exists (a link, dangling or not,
// and a file the user cannot read included) is replaced only after Yes; a
// folder, FIFO, device or socket never is.
int readNewFileName(Session& session, const NamePrompt& prompt, std::string& name, NewTablePlacement& placement) {
    const std::uint8_t entryLine = attr(session.colors.entryLine);
    std::string field(newNameWidth, ' ');
    // inputLine edits this buffer in place; the NUL at its end is never overwritten, including
    // when the field is reset below.
    field.back() = '\0';
    for (;;) {
        const LineExit exit = inputLine(session, field.data(), entryLine, {newNameRow, prompt.column, newNameWidth});
        if (exit == LineExit::escape) return 1;
        // Other exits redraw nothing and read the same field again, with its text kept.
        if (exit != LineExit::enter) continue;  // keys other than Enter and Esc are ignored
        // The formers get all 41 characters, trailing blanks included.
        const std::string_view typed(field.data(), newNameWidth - 1);
        std::string formed;
        int code = prompt.rule == NameRule::table ? formNewTableName(typed, formed) : formTextFileName(typed, formed);
        // A window would go on with a table that lost its name.
        if (code == 0 && isOpenInAWindow(session, formed)) code = errorNumber(Error::fileOpen);
        // Once a code is set, no path or state is looked up; the state stays absent, so only the
        // error is shown.
        const std::string path = code == 0 ? pathForNewFile(formed) : std::string();
        const NameState state = code == 0 ? nameState(path) : NameState::absent;
        std::string codePage;
        std::string memo;
        if (code == 0 && prompt.rule == NameRule::table) {
            // Only a table name brings in a .cpg and a memo name. An empty result from either
            // means there is no such file, and it is treated as absent.
            codePage = newCodePageFile(session.currentTableWindow().table, path);
            memo = newMemoFileName(session.currentTableWindow().table, path);
        }
        const NameState codePageState = codePage.empty() ? NameState::absent : nameState(codePage);
        const NameState memoState = memo.empty() ? NameState::absent : nameState(memo);
        // A name of any of the three that cannot be replaced, or a memo name that is the source
        // table's own memo file, is refused as an open file.
        if (state == NameState::notReplaceable || codePageState == NameState::notReplaceable ||
            memoState == NameState::notReplaceable ||
            (memoState != NameState::absent && isSourceMemoFile(session.currentTableWindow().table, memo))) {
            code = errorNumber(Error::fileOpen);
        }
        if (code != 0) {
            showErrorCode(session, code);
        } else if ((state == NameState::absent || replaceAgreed(session, formed)) &&
                   (codePageState == NameState::absent || replaceAgreed(session, codePage)) &&
                   (memoState == NameState::absent || replaceAgreed(session, memo))) {
            name = formed;
            // Each placement says whether that file takes a new name or replaces an existing one;
            // commit code later acts on it.
            placement.table = state == NameState::absent ? Placement::newName : Placement::replace;
            placement.codePage = codePageState == NameState::absent ? Placement::newName : Placement::replace;
            placement.memo = memoState == NameState::absent ? Placement::newName : Placement::replace;
            return 0;
        }
        // Asked again, on an empty field.
        std::fill(field.begin(), field.end() - 1, ' ');
        putString(session, std::string_view(field.data(), newNameWidth - 1), entryLine, newNameRow, prompt.column);
    }
}

}  // namespace

std::string replaceQuestion(std::string_view name) {
    std::string line = "The file " + std::string(name) + " is already exist";
    if (line.size() < shortestQuestion) {
        const std::size_t pad = shortestQuestion - line.size();
        // Splits the padding with the odd blank on the right. For example, "The file A is already
        // exist" has 27 characters, so pad is 1: no blank on the left and one on the right.
        line = std::string(pad / 2, ' ') + line + std::string(pad - pad / 2, ' ');
    }
    return line;
}

int copyStructure(Session& session) {
    // Saved before the popup opens, and restored on every path once the popup exists.
    const CursorPosition cursor = getCursorPosition(session);
    PopupHandle popup = openNamePrompt(session, copyPrompt);
    if (!popup) {
        showError(session, Error::noMemory, session.colors.errorMessage);
        return 1;
    }
    // Stays 1 both for Esc at the prompt and for a copy that failed.
    int result = 1;
    std::string name;
    NewTablePlacement placement;
    if (readNewFileName(session, copyPrompt, name, placement) == 0) {
        const int code = copyTableStructure(session.currentTableWindow().table, name, session.clock(), placement);
        if (code != 0) {
            showErrorCode(session, code);
        } else {
            result = 0;
        }
    }
    closePopup(popup);
    setCursorPosition(session, cursor.row, cursor.column);
    return result;
}

int saveAsText(Session& session) {
    TableWindow& window = session.currentTableWindow();
    // Checked before any popup opens, so a missing block costs only the error box.
    if (!blockUsable(window)) {
        showError(session, Error::noRange, session.colors.errorMessage);
        return 1;
    }
    const CursorPosition cursor = getCursorPosition(session);
    PopupHandle popup = openNamePrompt(session, textPrompt);
    if (!popup) {
        showError(session, Error::noMemory, session.colors.errorMessage);
        return 1;
    }
    std::string name;
    NewTablePlacement placement;
    const int asked = readNewFileName(session, textPrompt, name, placement);
    // Closed before the save starts, so the window beneath is back on screen while the progress
    // shows.
    closePopup(popup);
    setCursorPosition(session, cursor.row, cursor.column);
    if (asked != 0) return 1;

    showProgress(session, "Saving... Please Wait.");
    RecordCounter counter(session);
    std::uint64_t written = 0;
    // The window's block bounds, narrowed to the 32-bit record indexes the export takes.
    const RecordRange block{static_cast<std::uint32_t>(window.blockBegin), static_cast<std::uint32_t>(window.blockEnd)};
    const int code = saveBlockAsText(window.table, window.cache, block, name, placement.table,
                                     [&](std::uint64_t lines) {
                                         // Keeps the last count reported, which the final message
                                         // shows.
                                         written = lines;
                                         counter.show(lines, "written");
                                     });
    // Cleared whether the save worked or not; the error box or the written message follows.
    blankHintRow(session);
    if (code != 0) {
        showErrorCode(session, code);
        return 1;
    }
    showWritten(session, written, name);
    return 0;
}

int sortFile(Session& session) {
    TableWindow& window = session.currentTableWindow();
    if (!blockUsable(window)) {
        showError(session, Error::noRange, session.colors.errorMessage);
        return 1;
    }
    const CursorPosition cursor = getCursorPosition(session);
    PopupHandle popup = openNamePrompt(session, sortPrompt);
    if (!popup) {
        showError(session, Error::noMemory, session.colors.errorMessage);
        return 1;
    }
    // Shared by the exit after the field list and the exit after the name prompt, so both close
    // the popup and restore the cursor.
    auto leave = [&] {
        closePopup(popup);
        setCursorPosition(session, cursor.row, cursor.column);
    };
    // No field chosen sorts by the whole record.
    std::vector<std::int16_t> fields;
    // Esc in the field list ends the command before any name is asked.
    if (chooseFieldOrder(session, false, fields) != 0) {
        leave();
        return 1;
    }
    // Built from the chosen field indexes. Indexes outside the table are skipped, and an empty
    // result falls back to one key over the whole record.
    const std::vector<SortKey> keys = sortKeysForFields(window.table, fields);
    std::string name;
    NewTablePlacement placement;
    const int asked = readNewFileName(session, sortPrompt, name, placement);
    leave();
    if (asked != 0) return 1;

    showProgress(session, "Sorting... Please Wait.");
    RecordCounter counter(session);
    std::uint64_t written = 0;
    SortProgress progress;
    progress.read = [&](std::uint64_t records) { counter.show(records, "read"); };
    // Only the written count is kept for the final message; the read count is only shown.
    progress.written = [&](std::uint64_t records) {
        written = records;
        counter.show(records, "written");
    };
    SortRequest request;
    request.blockBegin = static_cast<std::uint32_t>(window.blockBegin);
    request.blockEnd = static_cast<std::uint32_t>(window.blockEnd);
    request.keys = keys;
    request.newName = name;
    request.placement = placement;
    request.progress = progress;
    // Builds the new table under no name and gives it the chosen name only when it is complete, so
    // a failure here leaves any old file of that name as it was.
    const int code = sortBlockIntoTable(window.table, window.cache, request, session.clock());
    blankHintRow(session);
    if (code != 0) {
        showErrorCode(session, code);
        return 1;
    }
    showWritten(session, written, name);
    return 0;
}

void viewIndex(Session& session) {
    const std::uint8_t promptLine = attr(session.colors.promptLine);
    const std::uint8_t promptFrame = attr(session.colors.promptFrame);
    std::string chosen;
    const PickerLook look{hintRow, {promptLine, promptFrame, attr(session.colors.menuSelect), 0, true},
                          attr(session.colors.helpLine)};
    // The picker starts in the session's start drive and directory; a "?" in the pattern stands
    // for any one character.
    const int picked = pickFile(session, chosen, "*.n?x", {session.startDrive, session.startDirectory}, look);
    // The picker leaves its folder on the hint row.
    blankHintRow(session);
    if (picked != 0) return;

    IndexHeader header;
    // The header is read before the popup opens, so a file that cannot be read shows only the
    // error.
    if (readIndexHeader(chosen, header) != 0) {
        showError(session, Error::indexRead, session.colors.errorMessage);
        return;
    }
    const CursorPosition cursor = getCursorPosition(session);
    PopupHandle popup = openPopup(session, {6, 15, 11, 65}, listStyle(session.colors));
    if (!popup) {
        showError(session, Error::noMemory, session.colors.errorMessage);
        return;
    }
    constexpr int expressionColumn = 14;
    setPopupTitle(session, *popup, header.title);
    putWindowText(session, *popup, "Expression : ", promptLine, 1, 1);
    // Cut to what the interior holds from its column on.
    putWindowTextLimited(session, *popup, header.expression, promptLine,
                         {1, expressionColumn, popup->rect.width() - 2 - expressionColumn});
    putWindowText(session, *popup, "Press any key to continue", promptFrame, 3, -1);
    // The cursor is hidden while the popup waits, and restored with the saved position once any
    // key closes it.
    hideCursor(session);
    readKey(session);
    closePopup(popup);
    setCursorPosition(session, cursor.row, cursor.column);
}
