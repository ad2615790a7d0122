// The commands that write a new file from the current window's table or read
// an index file: copy structure (Alt-B), save as text (menu File), sort file
// (Alt-S) and view Index (Alt-V). Each asks for what it needs in its own
// popup, reports failures through the error box and leaves the screen and the
// cursor as it found them.
//
// The name prompts share their rules: trailing blanks removed, upper case;
// copy structure and sort add ".DBF" by the table-name rule, save as text adds
// nothing. An empty name or one that names a folder shows ErrorCode 28; a
// name that is a table open in any window (by any name or link), or a FIFO,
// device or socket, shows ErrorCode 29; any other name that exists (a link,
// dangling or not, included) is replaced only after Yes to "The file ... is
// already exist" / "Do you want to replace it?", and so is a .cpg that a new
// table would replace beside it; each of these asks for the name again. Esc
// at the prompt ends the command.
//
// Every new file is built under no name beside its target, completed and
// flushed to disk, and only then takes the name (see table/new_file.h): a
// failure or a kill leaves the old file as it was or the new one complete.
#pragma once

#include <string>
#include <string_view>

struct Session;
struct Ui;

// The prompt's name field: screen row 14, 42 bytes (41 characters typed).
inline constexpr int newNameRow = 14;
inline constexpr int newNameWidth = 42;

// Copies the current table's structure into a new empty table. Returns 0 when
// the table was written; 1 when the user left with Esc or the table could not
// be written (ErrorCode 29 when it cannot be created, 5 or 6 otherwise).
int copyStructure(Session& session);

// Saves the live records of the current window's block as a text file.
// Returns 0 when the file was written; 1 otherwise (no usable block:
// ErrorCode 15; Esc; the file cannot be created: 29; a record cannot be read:
// 7; a write fails: 6).
int saveAsText(Session& session);

// Sorts the current window's block by key fields chosen in the field list
// into a new table; the table on screen is not changed. Returns 0 when the
// new table was written; 1 otherwise (no usable block: ErrorCode 15; Esc in
// the field list or at the prompt; no work area: 5; a record cannot be read:
// 7; a work file cannot be made: 38; the new table cannot be created: 29,
// with nothing left behind; writing it fails: 6).
int sortFile(Session& session);

// Shows the key expression in the header of an index file chosen in the file
// picker on "*.n?x", and waits for a key. A file that cannot be read shows
// ErrorCode 17.
void viewIndex(Session& session);

// The first line of the replace question for a file: "The file NAME is
// already exist", padded with blanks on both sides to the 28 characters
// below which the question would not be shown at all.
std::string replaceQuestion(std::string_view name);
