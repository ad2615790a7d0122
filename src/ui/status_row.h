// The status row (row 4) above the table windows and the key-help row (row 24)
// below them: their texts, their columns and the writers of what changes on
// them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

struct Ui;

// Key-help texts of row 24, 80 characters each.
inline constexpr std::string_view keyHelpNormal =
    "F1-Help  F2-Close  F3-Open  F4-Mark Beg  F5-Mark End  F6-Find Next  F10-Exit    ";
inline constexpr std::string_view keyHelpEditing =
    "F1-Help  F10-End  ESC-Abort  Home  End  PgUp  PgDn  Ctl-PgUp  Ctl-PgDn  INS  DEL";
inline constexpr std::string_view keyHelpAppending =
    "F1-Help   F10-Next   ESC-Abort   Home   End   Ctl-PgUp   Ctrl-PgDn   INS   DEL  ";

// Status row columns.
namespace StatusColumn {
inline constexpr int indicator = 0;    // "^K", "^Q", "^QF"
inline constexpr int current = 14;     // current record number, up to column 24
inline constexpr int fileName = 25;    // up to 38 characters
inline constexpr int totalLabel = 65;  // "Total :"
inline constexpr int total = 73;       // record count, up to the row's end
}  // namespace StatusColumn

// Where the status row's parts stand for a table of `count` records. Up to
// 9,999,999 records they stand at the StatusColumn places. A longer count
// moves itself and "Total :" left, so that it ends at the row's end, and
// widens the current number's place to hold its digits, a blank and "Del",
// which moves the file name right; the name gets what lies between, less two
// blanks before "Total :".
struct StatusLayout {
    int currentEnd = 24;     // last column of the current number's place
    int fileName = StatusColumn::fileName;
    int fileNameWidth = 38;  // characters of the name at most
    int totalLabel = StatusColumn::totalLabel;
    int total = StatusColumn::total;
};
StatusLayout statusLayout(std::int64_t count);

// Writes a key-help text on row 24 in "Footer Line".
void showKeyHelp(Ui& ui, std::string_view text);

// Row 23, the hint row: prompts' hints and the progress texts of long commands.
inline constexpr int hintRow = 23;
// Blanks the first `width` cells of the hint row in "Help Line".
void blankHintRow(Ui& ui, int width = 80);
// Writes text on the hint row at column (80 - length) / 2, in "Help Line",
// and brings the terminal up to date: a progress text is seen while the work
// it announces runs, not only at the next wait for a key.
void showHintText(Ui& ui, std::string_view text);
// Shows text as showHintText does and keeps it there until the next key
// (Ui::hintUntilKey): what a finished command did.
void showHintUntilKey(Ui& ui, std::string_view text);
// Blanks the hint row when it holds such a text.
void endHintUntilKey(Ui& ui);

// Shows a count of records done at the right end of the hint row, beside a
// progress text, at most every 100 ms, bringing the terminal up to date with
// it: a long command shows that it is alive.
class RecordCounter {
public:
    explicit RecordCounter(Ui& ui);
    // "412000 records read": the count and what was done to them.
    void show(std::uint64_t records, std::string_view done);

private:
    Ui& ui_;
    std::chrono::steady_clock::time_point last_;
};

// Writes the current record number at column 14, left-aligned, in "Header
// Line", and "Del" after it when the record is marked deleted: at column 19
// for numbers of up to four digits, one blank after the number otherwise.
// The rest of the number's place is blanked, so that nothing of a longer
// number or of a mark stays behind.
void writeStatusCurrent(Ui& ui, const StatusLayout& layout, std::int64_t number, bool deleted);

// Writes the file name (UTF-8, as the file system has it; cut to the layout's
// width), "Total :" and the record count, left-aligned, in "Header Line",
// blanking everything else from the name's column to the row's end. A table
// open for reading only gets " [R/O]" after its name, the name cut shorter to
// keep it.
void writeStatusFileAndTotal(Ui& ui, const StatusLayout& layout, std::string_view name, std::int64_t count,
                             bool readOnly = false);
