#include "files/csv_export.h"

#include "screen/unicode.h"
#include "table/field_value.h"
#include "table/memo_file.h"

namespace {

// The characters of bytes in UTF-8, with the blanks at either end removed
// where asked.
std::string decodedText(const TableFile& table, std::string_view bytes, bool trimLeading) {
    const std::u32string characters = table.codePage.decode(bytes);
    std::size_t end = characters.find_last_not_of(U' ');
    if (end == std::u32string::npos) return {};
    std::size_t begin = trimLeading ? characters.find_first_not_of(U' ') : 0;
    return encodeUtf8(std::u32string_view(characters).substr(begin, end + 1 - begin));
}

// A stored date YYYYMMDD as YYYY-MM-DD; any other text as it stands.
std::string dateText(std::string_view text) {
    if (text.size() != 8) return std::string(text);
    for (char c : text) {
        if (c < '0' || c > '9') return std::string(text);
    }
    return std::string(text.substr(0, 4)) + '-' + std::string(text.substr(4, 2)) + '-' + std::string(text.substr(6, 2));
}

// A memo's text in UTF-8, decoded as the memo window decodes it (a byte that
// begins no character as U+FFFD); binary memos, and memos that cannot be read
// (no memo file, a damaged one), are empty.
std::string memoText(const TableFile& table, TableMemos* memos, std::uint32_t n, int k) {
    Memo memo;
    if (memos == nullptr || memos->read(n, k, memo) != MemoStatus::ok || memo.binary) return {};
    return encodeUtf8(table.codePage.decodeText(memo.bytes));
}

std::string valueText(const TableFile& table, int k, TableMemos* memos, std::uint32_t n) {
    const FieldDescriptor& field = table.fields[static_cast<std::size_t>(k)];
    if (isMemoField(table, k)) return memoText(table, memos, n, k);
    const std::string_view bytes(table.record.data() + field.dataAddress, field.length);
    // By what the value shows: every numeric type (integers, currency and
    // doubles of the binary types too) without its blanks; a memo type that
    // is no memo reference of this table is left empty.
    switch (shownType(field)) {
    case 'N':
    case 'F':
    case 'L':
        return decodedText(table, bytes, true);
    case 'D':
        return dateText(decodedText(table, bytes, true));
    case 'M':
    case 'G':
    case 'P':
    case 'W':
    case 'B':
        return {};
    default:
        return decodedText(table, bytes, false);
    }
}

void appendCsvField(std::string& text, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        text += value;
        return;
    }
    text += '"';
    for (char c : value) {
        if (c == '"') text += '"';
        text += c;
    }
    text += '"';
}

}  // namespace

bool isCsvName(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view ending = name.substr(name.size() - 4);
    return ending[0] == '.' && (ending[1] | 0x20) == 'c' && (ending[2] | 0x20) == 's' && (ending[3] | 0x20) == 'v';
}

void appendCsvHeader(const TableFile& table, std::string& text) {
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        if (k > 0) text += ',';
        appendCsvField(text, decodedText(table, fieldName(table.fields[k]), true));
    }
    text += "\r\n";
}

void appendCsvLine(const TableFile& table, std::string& text, TableMemos* memos, std::uint32_t n) {
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        if (k > 0) text += ',';
        appendCsvField(text, valueText(table, static_cast<int>(k), memos, n));
    }
    text += "\r\n";
}
