/*
 * Routes failures to the message box: showError looks up an ErrorCode's text and draws it in the
 * attribute's low byte, and the table helpers show readOnlyMessage for read-only cases in the
 * errorMessage colour.
 */
#include "ui/messages.h"

#include "screen/color_scheme.h"
#include "table/table_file.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

void showError(Ui& ui, ErrorCode code, std::uint16_t attribute) {
    const char* text = errorMessageText(code);
    // A code without text draws nothing.
    if (text == nullptr) return;
    showMessage(ui, text, static_cast<std::uint8_t>(attribute & 0xFF));
}

void showTableError(Ui& ui, TableStatus tableStatus, bool writing) {
    if (tableStatus == TableStatus::readOnly) {
        showMessage(ui, readOnlyMessage, attr(ui.colors.errorMessage));
        return;
    }
    showError(ui, tableErrorCode(tableStatus, writing), ui.colors.errorMessage);
}

bool refuseReadOnly(Ui& ui, const TableFile& table) {
    if (!table.readOnly) return false;
    showMessage(ui, readOnlyMessage, attr(ui.colors.errorMessage));
    return true;
}
