// Editing a text field of the record form in the table's code page: the
// value is a run of characters, a cell each, whose bytes in the code page
// always make up the field's length (blanks at the end fill what the
// characters leave). In a single-byte code page that is a character a byte;
// in UTF-8 a character of two or more bytes leaves fewer positions, and a
// character is taken while the bytes still fit.
#pragma once

#include <string>
#include <string_view>

#include "screen/key_codes.h"
#include "table/code_page.h"
#include "table/table_file.h"

struct Session;
struct RecordForm;

// Whether the form edits the field as text: every type but N, D, L and M
// (in either case).
bool takesText(const FieldDescriptor& field);

// What a key did to the text under a TextFieldCursor.
struct TextKeyEffect {
    bool changed = false;  // the value changed: the field is shown again
    bool refused = false;  // a character the code page or the length cannot take
    bool leaves = false;   // the cursor left the field
};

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
    std::size_t index() const { return v_; }
    bool pastEnd() const { return v_ >= value_.size(); }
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
    bool blankAt() const { return value_[v_] == U' '; }
    bool stepBack();
    void deleteAtCursor();
    bool type(char32_t character, bool insert);

    const CodePage& page_;
    std::string stored_;
    std::u32string value_;
    std::size_t length_;
    std::size_t v_ = 0;
    bool changed_ = false;
};

// Edits field `field` (index from 0), shown as entry `entry` of the open
// form, in the record buffer; the bytes go back only when they changed.
// Returns the key that left the field.
KeyCode editTextField(Session& session, RecordForm& form, int field, int entry);
