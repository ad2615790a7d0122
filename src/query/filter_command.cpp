/*
 * Drives the filter commands for the session's current table window. window.filterPosition is -1
 * while no filter is defined, and the index of the last match after a search. filterRecords
 * defines the filter on first use through the field, comparison and text dialogs, then searches
 * from filterPosition and stores the match there. filterNextCommand moves the start past the
 * current record first, then centres the view and highlights the compared field.
 * showFilterExpression shows the filter's sentence in a popup.
 */
#include "query/filter_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "browse/browse_view.h"
#include "browse/field_order.h"
#include "browse/session.h"
#include "query/query_dialogs.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "screen/unicode.h"
#include "table/field_text.h"
#include "table/field_value.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/status_row.h"

// Returns 0 when a record was found and 1 in every other case.
int filterRecords(Session& session, Interrupt::Duration checkInterval) {
    TableWindow& window = session.currentTableWindow();
    TableFile& table = window.table;
    const std::uint32_t recordCount = refreshTable(table);
    if (!walkCanStart(window.filterPosition, recordCount)) return 1;

    if (window.filterPosition == -1) {
        // Each step keeps what it chose in the window's filter at once; the
        // position stays -1 until the value is given, so a filter left half
        // defined is never used.
        FilterCondition& filter = window.filter;
        const int field = chooseField(session, " Filter ");
        if (field < 0) return 1;
        filter.field = field;
        // The type as shown decides whether the field can be filtered.
        filter.type = shownType(table.fields[static_cast<std::size_t>(field)]);
        if (!filterTypeAccepted(filter.type)) {
            showError(session, Error::fieldTypeNotCnd, session.colors.errorMessage);
            return 1;
        }
        const std::vector<std::string> entries(std::begin(comparisonEntries), std::end(comparisonEntries));
        const int comparison = pickFromList(session, {8, 40, 14, 61}, " Comparison ", entries);
        if (comparison < 0) return 1;
        filter.comparison = comparison;
        // If the text dialog is left, filter.text stays 41 blanks while filterPosition remains -1.
        filter.text = std::string(41, ' ');
        std::string typed;
        if (!askQueryText(session, " Filter ", "Enter string to FILTER :                 ", table.codePage, typed)) return 1;
        filter.text = typed;
        // The search begins just after the current record: at current index 4, record 5 is the
        // first one examined.
        window.filterPosition = session.currentRecordIndex() + 1;
    }

    const FilterCondition& filter = window.filter;
    // The progress text stays on the hint row during the walk.
    showHintText(session, searchingText);
    Interrupt interrupt(abortQuestion(session), checkInterval);
    const FilterOutcome outcome = findFilteredRecord(
        table, session.currentCache(), static_cast<std::uint32_t>(window.filterPosition), recordCount, filter,
        interrupt);
    switch (outcome.status) {
    case FilterStatus::found:
        // The next filterNextCommand moves this position one past the current record.
        window.filterPosition = static_cast<std::int32_t>(outcome.index);
        blankHintRow(session, 78);
        return 0;
    case FilterStatus::stopped:
        blankHintRow(session, 78);
        // After a stop, the command waits for a key before returning.
        readKey(session);
        return 1;
    case FilterStatus::notFound:
    case FilterStatus::wrongType:
        blankHintRow(session, 78);
        showError(session, filterErrorCode(outcome), session.colors.errorMessage);
        return 1;
    case FilterStatus::readFailed:
        // The progress text stays on the hint row after a read error.
        showError(session, filterErrorCode(outcome), session.colors.errorMessage);
        return 1;
    }
    return 1;
}

void filterNextCommand(Session& session) {
    TableWindow& window = session.currentTableWindow();
    // With a filter already defined, the search restarts after the current record, so repeating
    // the command finds the next match instead of the same one. At -1 the position is left alone,
    // so filterRecords asks for a filter.
    if (window.filterPosition != -1) window.filterPosition = session.currentRecordIndex() + 1;
    if (filterRecords(session) != 0) return;
    centreOnRecord(session, window.filterPosition);
    // The field the filter compared, shown with its value (blanks around it
    // left out; an empty value the whole field) in the block colour.
    const std::int32_t current = session.currentRecordIndex();
    TableFile& table = window.table;
    const int field = window.filter.field;
    // Nothing is highlighted when the view did not land on the match. fetchRecord is given the
    // record index plus one.
    if (current != window.filterPosition || field < 0 || field >= table.fieldCount ||
        fetchRecord(table, window.cache, static_cast<std::uint32_t>(current) + 1) != TableStatus::ok) {
        return;
    }
    const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(field)];
    const std::string_view value = fieldText(table, table.record.data(), field + 1);
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        // An all-blank value highlights the whole field. "  AB " instead highlights 2 bytes
        // starting at dataAddress + 2.
        showFoundBytes(session, descriptor.dataAddress, descriptor.length);
    } else {
        showFoundBytes(session, descriptor.dataAddress + first, value.find_last_not_of(' ') + 1 - first);
    }
}

void showFilterExpression(Session& session) {
    TableWindow& window = session.currentTableWindow();
    // With no filter defined, the noExpression error is shown and no popup opens.
    if (window.filterPosition == -1) {
        showError(session, Error::noExpression, session.colors.errorMessage);
        return;
    }
    const FilterCondition& filter = window.filter;
    const TableFile& table = window.table;
    // The name as shown and the value in the table's code page, each decoded
    // by itself, so that no byte of one is read as part of a character of
    // the other.
    std::u32string name;
    if (filter.field >= 0 && filter.field < table.fieldCount) {
        name = shownFieldName(table.codePage, table.fields[static_cast<std::size_t>(filter.field)]);
    }
    const std::string expression =
        filterExpressionText(encodeUtf8(name), filter.comparison, encodeUtf8(decodeField(table, filter.text)));

    PopupHandle box = openPopup(session, {6, 5, 11, 74}, listStyle(session.colors));
    if (!box) return;
    setPopupTitle(session, *box, " Filter Expression ");
    const std::uint8_t text = attr(session.colors.promptLine);
    putWindowText(session, *box, "Expression : ", text, 1, 1);
    putWindowText(session, *box, decodeUtf8(expression), text, 1, 14);
    putWindowText(session, *box, "Press any key to continue", attr(session.colors.promptFrame), 3, -1);
    readKey(session);
    closePopup(box);
}
