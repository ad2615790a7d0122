// Saving a block of records as a plain text file: one line per live record,
// the fields in their stored width with one blank between two fields, each
// line ended by CR LF. Deleted records are left out; there is no header line
// and no end-of-file byte. A name ending in ".csv" gets CSV instead
// (csv_export.h).
#pragma once

#include <cstdint>
#include <string>

#include "table/new_file.h"
#include "table/record_cache.h"
#include "table/record_range.h"
#include "table/record_walk.h"
#include "table/table_file.h"

// Appends the line of the record in the table's record buffer: every field's
// stored characters in table order (trailing and leading blanks kept), one
// blank between two fields, then CR LF. A record of fields NAME C(10) and
// AGE N(3) holding JONES and 42 gives "JONES       42\r\n".
void appendTextLine(const TableFile& table, std::string& text);

// Writes the live records of the block (indexes from 0, both included) of
// `table`, read through `cache`, into the text file `fileName`
// (as formTextFileName forms it). The file is built under no name in its
// folder, flushed to disk, and only then takes the name: an existing file of
// that name is replaced only with Placement::replace, and never when it is a
// folder, FIFO or device. Returns 0; 29 when the file cannot be created or the
// name is the file of `table` itself (which the export reads); 7 when a
// record cannot be read, 5 when memory runs out, 6 when a write or placing the
// file fails. On any failure nothing is left behind and the name holds what
// it held. `written`, when set, is told the count of lines written.
int saveBlockAsText(TableFile& table, RecordCache& cache, RecordRange block, const std::string& fileName,
                    Placement placement = Placement::newName, const RecordProgress& written = {});
