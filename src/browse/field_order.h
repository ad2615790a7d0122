// Naming fields of the current window's table: one field by its number or
// from a list (filter, statistics, block fields), and several fields in a
// chosen order by numbering them in a list (the record form's field order,
// the sort keys).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/table_file.h"

struct Session;
struct Ui;

// Asks for one field in a small window titled `title` (" Filter ",
// " Statistics "): its number typed in, or, on Up or Down, a pick from the
// list of field names. A number outside 1..fieldCount shows "Wrong number of
// fields" and asks again. Returns the field's index from 0, or -1 when the
// user leaves with Esc or the window cannot be opened.
int chooseField(Ui& ui, const TableFile& table, std::string_view title);
// The same on the current window's table.
int chooseField(Session& session, std::string_view title);

// Lets the user number fields in a list: Enter on a field gives it the next
// number or takes its number away (the higher ones close up), F10 confirms,
// Esc abandons. `list` holds field indexes from 0, first chosen first; it is
// read as the starting choice and, on confirmation, replaced by the new one
// (its size is the number of chosen fields). With `required` set, confirming
// an empty choice shows "No field is selected" and the list stays open.
// Returns 0 when confirmed, 1 when abandoned or when the window cannot be
// opened (the list is unchanged then).
int chooseFieldOrder(Ui& ui, const TableFile& table, bool required, std::vector<std::int16_t>& list);
// The same on the current window's table.
int chooseFieldOrder(Session& session, bool required, std::vector<std::int16_t>& list);

// The "change order" command: the field order of the current window's record
// form, chosen with a choice required.
void changeFieldOrder(Session& session);

// One line of the field order list, in UTF-8 as the lists take their items:
// the mark as " %-3d" (four blanks when the field is not chosen, mark 0)
// followed by the field's name decoded in the table's code page.
std::string fieldOrderLine(int mark, const FieldDescriptor& field, const CodePage& codePage);
