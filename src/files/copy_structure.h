// New files written from an open table: the names typed for them, the test
// for a name that is a table still open, and the empty table with another
// table's structure (copy structure). The sort and the text export use the
// same name rules and the same closing of a new table.
//
// The functions return the number of an ErrorCode (errorNumber), ready for
// showError: 0 when all went well.
#pragma once

#include <string>
#include <string_view>

#include "table/clock.h"
#include "table/table_file.h"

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

// Creates the table `newName` with the structure of the open table `source`
// into `newTable` (createTable): a file under no name until commitNewTable
// puts it in place, left open for appending. Returns 0; 5 when memory runs
// out; 29 for every other failure (the folder cannot take a new file, the
// name is a table still open, or the header cannot be written). On failure
// nothing is left behind, and `newTable` is closed.
int createNewTable(const TableFile& source, TableFile& newTable, const std::string& newName);

// Creates the table `newName` (formed by formNewTableName) with the structure
// of the open table `source` and puts it in place at once: its version byte,
// record length and field descriptors, no records, a header of 32 x fields +
// 33 bytes, the clock's date and the end-of-file byte, flushed to disk before
// it takes the name. An existing file of that name (or of its .cpg) is
// replaced only as `placement` says. Returns 0; 29 when it cannot be created;
// 5 when memory runs out; 6 when completing or placing it fails (the name is
// then as it was, a file that is there untouched).
int copyTableStructure(const TableFile& source, const std::string& newName, const Clock& clock,
                       NewTablePlacement placement = {});
