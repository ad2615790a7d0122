// The information screen and the printed information: a table's file name,
// size figures, last-update date and field list, shown in a window (with the
// free memory) or printed.
#pragma once

#include <cstdint>
#include <string>

#include "table/table_file.h"

struct Printing;

// The free-memory value as the information screen writes it:
// "300000 bytes (292 K)" for 300000.
std::string freeMemoryText(std::int64_t bytes);

// "Code page : 1252": the table's code page as the information screen and
// its printout show it.
std::string codePageText(const TableFile& table);

// "Type : Visual FoxPro": the kind of table its version byte makes it, as the
// information screen and its printout show it.
std::string tableKindText(const TableFile& table);

// Shows the information window over rows 5-22 until the user presses ESC;
// PgDn/Down and PgUp/Up page through the field list five fields at a time.
// The free memory is asked of printing.freeMemory (0 without one). The
// screen and cursor are as before when it returns. Shows nothing when the
// window cannot be opened.
void showTableInfo(Printing& printing, const TableFile& table);

// The printed information, as one print job: header, file facts, the field
// list on one page and a form feed. Returns 0 when everything was printed,
// 1 when the user abandoned printing after a printer error.
int printTableInfo(Printing& printing, const TableFile& table);
