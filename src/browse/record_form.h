// The record edit form: one record's fields in a framed window, a line per
// field with its name, each value edited under a mask that suits its type
// (dates as MM/DD/YY, numbers with a fixed point, logicals as one letter).
// A field the user changed is stored back into the record buffer, normalised,
// when the cursor leaves it; the record reaches the file on F10, PgUp or PgDn.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "browse/field_cursor.h"
#include "screen/key_codes.h"
#include "table/clock.h"
#include "table/record_cache.h"
#include "table/table_file.h"

struct Session;
struct Ui;

// Whether the key leaves the field being edited without changing it: Esc,
// Tab, Enter, F2-F10, Up, Down, PgUp, PgDn, Ctrl-PgUp and Ctrl-PgDn.
bool closesField(KeyCode key);

// The colours of the form.
struct RecordFormColours {
    std::uint8_t text = 0x07;     // the window and the fields not being edited
    std::uint8_t frame = 0x07;    // frame and title
    std::uint8_t entry = 0x70;    // the field being edited
    std::uint8_t message = 0x07;  // the box that refuses a field too long
};
// The colours from the program's colour roles.
RecordFormColours recordFormColours(const Ui& ui);

// State of an open form.
struct RecordForm {
    TableFile* table = nullptr;
    RecordCache* cache = nullptr;
    RecordFormColours colours;
    std::span<const std::int16_t> fields;  // field indexes from 0, in display order
    std::int32_t recordNumber = 0;         // 0: a new record the caller appends
    // The record as the form read it (or last wrote it): the file must still
    // hold it when the form writes the record, or another program changed it.
    std::string original;
    int top = 6;                           // row of the top frame line
    int bottom = 0;                        // row of the bottom frame line
    int left = 0;                          // column of the left frame line
    int right = 0;                         // column of the right frame line
    int valueColumn = 0;                   // column of the values
    int firstFieldRow = 0;                 // row on which entry 0 would stand
    int lastVisibleEntry = 0;              // last entry inside the window
    int startFirstFieldRow = 0;
    int startLastVisibleEntry = 0;
    int currentEntry = 0;
    bool insert = false;
};

// What a form edits: `fields` of the table's record buffer, which holds
// record `recordNumber` (0 for a record still to be appended), and the
// table's record cache, kept up to date with what the form writes.
struct FormRecord {
    TableFile& table;
    RecordCache& cache;
    std::span<const std::int16_t> fields;  // field indexes from 0, in display order
    std::int32_t recordNumber = 0;
};

// Runs the form over the record's fields. The window's
// top frame line is on row `top`; insert mode is read from and handed back in
// `insertModeFlag`. F10 closes the form and writes the record (record 0 is
// not written); Esc and F2-F9 close it without writing; PgUp and PgDn write
// the record and move to the previous or next one, read from the file. A
// failed write or read is shown to the user. A record is written only while
// the file still holds it as the form read it: when another program changed
// it meanwhile, "The record was changed by another program" is shown, nothing
// is written, and the form stays open on the record as the file now holds it. Returns the key that closed the form, or 0 when it did
// not open: a listed field longer than 70 characters ("Cannot use with field
// length greater than 70"), no fields, or no room for the window.
KeyCode runRecordForm(Session& session, const FormRecord& record, int top, const RecordFormColours& colours,
                      std::int16_t& insertModeFlag);

// Edits field `field` (index from 0), shown as entry `entry` of the open
// form, in the record buffer. A value the user changed is stored back
// normalised; one left as shown keeps the field's bytes exactly. A changed
// value that is not complete (completeValue) is refused with "The input value
// is not valid" and edited again from its first position, unless the key
// closes the form without writing (Esc, F2-F9). Returns the key that left the
// field.
KeyCode editField(Session& session, RecordForm& form, int field, int entry);

// The form's help window (F1), paged with PgUp/PgDn or Up/Down, closed with Esc.
void showRecordFormHelp(Ui& ui, const RecordFormColours& colours);

// The command "edit current record" (Enter) on the current window: the record
// under the browse cursor, read from the file, in the window's field order, in
// the session's insert mode.
void editCurrentRecord(Session& session);
// The command "append record" (Alt-A) on the current window: a blank record
// in table order, appended on F10 and followed by the next one, until another
// key ends the form.
void appendRecords(Session& session);
