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
#include <vector>

#include "table/clock.h"
#include "table/memo_file.h"
#include "table/new_file.h"
#include "table/record_cache.h"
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
// puts it in place, left open for appending (its records as the source's
// file stores them). Returns 0; 5 when memory runs out; 7 when the source's
// own header cannot be read; 29 for every other failure (the folder cannot
// take a new file, the name is a table still open, or the header cannot be
// written). On failure
// nothing is left behind, and `newTable` is closed.
int createNewTable(const TableFile& source, TableFile& newTable, const std::string& newName);

// Creates the table `newName` (formed by formNewTableName) with the structure
// of the open table `source` and puts it in place at once: its version byte,
// record length and field descriptors, no records, a header of 32 x fields +
// 33 bytes (a Visual FoxPro or dBASE 7 table, or one read into the shown
// layout, gets the source's own header, as createTable says), the clock's
// date and the end-of-file byte, flushed to disk before
// it takes the name; a source with memo fields gives it an empty memo file
// of the same kind (startNewMemoFile). An existing file of that name (or of
// its .cpg or memo file) is replaced only as `placement` says. Returns 0; 29 when it cannot be created;
// 5 when memory runs out; 6 when completing or placing it fails (the name is
// then as it was, a file that is there untouched).
int copyTableStructure(const TableFile& source, const std::string& newName, const Clock& clock,
                       NewTablePlacement placement = {});

// The memo file of a new table made from `source` and to take the name
// `newPath` (as pathForNewFile gives it): its extension replaced by the memo
// kind's (".DBT" or ".FPT", in lower case when the table's is). Empty when
// the source has no memo field.
std::string newMemoFileName(const TableFile& source, const std::string& newPath);

// Whether `path` is the memo file of the open table `source` (through any
// name or link): a new table's memo file never replaces it.
bool isSourceMemoFile(const TableFile& source, const std::string& path);

// A new table's memo file while the table is made: a file under no name beside
// it, of the source's memo kind and block size, and the source's memo file to
// copy texts from (when it can be read).
struct NewMemoFile {
    NewFile file;
    MemoWriter writer;
    MemoFile source;
    std::vector<int> fields;  // the memo fields, from 0
};

// Starts the memo file of `created`, a table made from `source` by
// createNewTable, when the source has memo fields: an empty memo file with a
// valid header. Returns 0 (also when no memo file is needed: memo.file is then
// not open); 29 when it cannot be made; 6 when its header cannot be written.
int startNewMemoFile(const TableFile& source, const TableFile& created, NewMemoFile& memo);

// Copies the memos of `record` (a record of the source as its file stores
// it) into the new memo file and rewrites its references to them. A memo the source's memo file does not
// hold (the file missing or damaged) becomes an empty one. Returns 0; 7 when
// the disk fails a read; 6 when a write fails.
int copyRecordMemos(const TableFile& source, NewMemoFile& memo, char* record);

// Puts a table made by createNewTable in place with its memo file (when one
// was started), the memo file after the table. Returns 0; 6 when completing
// or placing either fails (the memo file's name is checked before the table is
// placed, so a memo name taken meanwhile leaves nothing placed).
int commitNewTableWithMemo(TableFile& created, NewMemoFile& memo, const Clock& clock, NewTablePlacement placement);

// What a sort of `source` moves of each record: the record as shown, where
// the sort keys lie, followed, for a table read into the shown layout, by
// the record as the file stores it, which is what the new table gets (a sort
// moves whole stored records). The length of that; 0 when it is longer than
// the 65535 bytes a sorted record may take.
std::size_t sortedRecordLength(const TableFile& source);

// Fetches record n of `source` through `cache` (fetchRecord) and points
// `moved` at it as a sort moves it: the record buffer itself, or `buffer`
// holding the shown and the stored record. Returns 0, or the table status
// of the failed read.
[[nodiscard]] TableStatus fetchSortedRecord(TableFile& source, RecordCache& cache, std::uint32_t n,
                                            std::vector<char>& buffer, const char*& moved);

// The record as the file stores it within a record moved by the sort.
const char* storedPartOf(const TableFile& source, const char* moved);
