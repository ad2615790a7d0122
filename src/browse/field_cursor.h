// The models of the record form's field editors: a field's value and the
// mask it is shown under, the cursor in them and what each editing key does,
// and how a value is laid out for editing and stored back by type. The form
// only draws what these hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "screen/key_codes.h"
#include "screen/line_cursor.h"
#include "table/clock.h"
#include "table/code_page.h"
#include "table/table_file.h"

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
// first character that is not a digit. A number's minus sign is kept (before
// the digits after the leading blanks) unless the number is zero; a sign
// without digits is 0. `stored` is what the field held, for
// the characters the value does not cover. A two-digit year typed into a date
// without a century takes the century that puts the year at most 20 years
// after the clock's today.
std::string storedValue(const Clock& clock, const FieldDescriptor& field, const FieldEdit& edit,
                        std::string_view stored);

// Whether an edited value may be stored: a date must be whole (six digits)
// or empty (six blanks); a partly typed one would leave a date no program
// reads. Every other value may.
bool completeValue(const FieldEdit& edit);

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
// character falling off). Besides what acceptsCharacter lets into the type, a
// number takes "-" in its integer part, and "." there when it has decimals:
// what was typed before the cursor is right-aligned in the integer part and
// the cursor moves to the first decimal. Keys it does not know change
// nothing.
class FieldCursor {
public:
    explicit FieldCursor(FieldEdit edit);

    const FieldEdit& edit() const { return edit_; }
    // Position in the value, and on the mask: the index-th '_'.
    std::size_t index() const { return index_; }
    std::size_t column() const;
    // Past the last editable position (at once when the mask has none).
    bool pastEnd() const { return index_ >= edit_.value.size(); }

    FieldKeyEffect press(KeyCode key, bool insert);

private:
    bool move(KeyCode key, FieldKeyEffect& effect);
    bool erase(KeyCode key, FieldKeyEffect& effect);
    void type(KeyCode key, bool insert, FieldKeyEffect& effect);
    // Where a number's integer part ends: at the point, or at the end of a
    // number without decimals.
    std::size_t integerEnd() const;
    // Whether the character may be typed at the cursor: what the type
    // accepts, and a minus sign in a number's integer part.
    bool takes(char character) const;
    // A point typed into the integer part of a number with decimals: what
    // the integer part holds before the cursor moves to its right end, and
    // the cursor to the first decimal. Anywhere else it is refused.
    void typePoint(FieldKeyEffect& effect);
    bool stepBack();
    void deleteAtCursor() { lineText::deleteAt(edit_.value, index_, edit_.value.size()); }

    FieldEdit edit_;
    std::size_t index_ = 0;
};

// What a key did to the text under a TextFieldCursor.
struct TextKeyEffect {
    bool changed = false;  // the value changed: the field is shown again
    bool refused = false;  // a character the code page or the length cannot take
    bool leaves = false;   // the cursor left the field
};

// Text fields are edited in the table's code page: the value is a run of
// characters, a cell each, whose bytes in the code page always make up the
// field's length (blanks at the end fill what the characters leave).
// The cursor of a text field, with the editing keys of the form: Right,
// Left, Home, End, Ctrl-Right and Ctrl-Left (words of non-blanks), Backspace,
// Del and Ctrl-T (delete a word or a run of blanks; the rest moves left and
// blanks enter at the end) and typed characters (typed over, or inserted
// pushing the rest right, characters at the end falling off). A typed
// character the code page has no bytes for is refused; so is one typed over
// another when its bytes do not fit in the blanks at the end.
class TextFieldCursor {
public:
    // The field's stored bytes (its length of them).
    TextFieldCursor(const CodePage& page, std::string_view stored);

    TextKeyEffect press(KeyCode key, bool insert);

    // The cursor's character index, which is its column in the field.
    std::size_t index() const { return index_; }
    bool pastEnd() const { return index_ >= value_.size(); }
    // The characters as the form shows them: a cell each, blanks up to the
    // field's length.
    std::u32string shown() const;
    // The bytes to store: the stored bytes themselves until a key changed the
    // value.
    std::string bytes() const;
    bool changed() const { return changed_; }

private:
    std::size_t byteCount(char32_t character) const;
    std::size_t totalBytes() const;
    void padToLength();
    bool move(KeyCode key, TextKeyEffect& effect);
    bool stepBack();
    void deleteAtCursor();
    bool type(char32_t character, bool insert);

    const CodePage& page_;
    std::string stored_;
    std::u32string value_;
    std::size_t length_;
    std::size_t index_ = 0;
    bool changed_ = false;
};
