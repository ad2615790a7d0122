/*
 * Decodes a table's field bytes with its code page into field names and record lines. recordText
 * keeps recordLine's columns by padding on each field's byte count rather than its decoded length.
 */
#include "table/field_text.h"

#include <algorithm>

#include "table/field_value.h"

std::u32string decodeField(const TableFile& table, std::string_view bytes) { return table.codePage.decode(bytes); }

std::u32string shownFieldName(const CodePage& codePage, const FieldDescriptor& field, std::size_t columns) {
    std::u32string name = codePage.decodeText(fieldName(field));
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
        // A 3-byte field decoded to fewer characters still gets 7 blanks, so every column starts
        // where recordLine's does.
        if (text.size() < 10 && (padLast || k < last)) line.append(10 - text.size(), U' ');
    }
    return line;
}
