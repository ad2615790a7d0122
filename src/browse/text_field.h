// Editing a text field of the record form in the table's code page: the
// value is a run of characters, a cell each, whose bytes in the code page
// always make up the field's length (blanks at the end fill what the
// characters leave). In a single-byte code page that is a character a byte;
// in UTF-8 a character of two or more bytes leaves fewer positions, and a
// character is taken while the bytes still fit.
#pragma once

#include <string>
#include <string_view>

#include "browse/field_cursor.h"
#include "screen/key_codes.h"
#include "table/code_page.h"
#include "table/table_file.h"

struct Session;
struct RecordForm;

// Whether the form edits the field as text: every type but N, D, L and M
// (in either case).
bool takesText(const FieldDescriptor& field);

// Edits field `field` (index from 0), shown as entry `entry` of the open
// form, in the record buffer; the bytes go back only when they changed.
// Returns the key that left the field.
KeyCode editTextField(Session& session, RecordForm& form, int field, int entry);
