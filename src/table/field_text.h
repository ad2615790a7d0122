// A table's field values as the screen and the printout show them: the
// field's bytes decoded by the table's code page, one character a byte, so
// that a value takes as many columns as its field has bytes (a UTF-8 value
// shorter in characters than in bytes is padded with blanks).
#pragma once

#include <string>
#include <string_view>

#include "table/table_file.h"

// The characters of bytes of the table (a field's value, or any part of a
// record), as many as there are bytes.
std::u32string decodeField(const TableFile& table, std::string_view bytes);

// A field's name as every place that names a field shows it: the bytes of
// its descriptor up to the first NUL decoded in the table's code page, one
// character for each character of the name (a UTF-8 name is not padded to
// its bytes), a byte that begins no character as U+FFFD; cut to at most
// `columns` characters.
std::u32string shownFieldName(const CodePage& codePage, const FieldDescriptor& field,
                              std::size_t columns = std::u32string::npos);

// recordLine (field_value.h) with each field decoded: the same columns, the
// same padding, a character where recordLine has a byte.
std::u32string recordText(const TableFile& table, const char* record, int firstField, int lastField,
                          bool padLast = true);
