// Cutting a field's value out of the current record and pasting it into a
// field of the current record of any window. The cut leaves the record as it
// is; the cut buffer keeps the value and its field type until the next cut,
// so one value can be pasted any number of times.
#pragma once

#include <cstdint>
#include <string>

#include "table/table_file.h"

struct Session;

// What Ctrl-X cut last (session.cutBuffer; filled is false before the first
// cut).
struct CutBuffer {
    bool filled = false;
    char type = 0;            // the field's type letter, upper case
    std::string value;        // the field's stored characters, trailing blanks kept
    std::uint8_t length = 0;  // the field's length and decimals
    std::uint8_t decimals = 0;
    // The table file the value came from: a memo field holds a block number
    // in that table's own memo file.
    std::string sourcePath;
    // The code page of that table: text pasted into a table of another code
    // page is written in that one.
    CodePage codePage;
};

// How a pasted value is stored in the field `destination`, whose type matches
// the cut one. Characters and the other types are stored as putField does:
// cut to the field's length or padded with blanks. A number is stored
// right-aligned, in the field's own decimals when they differ from the cut
// field's; a blank number stays blank. Returns false when the number needs
// more characters than the field has (result unchanged then).
bool pastedFieldValue(const FieldDescriptor& destination, const CutBuffer& cut, std::string& result);

// Ctrl-X: asks for a field of the current window's table (" Cut Field ") and
// keeps the current record's value of it. Returns 0 when a value was cut; 1
// when the user left with Esc or the record could not be read (ErrorCode 7
// shown), the cut buffer unchanged.
int cutField(Session& session);

// Ctrl-V: asks for a field of the current window's table (" Paste Field "),
// puts the cut value into the current record as the file holds it and writes
// it back, under one lock on the record's bytes (changeRecord), and draws
// its row again. Returns 0 when the record was written; 1 otherwise: nothing
// cut yet (ErrorCode 25), Esc, a field of another type than the cut one, or a
// memo field of another table than the one it was cut from (ErrorCode 26), a
// number too long for the field or text with a character the table's code
// page cannot hold (ErrorCode 9), a table open for reading only ("The file is
// read only"), or a record that cannot be read (7) or written (6). Text is
// cut to the field's length on a whole character.
int pasteField(Session& session);

// The commands of the command table: cutField and pasteField, their results
// already shown to the user.
void cutFieldCommand(Session& session);
void pasteFieldCommand(Session& session);
