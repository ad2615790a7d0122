/*
 * Holds the case-blind record matching behind the search. A field number becomes a byte window
 * inside each record, the text is upper-cased through the code page's table, and RecordScanner
 * does the matching. findRecord hands whole blocks from walkRecords to one scanner and maps the
 * walk's ending onto a SearchStatus. recordMatches and matchOffset test a single record already in
 * memory; matchOffset also locates the bytes to highlight.
 */
#include "query/search.h"

#include "browse/table_windows.h"
#include "screen/unicode.h"
#include "table/field_text.h"

namespace {

// The window is [first, end) in record bytes: a field with dataAddress 11 and length 5 gives {11,
// 16}. Field 0, or a number beyond fieldCount, gives {1, recordLength}.
MatchWindow matchWindow(const TableFile& table, int field) {
    if (field >= 1 && field <= table.fieldCount) {
        const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(field - 1)];
        return {descriptor.dataAddress, descriptor.dataAddress + descriptor.length};
    }
    return {1, table.header.recordLength};  // after the deletion flag
}

}  // namespace

std::string searchKey(std::string_view typed, const CodePage& codePage) {
    // An empty or all-blank text gives an empty key.
    const std::size_t last = typed.find_last_not_of(' ');
    return upperCaseText(last == std::string_view::npos ? std::string_view{} : typed.substr(0, last + 1),
                         codePage.upperCaseBytes());
}

std::vector<std::string> searchFieldItems(const TableFile& table) {
    std::vector<std::string> items{"=ALL="};
    for (const FieldDescriptor& field : table.fields) {
        items.push_back(encodeUtf8(shownFieldName(table.codePage, field)));
    }
    return items;
}

ErrorCode searchErrorCode(const SearchOutcome& outcome) {
    switch (outcome.status) {
    case SearchStatus::notFound: return Error::noSuchKey;
    case SearchStatus::fieldTooShort: return Error::fieldLongerThanKey;
    case SearchStatus::readFailed: return tableErrorCode(outcome.tableStatus, false);
    case SearchStatus::found:
    case SearchStatus::stopped: break;
    }
    return ErrorCode{};
}

bool recordMatches(const TableFile& table, const char* record, std::string_view key, int field) {
    const UpperBytes upper = table.codePage.upperCaseBytes();
    RecordScanner scanner(upper, upperCaseText(key, upper), table.header.recordLength, matchWindow(table, field));
    // The record is scanned as a run of one, so firstMatch returns 0 for a hit and 1, the count,
    // for none.
    return scanner.firstMatch(record, 1) == 0;
}

std::optional<std::size_t> matchOffset(const TableFile& table, const char* record, std::string_view key, int field) {
    const MatchWindow window = matchWindow(table, field);
    // An empty key or empty window gives nothing here, whereas recordMatches counts an empty key
    // as a hit.
    if (key.empty() || window.first >= window.end) return std::nullopt;
    const UpperBytes upper = table.codePage.upperCaseBytes();
    const std::string bytes =
        upperCaseText(std::string_view(record + window.first, window.end - window.first), upper);
    // Both sides are upper-cased byte for byte, so a hit at 3 in a window starting at 11 is offset
    // 14 in the record.
    const std::size_t at = bytes.find(upperCaseText(key, upper));
    if (at == std::string::npos) return std::nullopt;
    return window.first + at;
}

SearchOutcome findRecord(TableFile& table, RecordCache& cache, const SearchRequest& request, Interrupt& interrupt) {
    const UpperBytes upper = table.codePage.upperCaseBytes();
    const std::string key = upperCaseText(request.text, upper);
    const MatchWindow window = matchWindow(table, request.field);
    // Only a real field is checked for length; the whole-record window, when shorter than the key,
    // simply yields no hit.
    if (request.field >= 1 && request.field <= table.fieldCount && window.end - window.first < key.size()) {
        return {SearchStatus::fieldTooShort, request.from, TableStatus::ok};
    }
    // refreshTable gives the current record count, so a request reaching past it stops at the last
    // record that exists.
    const std::uint32_t to = std::min(request.to, refreshTable(table));
    RecordScanner scanner(upper, key, table.header.recordLength, window, request.kernel);
    // The one scanner looks at each block; it returns the hit's place within the block, or count
    // when the block holds none.
    const WalkOutcome walk = walkRecords(
        table, cache, request.from, to, interrupt,
        [&](const char* records, std::uint32_t, std::uint32_t count) { return scanner.firstMatch(records, count); },
        request.source);
    switch (walk.status) {
    case WalkStatus::found: return {SearchStatus::found, walk.index, TableStatus::ok};
    case WalkStatus::stopped: return {SearchStatus::stopped, walk.index, TableStatus::ok};
    case WalkStatus::readFailed: return {SearchStatus::readFailed, walk.index, walk.tableStatus};
    case WalkStatus::completed: break;
    }
    // completed means every record before to was looked at without a hit.
    return {SearchStatus::notFound, walk.index, TableStatus::ok};
}
