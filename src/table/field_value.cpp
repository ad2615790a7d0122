/*
 * Reads field values out of a record buffer, converts them to numbers, and lays a range of fields
 * out in columns for the browse view and printout. fieldText finds field k by its descriptor's
 * data address and length. recordLine joins those views with two-blank gaps and pads each short
 * one to 10 bytes. fieldInteger parses the view itself, so it reads no byte past the field.
 */
#include "table/field_value.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/ascii.h"
#include "table/number_text.h"
#include "table/table_format.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// White space as the "C" locale has it.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Skips white space and a sign; returns the position after them.
std::size_t skipBlanksAndSign(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

}  // namespace

std::string fieldName(const FieldDescriptor& field) { return std::string(field.name, strnlen(field.name, sizeof field.name)); }

char upperType(char type) { return asciiUpper(type); }

char shownType(const FieldDescriptor& field) {
    const char type = upperType(field.type);
    // A format whose treatedAs is '?' leaves the field's own type letter in place.
    if (field.format == nullptr || field.format->treatedAs == '?') return type;
    return field.format->treatedAs;
}

std::uint16_t storedFieldLength(const FieldDescriptor& field) {
    return field.storedLength != 0 ? field.storedLength : field.length;
}

std::string_view fieldText(const TableFile& table, const char* record, int k) {
    // k counts from 1; it must lie within both fieldCount and the descriptors actually loaded. The
    // record must hold the table's whole layout.
    if (k < 1 || k > table.fieldCount || static_cast<std::size_t>(k) > table.fields.size()) {
        return {};
    }
    const FieldDescriptor& field = table.fields[static_cast<std::size_t>(k - 1)];
    return std::string_view(record + field.dataAddress, field.length);
}

double fieldNumber(std::string_view text) { return decimalValue(text); }

long fieldInteger(std::string_view text) {
    bool negative;
    std::size_t i = skipBlanksAndSign(text, negative);
    // Counted towards the negative end, which holds one more value than the other.
    long value = 0;
    bool overflow = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // Digits are subtracted, so value stays at or below 0. Division truncates towards zero, so
        // this test holds exactly when value * 10 - digit would fall below LONG_MIN. Digits after
        // an overflow are still consumed.
        if (value < (LONG_MIN + digit) / 10) {
            overflow = true;
        } else {
            value = value * 10 - digit;
        }
    }
    if (overflow) {
        return negative ? LONG_MIN : LONG_MAX;
    }
    if (!negative) {
        // "9" leaves value at -9 and returns 9. "-12" returns -12 as it stands. A positive text
        // equal to -LONG_MIN is clamped to LONG_MAX.
        return value == LONG_MIN ? LONG_MAX : -value;
    }
    return value;
}

// A 4-byte field gets 12 columns and a 20-byte field gets 22.
int columnWidth(const FieldDescriptor& field) { return field.length >= 10 ? field.length + 2 : 12; }

std::string recordLine(const TableFile& table, const char* record, int firstField, int lastField, bool padLast) {
    const int first = std::max(firstField, 1);
    const int last = std::min(lastField, static_cast<int>(table.fieldCount));
    std::string line;
    for (int k = first; k <= last; ++k) {
        if (k > first) line += "  ";
        const std::string_view text = fieldText(table, record, k);
        line += text;
        // A field of 10 or more bytes gets no padding. The last field's padding is left off when
        // padLast is false.
        if (text.size() < 10 && (padLast || k < last)) line.append(10 - text.size(), ' ');
    }
    return line;
}

std::string recordLine(const TableFile& table, const char* record) {
    return recordLine(table, record, 1, table.fieldCount);
}
