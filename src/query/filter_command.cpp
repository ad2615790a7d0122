#include "query/filter_command.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browse/browse_view.h"
#include "browse/field_order.h"
#include "browse/session.h"
#include "query/query_dialogs.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/bytes.h"
#include "table/field_text.h"
#include "table/field_value.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/status_row.h"

namespace {

constexpr std::size_t textBytes = 42;
constexpr std::size_t fieldAt = 42;
constexpr std::size_t comparisonAt = 44;
constexpr std::size_t typeAt = 46;

}  // namespace

PackedFilter packFilter(const FilterCondition& filter) {
    PackedFilter packed{};
    const std::size_t length = std::min(filter.text.size(), textBytes - 1);
    std::memcpy(packed.data(), filter.text.data(), length);
    writeLe16(packed.data() + fieldAt, static_cast<std::uint16_t>(filter.field));
    writeLe16(packed.data() + comparisonAt, static_cast<std::uint16_t>(filter.comparison));
    packed[typeAt] = static_cast<std::uint8_t>(filter.type);
    return packed;
}

FilterCondition unpackFilter(const PackedFilter& packed) {
    FilterCondition filter;
    const auto* text = reinterpret_cast<const char*>(packed.data());
    filter.text.assign(text, strnlen(text, textBytes));
    filter.field = static_cast<std::int16_t>(readLe16(packed.data() + fieldAt));
    filter.comparison = static_cast<std::int16_t>(readLe16(packed.data() + comparisonAt));
    filter.type = static_cast<char>(packed[typeAt]);
    return filter;
}

int filterRecords(Session& session, Interrupt::Duration checkInterval) {
    TableWindow& window = session.currentTableWindow();
    TableFile& table = window.table;
    const std::uint32_t recordCount = refreshTable(table);
    if (!walkCanStart(window.filterPosition, recordCount)) return 1;

    if (window.filterPosition == -1) {
        // Each step keeps what it chose in the window's filter at once; the
        // position stays -1 until the value is given, so a filter left half
        // defined is never used.
        FilterCondition filter = unpackFilter(window.filterSpec);
        const int field = chooseField(session, " Filter ");
        if (field < 0) return 1;
        filter.field = field;
        filter.type = table.fields[static_cast<std::size_t>(field)].type;
        window.filterSpec = packFilter(filter);
        if (!filterTypeAccepted(filter.type)) {
            showError(session, Error::fieldTypeNotCnd, session.colors.errorMessage);
            return 1;
        }
        const std::vector<std::string> entries(std::begin(comparisonEntries), std::end(comparisonEntries));
        const int comparison = pickFromList(session, {8, 40, 14, 61}, " Comparison ", entries);
        if (comparison < 0) return 1;
        filter.comparison = comparison;
        filter.text = std::string(41, ' ');
        window.filterSpec = packFilter(filter);
        std::string typed;
        if (!askQueryText(session, " Filter ", "Enter string to FILTER :                 ", typed)) return 1;
        filter.text = typed;
        window.filterSpec = packFilter(filter);
        window.filterPosition = session.currentRecordIndex() + 1;
    }

    const FilterCondition filter = unpackFilter(window.filterSpec);
    showHintText(session, searchingText);
    Interrupt interrupt(abortQuestion(session), checkInterval);
    const FilterOutcome outcome = findFilteredRecord(
        table, session.currentCache(), static_cast<std::uint32_t>(window.filterPosition), recordCount, filter,
        interrupt);
    switch (outcome.status) {
    case FilterStatus::found:
        window.filterPosition = static_cast<std::int32_t>(outcome.index);
        blankHintRow(session, 78);
        return 0;
    case FilterStatus::stopped:
        blankHintRow(session, 78);
        readKey(session);
        return 1;
    case FilterStatus::notFound:
    case FilterStatus::wrongType:
        blankHintRow(session, 78);
        showError(session, static_cast<ErrorCode>(filterErrorCode(outcome)), session.colors.errorMessage);
        return 1;
    case FilterStatus::readFailed:
        // The progress text stays on the hint row after a read error.
        showError(session, static_cast<ErrorCode>(filterErrorCode(outcome)), session.colors.errorMessage);
        return 1;
    }
    return 1;
}

void filterNextCommand(Session& session) {
    TableWindow& window = session.currentTableWindow();
    if (window.filterPosition != -1) window.filterPosition = session.currentRecordIndex() + 1;
    if (filterRecords(session) == 0) centreOnRecord(session, window.filterPosition);
}

void showFilterExpression(Session& session) {
    TableWindow& window = session.currentTableWindow();
    if (window.filterPosition == -1) {
        showError(session, Error::noExpression, session.colors.errorMessage);
        return;
    }
    const FilterCondition filter = unpackFilter(window.filterSpec);
    const TableFile& table = window.table;
    const std::string name = filter.field >= 0 && filter.field < table.fieldCount
                                 ? fieldName(table.fields[static_cast<std::size_t>(filter.field)])
                                 : std::string();
    const std::string expression = filterExpressionText(name, filter.comparison, filter.text);

    PopupHandle box = openPopup(session, {6, 5, 11, 74}, listStyle(session.colors));
    if (!box) return;
    setPopupTitle(session, *box, " Filter Expression ");
    const std::uint8_t text = attr(session.colors.promptLine);
    putWindowText(session, *box, "Expression : ", text, 1, 1);
    // The value is shown in the table's code page, as the field it is compared with.
    putWindowText(session, *box, decodeField(table, expression), text, 1, 14);
    putWindowText(session, *box, "Press any key to continue", attr(session.colors.promptFrame), 3, -1);
    readKey(session);
    closePopup(box);
}
