// The error box that shows the messages of table/error_code.h. Callers name an
// ErrorCode and the attribute to draw it in.
#pragma once

#include <cstdint>

#include "table/error_code.h"

struct TableFile;
enum class TableStatus : int;
struct Ui;

// Shows the message in the message box drawn in the low byte of attribute,
// sounding two tones, and returns when the user has pressed a key. When the
// box cannot be opened the tones sound and it returns at once; a code outside
// 0-39 shows nothing.
void showError(Ui& ui, ErrorCode code, std::uint16_t attribute);

// Shows the message for a failed table operation's status (a TableStatus
// other than ok) in "Error Message": the status's own message, or for a
// record that is not there the write or read error, as writing says. A write
// to a table open for reading only shows readOnlyMessage.
void showTableError(Ui& ui, TableStatus tableStatus, bool writing);

// What a command that would write a table open for reading only shows.
inline constexpr const char* readOnlyMessage = "The file is read only";

// For the commands that write the table: when it is open for reading only,
// shows readOnlyMessage in "Error Message" and returns true (the command then
// changes nothing); false otherwise.
bool refuseReadOnly(Ui& ui, const TableFile& table);
