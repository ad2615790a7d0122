// The information screen and the printed information: a table's file name,
// size figures, last-update date and field list, shown in a window (with the
// free memory) or printed.
#pragma once

#include <cstdint>
#include <string>

#include "table/table_file.h"

// Measures the memory still available to the program, in bytes.
using FreeMemoryProbe = std::int64_t (*)();
// Installs the probe the information screen asks (not owned); nullptr leaves
// none, and the free memory then shows as 0. Returns the previous probe.
FreeMemoryProbe installFreeMemoryProbe(FreeMemoryProbe probe);

// The free-memory value as the information screen writes it:
// "300000 bytes (292 K)" for 300000.
std::string freeMemoryText(std::int64_t bytes);

// Shows the information window over rows 5-22 until the user presses ESC;
// PgDn/Down and PgUp/Up page through the field list five fields at a time.
// The screen and cursor are as before when it returns. Shows nothing when the
// window cannot be opened.
void showTableInfo(const TableFile& table);

// The printed information, as one print job: header, file facts, the field
// list on one page and a form feed. Returns 0 when everything was printed,
// 1 when the user abandoned printing after a printer error.
int printTableInfo(const TableFile& table);
