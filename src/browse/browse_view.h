// The browse display of the current table window: one record per row, the
// visible fields side by side, the cursor row and the marked block in their
// colours, the status row's numbers, deletion mark and file name; and the
// commands that move over records and fields. Everything works on the current
// window's view (topRecord, cursorRow ...), and reads records through the window's cache,
// so no command costs more on a long table than on a short one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "table/table_file.h"

struct Session;

// The record line of the record buffer for fields firstField..lastField (from
// 1): each field's stored text (trailing blanks kept), padded with blanks to
// 10 characters when shorter, the fields joined by two blanks.
std::string formatRecordLine(const TableFile& table, int firstField, int lastField);
// The record line of the current window's record buffer for its visible fields.
std::string formatRecordLine(Session& session);

// Draws records from..to (indexes from 0) of the current window: text and
// colour, at most shownWidth characters a row; records past the table's end
// are skipped. The current record also sets the deletion mark. Returns 0, or 1
// when a record could not be read (ErrorCode 7 has been shown, the rows
// before it are drawn).
int drawRows(Session& session, std::int32_t from, std::int32_t to);
// Gives rows from..to their colour without writing their text, reading each
// record as drawRows does (the deletion mark included). Returns as drawRows.
int recolourRows(Session& session, std::int32_t from, std::int32_t to);
// Every row of the current window's view, drawn or recoloured as above.
int drawWindowRows(Session& session);
int recolourWindowRows(Session& session);

// Writes the current record number (row 4, column 14), the file name and the
// record count with "Total :" in "Header Line", every digit of both numbers
// (statusLayout places them), and moves the window's scroll-bar thumb to the
// current record's place in the table.
void showStatus(Session& session);
// Writes the current window's file name on the status row (row 4, column 25
// up to 9,999,999 records, at most 38 characters) with "Total :" and the
// record count after it.
void showFileName(Session& session);
// Shows "Del" beside the current record number when the current record is
// marked deleted, blanks otherwise. The mark stands at row 4, column 19; a
// record number of five digits or more pushes it right, one blank after the
// number. Commands that change the current record's deletion flag call
// this rather than writing the mark themselves. The mark is kept in
// session.deletedMarkOn, which showStatus writes again.
void showDeletedMark(Session& session, bool deleted);

// Moves the scroll-bar thumb of the current window to the current record.
void updatePositionMarker(Session& session);

// Makes record index n current, placing it near the middle of the window
// (the last page when n is near the end), and draws every row.
void centreOnRecord(Session& session, std::int32_t n);

// Scrolls the current window sideways by whole fields, as Left and Right do,
// until field k (from 1) is among the fields shown; the rows are drawn again
// when it moved. Returns whether it moved.
bool scrollToField(Session& session, int k);

// Shows `length` bytes of the current record from byte `offset` of the
// record buffer (the deletion flag is byte 0) as what a search found: the
// window is scrolled (scrollToField) to the field holding the first byte,
// and the characters of those bytes in the fields on the window are painted
// in "Marked Block" on the current row (a match may run on into the next
// field). They stay so until endFoundMark. Nothing for a place in no field.
void showFoundBytes(Session& session, std::size_t offset, std::size_t length);
// Gives the row that showFoundBytes painted its colours back, when that
// window and record are still on the screen; the command loop calls it at
// every key. Nothing when no row is painted.
void endFoundMark(Session& session);

// The navigation commands.
void cursorUp(Session& session);        // Up: one record up, scrolling at the top row
void cursorDown(Session& session);      // Down: one record down, scrolling at the bottom row
void fieldLeft(Session& session);       // Left: the view one field to the left
void fieldRight(Session& session);      // Right: the view one field to the right
// PgUp (keypad 9) and PgDn (keypad 3). Keys typed while the page is drawn
// are taken: a further PgUp or PgDn (exactly that key) skips on by a page
// without drawing the one in between, and any other key is dropped.
void pageUp(Session& session);
void pageDown(Session& session);
void windowTop(Session& session);       // Home, keypad 7: the cursor to the window's first row
void windowBottom(Session& session);    // End, keypad 1: the cursor to the window's last record row
void fileTop(Session& session);         // Ctrl-PgUp: the first record
void fileBottom(Session& session);      // Ctrl-PgDn: the last record
// Ctrl-J: asks for a record number in the " Goto Record " prompt and centres
// on it; a number outside the table shows ErrorCode 9 and asks again; Esc
// changes nothing. The entry takes four digits, or as many as the record
// count has.
void gotoRecord(Session& session);
