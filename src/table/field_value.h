// A field's value as the views, the printout, the form and the commands that
// compute with fields read it: its name, its bytes as text, as a number and as
// an integer, and the layout of a record's fields in columns.
#pragma once

#include <string>
#include <string_view>

#include "table/table_file.h"

// The field's name: the bytes of its descriptor up to the first NUL (at most 10).
std::string fieldName(const FieldDescriptor& field);

// The type letter in upper case: the editor treats 'n' as 'N' and so on.
char upperType(char type);

// The type the commands treat the field as, by what its row shows: 'N' for
// every numeric type (F, I, B, O, Y ...), 'C' for a value shown as text that
// is no character field (a date-time, a varchar), else upperType(field.type).
char shownType(const FieldDescriptor& field);

// The field's type as the information screen shows it: its stored letter,
// with "<length>" for its stored length.
std::uint16_t storedFieldLength(const FieldDescriptor& field);

// Field k's (from 1) bytes, trailing blanks kept, in `record`, a record of the
// table's layout (its record buffer, a cache slot); the view points into
// `record`. Empty when k is out of range. A field of any type byte, 0 included,
// is given.
std::string_view fieldText(const TableFile& table, const char* record, int k);

// The number at the start of `text`, read as the C library's atof reads a
// decimal number in the "C" locale: leading white space, a sign, digits with at
// most one point, an exponent (e or E, a sign, digits) when digits follow it;
// reading stops at the first byte that cannot continue the number, and never
// goes past the end of `text`. 0 when no digit comes first. A number too large
// for a double gives an infinity, as atof does. Hexadecimal numbers and the
// words inf and nan are no numbers in a table: they give 0, so the result is
// never a NaN.
double fieldNumber(std::string_view text);

// The integer at the start of `text`, read as atoi and strtol read it: leading
// white space, a sign, decimal digits; 0 when no digit comes first. A number
// beyond the range of long gives LONG_MAX or LONG_MIN, as strtol does.
long fieldInteger(std::string_view text);

// The width of a field's column in the browse view and the printout: its
// length and two blanks, and at least 12 so that short fields and their names
// stay readable.
int columnWidth(const FieldDescriptor& field);

// Fields firstField to lastField (from 1; clamped to the table's fields) of
// `record` laid out in their columns: each field's bytes, padded with blanks to
// 10 when shorter, and two blanks between fields. The last field is padded too
// unless padLast is false. Every field in the range is shown, whatever its type
// byte. Empty when the range holds no field.
//
// The browse view's row is recordLine(table, record, firstField, lastField);
// the printout's record line is the record number and deletion mark, then two
// blanks, then recordLine(table, record, 1, table.fieldCount, false).
std::string recordLine(const TableFile& table, const char* record, int firstField, int lastField,
                       bool padLast = true);

// Every field of `record`, as the browse view lays them out.
std::string recordLine(const TableFile& table, const char* record);
