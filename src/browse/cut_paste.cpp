#include "browse/cut_paste.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "browse/browse_view.h"
#include "browse/field_order.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "table/field_value.h"
#include "table/record_cache.h"
#include "ui/messages.h"

namespace {


bool isNumeric(char type) { return type == 'N' || type == 'F'; }

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The number in the field's own decimals, or the text as it is when it is
// not a number through and through (a value another program stored that way
// is moved, not lost).
std::string inDecimals(std::string_view number, int decimals) {
    const std::string text(number);
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) return text;
    char formatted[400];
    std::snprintf(formatted, sizeof formatted, "%.*f", decimals, value);
    return formatted;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    return !error && same;
}

}  // namespace

bool pastedFieldValue(const FieldDescriptor& destination, const CutBuffer& cut, std::string& result) {
    const std::size_t length = destination.length;
    if (!isNumeric(upperType(destination.type))) {
        std::string value = cut.value.substr(0, length);
        value.resize(length, ' ');
        result = value;
        return true;
    }
    std::string number(trimmed(cut.value));
    if (!number.empty() && destination.decimals != cut.decimals) number = inDecimals(number, destination.decimals);
    if (number.size() > length) return false;
    result = std::string(length - number.size(), ' ') + number;
    return true;
}

int cutField(Session& session) {
    TableWindow& window = session.currentTableWindow();
    const int field = chooseField(session, " Cut Field ");
    if (field < 0) return 1;
    const auto number = static_cast<std::uint32_t>(session.currentRecordIndex()) + 1;
    const TableStatus status = fetchRecord(window.table, window.cache, number);
    if (status != TableStatus::ok) {
        showTableError(session, status, false);
        return 1;
    }
    const FieldDescriptor& descriptor = window.table.fields[static_cast<std::size_t>(field)];
    CutBuffer cut;
    cut.type = upperType(getField(window.table, field + 1, cut.value));
    cut.length = descriptor.length;
    cut.decimals = descriptor.decimals;
    cut.sourcePath = window.table.path;
    cut.codePage = window.table.codePage;
    cut.filled = true;
    session.cutBuffer = std::move(cut);
    return 0;
}

int pasteField(Session& session) {
    const CutBuffer& buffer = session.cutBuffer;
    if (!buffer.filled) {
        showError(session, Error::nothingCut, session.colors.errorMessage);
        return 1;
    }
    TableWindow& window = session.currentTableWindow();
    TableFile& table = window.table;
    if (refuseReadOnly(session, table)) return 1;
    const int field = chooseField(session, " Paste Field ");
    if (field < 0) return 1;
    const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(field)];
    const char type = upperType(descriptor.type);
    // A memo field holds a block number of its own table's memo file; in
    // another table it would name some other text, or none.
    if (type != buffer.type || (type == 'M' && !sameFile(buffer.sourcePath, table.path))) {
        showError(session, Error::cutPasteTypeMismatch, session.colors.errorMessage);
        return 1;
    }
    std::string value;
    if (!pastedFieldValue(descriptor, buffer, value)) {
        showError(session, Error::invalidInput, session.colors.errorMessage);
        return 1;
    }
    if (!isNumeric(type) && type != 'M') {
        // Text in the destination's code page, never half a character.
        const std::optional<std::string> text = recode(buffer.codePage, table.codePage, buffer.value);
        if (!text) {
            showError(session, Error::invalidInput, session.colors.errorMessage);
            return 1;
        }
        value = fitToLength(table.codePage, *text, descriptor.length);
    }
    const std::int32_t current = session.currentRecordIndex();
    const auto number = static_cast<std::uint32_t>(current) + 1;
    // The field pasted into the record as the file holds it, under one lock:
    // the other fields keep what another program may have written meanwhile.
    const TableStatus status =
        changeRecord(table, number, [field, &value](TableFile& changed) { putField(changed, field + 1, value); });
    if (status != TableStatus::ok) {
        const bool writing = status != TableStatus::noRecord && status != TableStatus::readFailed;
        showTableError(session, status, writing);
        // The row shows the record as the file holds it.
        if (writing) drawRows(session, current, current);
        return 1;
    }
    updateCachedRecord(table, window.cache, number);
    drawRows(session, current, current);
    return 0;
}

void cutFieldCommand(Session& session) { cutField(session); }

void pasteFieldCommand(Session& session) { pasteField(session); }
