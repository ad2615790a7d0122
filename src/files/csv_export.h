// Saving a block of records as CSV (RFC 4180) for spreadsheets and scripts:
// a first line of field names, then one line per live record, fields
// separated by commas and quoted where they hold a comma, a quote or a line
// break (a quote doubled), every line ended by CR LF, the whole file in UTF-8
// decoded from the table's code page. Values as a user reads them: character
// fields without trailing blanks, numbers without the blanks around them (as
// stored, never rounded again; the binary numeric types as shown), dates as
// YYYY-MM-DD (empty when blank), logicals as stored; memo fields hold their
// texts from the memo file (binary memos are empty).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "table/table_file.h"

class TableMemos;

// Whether a text-export name asks for CSV: it ends in ".csv", in any case.
bool isCsvName(std::string_view name);

// Appends the line of field names.
void appendCsvHeader(const TableFile& table, std::string& text);

// Appends the line of the record in the table's record buffer, record n
// (from 1) of the table. A memo field gets its text read through `memos`,
// decoded from the table's code page; it is empty without `memos`, for a
// binary memo, and when the memo file is missing or damaged.
void appendCsvLine(const TableFile& table, std::string& text, TableMemos* memos = nullptr, std::uint32_t n = 0);
