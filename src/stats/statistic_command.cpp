/*
 * Connects the Math menu to computeStatistic. runStatistic checks the marked block, asks for a
 * field, and runs the walk with a keyboard interrupt and a progress callback on the hint row. It
 * turns failures into error messages and shows a successful result in a popup. The four command
 * functions only choose the statistic kind and keep the default check interval.
 */
#include "stats/statistic_command.h"

#include <string>

#include "browse/field_order.h"
#include "browse/session.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/field_text.h"
#include "ui/dialogs.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/status_row.h"
#include "ui/ui.h"

namespace {

// The field values among the lines are shown in the table's code page; the
// labels and numbers are ASCII, the same in every code page.
void showResult(Ui& ui, const TableFile& table, const StatisticResult& result) {
    const StatisticWindow shown = statisticWindow(result);
    // If the popup cannot be opened, nothing is shown and no key is awaited.
    PopupHandle box = openPopup(ui, {6, 15, shown.bottom, 65}, listStyle(ui.colors));
    if (!box) return;
    setPopupTitle(ui, *box, shown.title);
    for (const StatisticLine& line : shown.lines) {
        putWindowText(ui, *box, decodeField(table, line.text), attr(ui.colors.promptLine), line.row, line.column);
    }
    putWindowText(ui, *box, "Press any key to continue", attr(ui.colors.promptFrame), shown.promptRow, -1);
    readKey(ui);
    closePopup(box);
}

}  // namespace

void runStatistic(Session& session, StatisticKind kind, Interrupt::Duration checkInterval) {
    TableWindow& window = session.currentTableWindow();
    if (window.blockValid == 0 || window.blockShown == 0 || window.blockBegin < 0 || window.blockEnd < 0) {
        showError(session, Error::noRange, session.colors.errorMessage);
        return;
    }
    const int field = chooseField(session, " Statistics ");
    if (field < 0) return;

    bool progressShown = false;
    // The walk calls this once with done 0 before it reads anything, which puts up the hint, and
    // after each run with the records done so far; the row is blanked when done equals total.
    const StatisticProgress progress = [&](int, std::uint32_t done, std::uint32_t total) {
        if (done == 0) {
            showHintText(session, statisticProgressText);
            progressShown = true;
        }
        if (done == total) blankHintRow(session, 78);
    };
    Interrupt interrupt([&session] { return keyAsksToStop(session); }, checkInterval);
    StatisticResult result;
    StatisticRequest request;
    request.kind = kind;
    request.field = field;
    // These casts are from values already checked to be non-negative above.
    request.first = static_cast<std::uint32_t>(window.blockBegin);
    request.last = static_cast<std::uint32_t>(window.blockEnd);
    request.interrupt = &interrupt;
    request.progress = progress;
    const StatisticStatus status = computeStatistic(window.table, session.currentCache(), request, result);
    // The hint row is blank again whenever a walk ends, by completion, error or abort.
    if (status != StatisticStatus::ok && progressShown) blankHintRow(session, 78);
    // When the user confirms a stop, the command waits for one more key and returns without a
    // message.
    if (status == StatisticStatus::stopped) {
        readKey(session);
        return;
    }
    // noSuchField, which also covers an unknown kind, ends quietly. Every other failure becomes
    // its error code, including noRecord when no live record was counted.
    if (status != StatisticStatus::ok && status != StatisticStatus::noSuchField) {
        showError(session, statisticErrorCode(status), session.colors.errorMessage);
        return;
    }
    if (status == StatisticStatus::ok) showResult(session, window.table, result);
}

void maximumMinimumCommand(Session& session) { runStatistic(session, StatisticKind::maximumMinimum); }
void sumMeanCommand(Session& session) { runStatistic(session, StatisticKind::sumMean); }
void standardDeviationCommand(Session& session) { runStatistic(session, StatisticKind::standardDeviation); }
void modeCommand(Session& session) { runStatistic(session, StatisticKind::mode); }
