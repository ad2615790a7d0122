#include "query/search.h"

#include <array>
#include <cstring>

#include "browse/table_windows.h"

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ULL;

// The eight bytes with a to z turned into A to Z, all at once: a byte is a
// lower-case letter when its low seven bits lie in 0x61..0x7A and its top bit
// is clear; its 0x20 bit is then cleared.
std::uint64_t upperWord(std::uint64_t x) {
    const std::uint64_t low7 = x & (0x7F * ones);
    const std::uint64_t fromA = low7 + (0x80 - 'a') * ones;      // top bit set from 'a' on
    const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * ones;  // top bit set after 'z'
    const std::uint64_t lower = (fromA ^ pastZ) & ~x & (0x80 * ones);
    return x ^ (lower >> 2);
}

// Each byte's upper-case form in the table's code page.
using UpperBytes = std::array<std::uint8_t, 256>;

// Copies size bytes into `to` in upper case: eight ASCII bytes at a time,
// bytes beyond ASCII through the code page's table.
void copyUpper(char* to, const char* from, std::size_t size, const UpperBytes& upper) {
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + at, 8);
        if ((word & (0x80 * ones)) == 0) {
            word = upperWord(word);
            std::memcpy(to + at, &word, 8);
            continue;
        }
        for (std::size_t i = at; i < at + 8; ++i) {
            to[i] = static_cast<char>(upper[static_cast<unsigned char>(from[i])]);
        }
    }
    for (; at < size; ++at) {
        to[at] = static_cast<char>(upper[static_cast<unsigned char>(from[at])]);
    }
}

// Where in each record a match may lie: it starts at or after byte `first`
// and ends at or before byte `end` of the record.
struct MatchWindow {
    std::size_t first;
    std::size_t end;
};

MatchWindow matchWindow(const TableFile& table, int field) {
    if (field >= 1 && field <= table.fieldCount) {
        const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(field - 1)];
        return {descriptor.dataAddress, descriptor.dataAddress + descriptor.length};
    }
    return {1, table.header.recordLength};  // after the deletion flag
}

// The first of `count` upper-cased records of recordLength bytes that holds
// the upper-case key inside its window; count when none does. One substring
// search runs over all the records: a hit that begins before a record's
// window goes on from the window's start, one that runs past its end from the
// next record's window.
std::uint32_t firstMatch(const char* records, std::uint32_t count, std::size_t recordLength, MatchWindow window,
                         std::string_view key) {
    if (window.end < window.first || window.end - window.first < key.size()) return count;
    if (key.empty()) return 0;
    const std::size_t total = static_cast<std::size_t>(count) * recordLength;
    std::size_t at = window.first;
    while (at < total && total - at >= key.size()) {
        const void* hit = memmem(records + at, total - at, key.data(), key.size());
        if (hit == nullptr) return count;
        const std::size_t place = static_cast<std::size_t>(static_cast<const char*>(hit) - records);
        const std::size_t record = place / recordLength;
        const std::size_t offset = place % recordLength;
        if (offset < window.first) {
            at = record * recordLength + window.first;
        } else if (offset + key.size() > window.end) {
            at = (record + 1) * recordLength + window.first;
        } else {
            return static_cast<std::uint32_t>(record);
        }
    }
    return count;
}

std::string upperCase(std::string_view text, const UpperBytes& upperBytes) {
    std::string upper(text.size(), ' ');
    copyUpper(upper.data(), text.data(), text.size(), upperBytes);
    return upper;
}

}  // namespace

std::string searchKey(std::string_view typed, const CodePage& codePage) {
    const std::size_t last = typed.find_last_not_of(' ');
    return upperCase(last == std::string_view::npos ? std::string_view{} : typed.substr(0, last + 1),
                     codePage.upperCaseBytes());
}

std::vector<std::string> searchFieldItems(const TableFile& table) {
    std::vector<std::string> items{"=ALL="};
    for (const FieldDescriptor& field : table.fields) {
        items.push_back(screenFieldName(table, field));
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
    const std::size_t length = table.header.recordLength;
    const UpperBytes upperBytes = table.codePage.upperCaseBytes();
    std::string upper(length, ' ');
    copyUpper(upper.data(), record, length, upperBytes);
    return firstMatch(upper.data(), 1, length, matchWindow(table, field), upperCase(key, upperBytes)) == 0;
}

SearchOutcome findRecord(TableFile& table, RecordCache& cache, std::uint32_t from, std::uint32_t to,
                         std::string_view text, int field, Interrupt& interrupt) {
    const UpperBytes upperBytes = table.codePage.upperCaseBytes();
    const std::string key = upperCase(text, upperBytes);
    const MatchWindow window = matchWindow(table, field);
    if (field >= 1 && field <= table.fieldCount && window.end - window.first < key.size()) {
        return {SearchStatus::fieldTooShort, from, TableStatus::ok};
    }
    to = std::min(to, refreshTable(table));
    const std::size_t recordLength = table.header.recordLength;
    std::vector<char> upper;
    const WalkOutcome walk = walkRecords(
        table, cache, from, to, interrupt, [&](const char* records, std::uint32_t, std::uint32_t count) {
            const std::size_t bytes = static_cast<std::size_t>(count) * recordLength;
            if (upper.size() < bytes) upper.resize(bytes);
            copyUpper(upper.data(), records, bytes, upperBytes);
            return firstMatch(upper.data(), count, recordLength, window, key);
        });
    switch (walk.status) {
    case WalkStatus::found: return {SearchStatus::found, walk.index, TableStatus::ok};
    case WalkStatus::stopped: return {SearchStatus::stopped, walk.index, TableStatus::ok};
    case WalkStatus::readFailed: return {SearchStatus::readFailed, walk.index, walk.tableStatus};
    case WalkStatus::completed: break;
    }
    return {SearchStatus::notFound, walk.index, TableStatus::ok};
}
