// Printing a block of records: pages of 55 record lines, each page headed with
// the program name, its page number and the column titles, the record lines
// laid out in the browse window's columns, and a form feed at the end.
#pragma once

#include <cstdint>
#include <string>

#include "table/record_cache.h"
#include "table/table_file.h"

struct Printing;

// How printBlock ended.
enum class BlockPrint {
    printed = 0,
    aborted = 1,    // the user chose Abort at a printer error
    readError = 2,  // a record could not be read; ErrorCode 7 was shown
    noBlock = 3,    // the block is not usable; nothing happened
};

inline constexpr int blockPageLines = 55;  // record lines on a page

// The column-title line of a printed page, in UTF-8: "Rec No." at column 0
// and each field's name as shown (shownFieldName) at the start of its
// column, the columns starting at column 10 with the widths of the browse
// layout (length + 2 from 10 characters on, else 12), counted in characters
// as the record lines' are. It is 299 characters long, longer only where a
// field's name would reach beyond that, so that every column has its title.
std::string blockTitleLine(const TableFile& table);

// The printed line of the record in the table's record buffer, whose index
// (from 0) is n: '*' for a deleted record or a blank, the record number
// n + 1 left-aligned in 7 characters, then every field after two blanks,
// padded to 10 characters except the last, decoded by the table's code page
// and written as UTF-8. No line end.
std::string blockRecordLine(const TableFile& table, std::int32_t n);

// A block as a browse window marks it: its ends (indexes from 0, both
// included; negative before they are marked) and its valid and shown flags
// (1 when set).
struct MarkedBlock {
    std::int32_t begin = -1;
    std::int32_t end = -1;
    int valid = 0;
    int shown = 0;
};

// Prints records block.begin..block.end, reading them through cache, as one
// print job; printer errors are asked about in the "Error Message" colour.
// Does nothing unless the block is both valid and shown. Returns a BlockPrint
// result: printed, aborted (what was sent stays), readError or noBlock.
[[nodiscard]] BlockPrint printBlock(Printing& printing, TableFile& table, RecordCache& cache,
                                    const MarkedBlock& block);
