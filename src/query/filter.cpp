/*
 * Tests field values against a FilterCondition and walks a table for the first match.
 * PreparedFilter trims and converts the filter's value once. Its matches() trims each field value
 * the same way, reduces the comparison to an order of -1, 0 or 1, and lets related() check that
 * order against the chosen relation. findFilteredRecord runs matches over the record blocks that
 * walkRecords hands it and turns the walk's status into a FilterOutcome.
 */
#include "query/filter.h"

#include "table/number_text.h"

// Indexed by FilterComparison values; the picker's chosen index is stored as the comparison.
const char* const comparisonEntries[FilterComparison::count] = {
    "Greater Than", "Smaller Than", "Greater Than Equal", "Smaller Than Equal", "Equal To",
};

const char* const comparisonPhrases[FilterComparison::count] = {
    "is greater than ", "is smaller than ", "is greater than or equal to ", "is smaller than or equal to ",
    "is equal to ",
};

namespace {

std::string_view withoutTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    // An empty or all-blank text gives an empty view.
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// The text a C string function sees: up to the first NUL.
std::string_view asCString(std::string_view text) {
    const std::size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// -1, 0 or 1 as strcmp orders the two texts: byte by byte, unsigned.
int compareBytes(std::string_view a, std::string_view b) {
    // A prefix orders first, so "AB" is below "ABC". Any sign and size of result is clamped to -1,
    // 0 or 1.
    const int order = a.compare(b);  // char_traits<char> compares as unsigned char
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

template <class T>
int compareValues(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// order compares the field value with the filter value: greater than 0 means the field is greater.
// Any other comparison value matches nothing.
bool related(int order, int comparison) {
    switch (comparison) {
    case FilterComparison::greater: return order > 0;
    case FilterComparison::smaller: return order < 0;
    case FilterComparison::greaterOrEqual: return order >= 0;
    case FilterComparison::smallerOrEqual: return order <= 0;
    case FilterComparison::equal: return order == 0;
    default: return false;
    }
}

// The filter with its value read once, for the walk.
class PreparedFilter {
public:
    // filter_ and text_ refer to the caller's filter, which must outlive this object. The number
    // and the date are both read whatever the type.
    explicit PreparedFilter(const FilterCondition& filter)
        : filter_(filter), text_(withoutTrailingBlanks(asCString(filter.text))),
          number_(decimalValue(text_)), date_(integerValue(text_)) {}

    bool matches(std::string_view fieldValue) const {
        const std::string_view value = withoutTrailingBlanks(asCString(fieldValue));
        int order = 0;
        switch (filter_.type) {
        // Both sides lose trailing blanks first, so "ABC  " is equal to "ABC".
        case 'C': order = compareBytes(value, text_); break;
        case 'N': {
            // Both sides read alike; a NaN cannot come from decimal text.
            order = compareValues(decimalValue(value), number_);
            break;
        }
        // An eight-digit date such as "19940307" becomes 19940307, so numeric order follows
        // calendar order.
        case 'D': order = compareValues(integerValue(value), date_); break;
        default: return false;
        }
        return related(order, filter_.comparison);
    }

private:
    const FilterCondition& filter_;
    std::string_view text_;
    double number_;
    std::int32_t date_;
};

}  // namespace

bool filterTypeAccepted(char type) { return type == 'C' || type == 'N' || type == 'D'; }

// Prepares the filter on each call; findFilteredRecord prepares it once for the whole walk.
bool filterMatches(const FilterCondition& filter, std::string_view fieldValue) {
    return PreparedFilter(filter).matches(fieldValue);
}

ErrorCode filterErrorCode(const FilterOutcome& outcome) {
    switch (outcome.status) {
    case FilterStatus::notFound: return Error::noMoreFilterMatch;
    case FilterStatus::wrongType: return Error::fieldTypeNotCnd;
    case FilterStatus::readFailed: return tableErrorCode(outcome.tableStatus, false);
    case FilterStatus::found:
    case FilterStatus::stopped: break;
    }
    return ErrorCode{};
}

FilterOutcome findFilteredRecord(TableFile& table, RecordCache& cache, std::uint32_t from, std::uint32_t to,
                                 const FilterCondition& filter, Interrupt& interrupt) {
    // Returns before anything is read, with index set to from.
    if (!filterTypeAccepted(filter.type)) return {FilterStatus::wrongType, from, TableStatus::ok};
    const PreparedFilter prepared(filter);
    // A field index outside the table compares an empty value: an equal-to filter on empty text
    // then matches every record.
    const bool haveField = filter.field >= 0 && filter.field < table.fieldCount;
    const FieldDescriptor field = haveField ? table.fields[static_cast<std::size_t>(filter.field)] : FieldDescriptor{};
    to = std::min(to, refreshTable(table));
    const std::size_t recordLength = table.header.recordLength;
    const WalkOutcome walk = walkRecords(
        table, cache, from, to, interrupt, [&](const char* records, std::uint32_t, std::uint32_t count) {
            for (std::uint32_t k = 0; k < count; ++k) {
                const char* record = records + k * recordLength;
                if (prepared.matches(haveField ? fieldText(record, field) : std::string_view{})) return k;
            }
            return count;
        });
    switch (walk.status) {
    case WalkStatus::found: return {FilterStatus::found, walk.index, TableStatus::ok};
    case WalkStatus::stopped: return {FilterStatus::stopped, walk.index, TableStatus::ok};
    case WalkStatus::readFailed: return {FilterStatus::readFailed, walk.index, walk.tableStatus};
    case WalkStatus::completed: break;
    }
    return {FilterStatus::notFound, walk.index, TableStatus::ok};
}

std::string filterExpressionText(std::string_view fieldName, int comparison, std::string_view value) {
    std::string text(withoutTrailingBlanks(asCString(fieldName)));
    text += ' ';
    if (comparison >= 0 && comparison < FilterComparison::count) text += comparisonPhrases[comparison];
    text += value;
    // An empty value would leave a trailing blank after the phrase; trimming the whole text drops
    // it: "NAME is equal to".
    return std::string(withoutTrailingBlanks(text));
}
