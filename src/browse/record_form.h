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

#include "screen/key_codes.h"
#include "table/clock.h"
#include "table/record_cache.h"
#include "table/table_file.h"

struct Session;
struct Ui;

// A field's editable characters and the mask they are shown under: one '_'
// per editable position and literal characters ('/' in dates, '.' in
// numbers) that the cursor skips.
struct FieldEdit {
    char type = 'C';      // the field's type letter in upper case
    std::string value;    // as many characters as the mask has '_'
    std::string mask;
    std::string century;  // date fields: the two characters the year began with
};

// The value and mask of a field from its stored characters (`length` of
// them): C and M as stored; N by its value (read as atof reads it), laid out
// right-aligned with the field's decimals, the point taken out, blanks when
// the field is blank and stars when the value does not fit; D reordered to
// month, day, two-digit year; L its one character. Any other type letter is
// edited as C is.
FieldEdit editableValue(const FieldDescriptor& field, std::string_view stored);

// The mask with every '_' replaced by the next character of the value: the
// text the form shows for the field.
std::string maskedText(const FieldEdit& edit);

// Whether a field of this type (either case) takes the typed character: L
// only T and F, N only digits and the blank, D only digits, M nothing, C and
// other types every printable character. Control characters are never typed
// into a field.
bool acceptsCharacter(char type, unsigned char character);

// The field's stored characters (`length` of them) for an edited value,
// normalised by type: L in upper case; a date with month and day capped
// (month at most 12, day at most 31) and the kept century in front, or eight
// blanks when month, day and year are blank; numbers right-aligned, with "0"
// before an empty integer part and the fraction filled with zeros from its
// first character that is not a digit. `stored` is what the field held, for
// the characters the value does not cover. A two-digit year typed into a date
// without a century takes the century that puts the year at most 20 years
// after the clock's today.
std::string storedValue(const Clock& clock, const FieldDescriptor& field, const FieldEdit& edit,
                        std::string_view stored);

// Whether an edited value may be stored: a date must be whole (six digits)
// or empty (six blanks); a partly typed one would leave a date no program
// reads. Every other value may.
bool completeValue(const FieldEdit& edit);

// Whether the key leaves the field being edited without changing it: Esc,
// Tab, Enter, F2-F10, Up, Down, PgUp, PgDn, Ctrl-PgUp and Ctrl-PgDn.
bool closesField(KeyCode key);

// What a key did to the field under a FieldCursor.
struct FieldKeyEffect {
    // The value changed from the cursor's place on: the whole field is shown
    // again (before the typed character, when there is one).
    bool redraw = false;
    // A character was typed at mask position `typedColumn`.
    bool typed = false;
    char character = 0;
    int typedColumn = 0;
    // The cursor left the field: past its last position, or Ctrl-Left on its
    // first.
    bool leaves = false;
};

// The cursor of a field being edited: its place in the value and on the
// mask (always on a '_', or past the end), and the editing keys that work on
// the editable positions: Right, Left, Home, End, Ctrl-Right and Ctrl-Left
// (words of non-blanks), Backspace, Del and Ctrl-T (delete a word or a run of
// blanks; the rest moves left and blanks enter at the end) and typed
// characters (typed over, or inserted pushing the rest right, the last
// character falling off). Keys it does not know change nothing.
class FieldCursor {
public:
    explicit FieldCursor(FieldEdit edit);

    const FieldEdit& edit() const { return edit_; }
    // Position in the value and on the mask.
    std::size_t index() const { return v_; }
    std::size_t column() const { return m_; }
    // Past the last editable position (at once when the mask has none).
    bool pastEnd() const { return m_ >= edit_.mask.size(); }

    FieldKeyEffect press(KeyCode key, bool insert);

private:
    void home();
    void advance();
    bool stepBack();
    bool blankAt() const { return edit_.value[v_] == ' '; }
    void deleteAtCursor();

    FieldEdit edit_;
    std::size_t v_ = 0;
    std::size_t m_ = 0;
};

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

// Runs the form over `fields` of the table's record buffer, which holds
// record `recordNumber` (0 for a record still to be appended). The window's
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
KeyCode runRecordForm(Session& session, TableFile& table, RecordCache& cache, int top,
                      const RecordFormColours& colours,
                      std::int16_t& insertModeFlag, std::span<const std::int16_t> fields,
                      std::int32_t recordNumber);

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
