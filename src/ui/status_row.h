// The status row (row 4) above the table windows and the key-help row (row 24)
// below them: their texts, their columns and the writers of what changes on
// them.
#pragma once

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
inline constexpr int total = 73;       // record count, up to the row's end
}  // namespace StatusColumn

// Writes a key-help text on row 24 in "Footer Line".
void showKeyHelp(Ui& ui, std::string_view text);

// Writes a number on the status row at `column`, left-aligned, in "Header
// Line", blanking the rest of its place (up to the file name, or to the row's
// end) so that a shorter number leaves no digits of a longer one behind.
void writeStatusNumber(Ui& ui, int column, std::int64_t number);

// Blanks the file name's place on the status row and writes the name there
// (UTF-8, as the file system has it), at most 38 characters, in "Header
// Line". A table open for reading only gets " [R/O]" after its name, the
// name cut shorter to keep it.
void writeStatusFileName(Ui& ui, std::string_view name, bool readOnly = false);
