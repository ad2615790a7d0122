/*
 * Runs the search commands on the current table window. When the window's searchPosition is -1,
 * searchRecords first asks for a text and a field; it then walks from that position with an
 * interruptible findRecord and reports the outcome on the hint row or as an error.
 * searchNextCommand first moves searchPosition to just after the current record, then centres the
 * window on the found record and highlights the matched bytes. searchPosition and searchText are
 * kept in the window and searchField in the session, so a later search next reuses them.
 */
#include "query/search_command.h"

#include <algorithm>
#include <string>

#include "browse/browse_view.h"
#include "browse/session.h"
#include "query/query_dialogs.h"
#include "query/search.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "ui/messages.h"
#include "ui/status_row.h"

int searchRecords(Session& session, Interrupt::Duration checkInterval) {
    TableWindow& window = session.currentTableWindow();
    TableFile& table = window.table;
    const std::uint32_t recordCount = refreshTable(table);
    // When walkCanStart refuses, 1 is returned with no message.
    if (!walkCanStart(window.searchPosition, recordCount)) return 1;

    if (window.searchPosition == -1) {
        // The text is blanked first, so leaving the prompt with Esc leaves no earlier text in the
        // window.
        window.searchText = std::string(41, ' ');
        std::string typed;
        if (!askQueryText(session, " Find ", "Enter string to SEARCH :                 ", table.codePage, typed)) return 1;
        window.searchText = searchKey(typed, table.codePage);
        // The start is set before the field list, so leaving that list with Esc keeps the new text
        // and start with the previous searchField.
        window.searchPosition = session.currentRecordIndex() + 1;
        const int field = pickFromList(session, {6, 33, 20, 46}, " Fields ", searchFieldItems(table));
        if (field < 0) return 1;
        session.searchField = static_cast<std::int16_t>(field);
    }

    showHintText(session, searchingText);
    Interrupt interrupt(abortQuestion(session), checkInterval);
    const SearchOutcome outcome =
        findRecord(table, session.currentCache(),
                   {.from = static_cast<std::uint32_t>(window.searchPosition),
                    .to = recordCount,
                    .text = window.searchText,
                    .field = session.searchField},
                   interrupt);
    switch (outcome.status) {
    case SearchStatus::found:
        window.searchPosition = static_cast<std::int32_t>(outcome.index);
        blankHintRow(session, 78);
        return 0;
    // After a stop, one key is read before returning.
    case SearchStatus::stopped:
        blankHintRow(session, 78);
        readKey(session);
        return 1;
    case SearchStatus::notFound:
        blankHintRow(session, 78);
        showError(session, searchErrorCode(outcome), session.colors.errorMessage);
        return 1;
    // These errors are shown before the hint row is blanked, the reverse of the notFound order.
    case SearchStatus::readFailed:
    case SearchStatus::fieldTooShort:
        showError(session, searchErrorCode(outcome), session.colors.errorMessage);
        blankHintRow(session, 78);
        return 1;
    }
    return 1;
}

void searchNextCommand(Session& session) {
    TableWindow& window = session.currentTableWindow();
    // A window that already has a search starts after the current record; -1 is kept so that
    // searchRecords prompts.
    if (window.searchPosition != -1) window.searchPosition = session.currentRecordIndex() + 1;
    if (searchRecords(session) != 0) return;
    centreOnRecord(session, window.searchPosition);
    // The text is looked for again in the one record now current, to show
    // where it is.
    const std::int32_t current = session.currentRecordIndex();
    // Nothing is highlighted when centring left another record current, or when the record cannot
    // be fetched into the table's record buffer.
    if (current != window.searchPosition ||
        fetchRecord(window.table, window.cache, static_cast<std::uint32_t>(current) + 1) != TableStatus::ok) {
        return;
    }
    const std::string key = searchKey(window.searchText, window.table.codePage);
    const TableFile& table = window.table;
    // matchOffset looks in the same window as the scan, so its offset and the key's length give
    // the bytes showFoundBytes marks.
    if (const std::optional<std::size_t> at = matchOffset(table, table.record.data(), key, session.searchField)) {
        showFoundBytes(session, *at, key.size());
    }
}
