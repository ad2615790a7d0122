#include "table/field_text.h"

#include <algorithm>

#include "table/field_value.h"

std::u32string decodeField(const TableFile& table, std::string_view bytes) { return table.codePage.decode(bytes); }

std::u32string shownFieldName(const CodePage& codePage, const FieldDescriptor& field, std::size_t columns) {
    // Decoded as for editing, which adds no padding, with the bytes that
    // keeps undecoded (U+DC00 plus the byte) shown as the replacement
    // character.
    std::u32string name = codePage.decodeForEdit(fieldName(field));
    for (char32_t& c : name) {
        if (c >= 0xDC00 && c <= 0xDCFF) c = 0xFFFD;
    }
    if (name.size() > columns) name.resize(columns);
    return name;
}

std::u32string recordText(const TableFile& table, const char* record, int firstField, int lastField, bool padLast) {
    const int first = std::max(firstField, 1);
    const int last = std::min(lastField, static_cast<int>(table.fieldCount));
    std::u32string line;
    for (int k = first; k <= last; ++k) {
        if (k > first) line += U"  ";
        const std::string_view text = fieldText(table, record, k);
        line += decodeField(table, text);
        if (text.size() < 10 && (padLast || k < last)) line.append(10 - text.size(), U' ');
    }
    return line;
}
