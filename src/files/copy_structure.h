// New files written from an open table: the names typed for them, the test
// for a name that is a table still open, and the empty table with another
// table's structure (copy structure). The sort and the text export use the
// same name rules and the same closing of a new table.
//
// The functions return ErrorCodes, ready for showError: 0 when all went well.
#pragma once

#include <string>
#include <string_view>

#include "table/clock.h"
#include "table/table_file.h"

// ErrorCodes these functions and the sort and text export return.
namespace FilesError {
inline constexpr int noMemory = 5;         // "Not enough memory to allocate"
inline constexpr int writeFailed = 6;      // "Error writing the database file"
inline constexpr int readFailed = 7;       // "Error reading the database file"
inline constexpr int indexUnreadable = 17; // "Error reading the index file"
inline constexpr int badFileName = 28;     // "Not an appropriate file name"
inline constexpr int cannotCreate = 29;    // "Error openning the file"
inline constexpr int workFileFailed = 38;  // "Error opening a working file"
}  // namespace FilesError

// The name of a new table typed at the copy-structure and sort prompts:
// trailing blanks removed, upper case, ".DBF" added by the rule every table
// name follows (formTableName). Any length is accepted. Returns 0 and sets
// `name`; 28 when the typed name is empty (blanks only), ends in "/", or
// names a directory (where the new file would be created; `name` is then
// left as it was).
int formNewTableName(std::string_view typed, std::string& name);

// The name typed at the save-as-text prompt: trailing blanks removed, upper
// case, no extension added. Returns 0 and sets `name`; 28 when it is empty,
// ends in "/", or names a directory.
int formTextFileName(std::string_view typed, std::string& name);

// Whether the file that a new file named `name` would replace (looked up as
// createTable looks it up: folders without regard to case, the last component
// exactly) is the file open in `table`: same device and inode, through any
// name or link. False when `table` is closed or no such file exists.
// Creating a table over a file that a window still writes into would mix the
// two, so the commands refuse such a name (ErrorCode 29).
bool isSameFile(const std::string& name, const TableFile& table);

// The folder where a new file named `name` is created ("." for a bare name):
// the sort makes its work files there.
std::string directoryForNewFile(const std::string& name);

// Closes a table that the caller created or wrote, stamping its header with
// the clock's date. Returns closeTable's status (0, or 106 when rewriting the
// header or closing failed).
int closeNewTable(TableFile& table, const Clock& clock);

// Closes a new table whose writing failed and removes its file (a regular
// file only), so that no half-written table is left behind.
void discardNewTable(TableFile& table, const Clock& clock);

// Creates the table `newName` with the structure of the open table `source`
// into `newTable` (createTable), left open for appending. Returns 0; 5 when
// memory runs out; 29 for every other failure (the file cannot be created,
// is a table still open, or its header cannot be written). On failure a file
// that did not exist before is not left behind, and `newTable` is closed.
int createNewTable(const TableFile& source, TableFile& newTable, const std::string& newName);

// Creates the table `newName` (formed by formNewTableName) with the structure
// of the open table `source` and closes it at once: its version byte, record
// length and field descriptors, no records, a header of 32 x fields + 33
// bytes, the clock's date and the end-of-file byte. Returns 0; 29 when it
// cannot be created (nothing is left behind then, and nothing that was not
// created is closed); 5 when memory runs out; 6 when closing it fails (the
// broken file is removed).
int copyTableStructure(const TableFile& source, const std::string& newName, const Clock& clock);
