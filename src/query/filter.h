// Finding the next record whose value in one field stands in a relation to a
// typed value: character fields compared as bytes, numeric fields as numbers
// (read as atof reads them), date fields as whole numbers (read as atoi reads
// them, so a date is typed as its eight digits, year, month, day).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "browse/filter_condition.h"
#include "table/record_walk.h"
#include "table/record_cache.h"
#include "table/table_file.h"

// The list entries ("Greater Than" ...) and the phrases of the shown
// expression ("is greater than " ...), by filterComparison.
extern const char* const comparisonEntries[FilterComparison::count];
extern const char* const comparisonPhrases[FilterComparison::count];

// Whether a field of this type can be filtered: C, N or D (upper case only).
// Otherwise ErrorCode 21 is shown.
bool filterTypeAccepted(char type);

// Whether a field value (as stored: trailing blanks and anything after a NUL
// are ignored) stands in the filter's relation to its value. A comparison
// outside 0-4 matches nothing.
bool filterMatches(const FilterCondition& filter, std::string_view fieldValue);

enum class FilterStatus {
    found,       // index holds the record's index (from 0)
    notFound,    // ErrorCode 22
    stopped,     // the user stopped it: nothing to show
    readFailed,  // tableErrorCode(tableStatus, false) to show (7 for a missing record)
    wrongType,   // ErrorCode 21: the filter's type is not C, N or D; nothing was read
};

struct FilterOutcome {
    FilterStatus status = FilterStatus::notFound;
    std::uint32_t index = 0;
    TableStatus tableStatus = TableStatus::ok;
};

// The ErrorCode to show for an outcome, 0 when nothing is shown (found, stopped).
[[nodiscard]] ErrorCode filterErrorCode(const FilterOutcome& outcome);

// Looks at the records with indexes from..to-1 (to is clamped to the record
// count) through the cache, in order, for the first whose field filter.field
// matches (filterMatches). A field the table does not have holds an empty
// value. The interrupt is checked about every 20 ms (its interval); a found
// record is left in the record buffer.
FilterOutcome findFilteredRecord(TableFile& table, RecordCache& cache, std::uint32_t from, std::uint32_t to,
                                 const FilterCondition& filter, Interrupt& interrupt);

// The sentence that "show expression" shows: the field's name without its
// trailing blanks, a blank, the comparison's phrase and the value, with the
// trailing blanks of the whole removed: "PRICE is greater than or equal to 100".
// A comparison outside 0-4 has no phrase.
std::string filterExpressionText(std::string_view fieldName, int comparison, std::string_view value);
