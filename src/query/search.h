// Finding the next record that holds a text, without regard to the case of
// the letters of the table's code page (CodePage::upperCaseBytes): anywhere in the record (a match may run across the
// border of two fields, never across two records or into the deletion flag)
// or inside one field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/search_kernel.h"
#include "table/record_walk.h"
#include "table/code_page.h"
#include "table/record_cache.h"
#include "table/table_file.h"

// The search text (bytes in the table's code page) as it is kept with the
// window: trailing blanks removed and the letters in upper case (other bytes
// as typed).
std::string searchKey(std::string_view typed, const CodePage& codePage = CodePage());

// The items of the " Fields " list, in UTF-8: "=ALL=" and then every field's
// name as shown (shownFieldName) in table order. The chosen item's position
// is the search field (0 for the whole record, k for field k).
std::vector<std::string> searchFieldItems(const TableFile& table);

enum class SearchStatus {
    found,          // index holds the record's index (from 0)
    notFound,       // ErrorCode 13
    stopped,        // the user stopped it: nothing to show
    readFailed,     // tableErrorCode(tableStatus, false) to show (7 for a missing record)
    fieldTooShort,  // ErrorCode 12: the field is shorter than the text; nothing was read
};

struct SearchOutcome {
    SearchStatus status = SearchStatus::notFound;
    std::uint32_t index = 0;
    TableStatus tableStatus = TableStatus::ok;
};

// The ErrorCode to show for an outcome, 0 when nothing is shown (found, stopped).
[[nodiscard]] ErrorCode searchErrorCode(const SearchOutcome& outcome);

// Whether the record's bytes match the text (searchKey form): field 0 looks
// at every starting place from byte 1 on, so a match may cross from one field
// into the next; field k (from 1) looks inside that field only. A field
// outside the table looks at the whole record.
bool recordMatches(const TableFile& table, const char* record, std::string_view key, int field);

// Where the text (searchKey form) first lies in the record, as an offset into
// it, looked for where recordMatches looks; nothing when it is not there.
std::optional<std::size_t> matchOffset(const TableFile& table, const char* record, std::string_view key, int field);

// What findRecord looks for, and where.
struct SearchRequest {
    // The records with indexes from..to-1; to is clamped to the record count.
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    // The text (any case; trailing blanks are part of it, so pass it through
    // searchKey first).
    std::string_view text;
    // 0: the whole record; k (from 1): field k. A field number the table does
    // not have (a search repeated in another table) searches the whole record.
    int field = 0;
    // How the records are read and scanned: the fastest ways unless a test
    // asks for another.
    ScanKernel kernel = fastestScanKernel();
    RunSource source = RunSource::mapped;
};

// Looks at the records of the request in order, straight from the file, for
// the first that holds the text in the whole record or in the field. A field
// shorter than the text ends with fieldTooShort before anything is read. The
// interrupt is checked about every 20 ms (its interval); a found record is
// left in the record buffer, read through the cache.
SearchOutcome findRecord(TableFile& table, RecordCache& cache, const SearchRequest& request, Interrupt& interrupt);
