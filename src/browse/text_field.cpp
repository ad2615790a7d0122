/*
 * Edits one text field of the record form on screen: takesText picks the field types handled as
 * text, and editTextField loads the field's stored bytes into a TextFieldCursor, places the screen
 * cursor from it and passes it keys until one leaves the field. Ins and F1 are handled here and
 * never reach the cursor. The bytes are written back only when the cursor reports a change.
 */
#include "browse/text_field.h"

#include "browse/record_form.h"
#include "browse/session.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/field_value.h"

bool takesText(const FieldDescriptor& field) {
    switch (upperType(field.type)) {
        case 'N':
        case 'D':
        case 'L':
        case 'M': return false;
        default: return true;
    }
}

KeyCode editTextField(Session& session, RecordForm& form, int field, int entry) {
    TableFile& table = *form.table;
    std::string stored;
    // getField numbers fields from 1, so the form's 0-based index is shifted; putField below uses
    // the same numbering.
    getField(table, field + 1, stored);
    TextFieldCursor cursor(table.codePage, stored);
    const int row = form.firstFieldRow + entry;
    const std::uint8_t attribute = form.colours.entry;

    KeyCode key = 0;
    if (cursor.pastEnd()) {
        // Nothing to edit: the field is left with the next key.
        setCursorPosition(session, row, form.valueColumn);
        return readKey(session);
    }
    for (;;) {
        setCursorPosition(session, row, form.valueColumn + static_cast<int>(cursor.index()));
        key = readKey(session);
        if (closesField(key)) break;
        // The insert mode is kept on the form rather than the cursor, so it carries over to the
        // next field edited; the cursor shape shows which mode is on.
        if (key == Key::Ins) {
            form.insert = !form.insert;
            if (form.insert) {
                setCursorShape(session, 1, 6);
            } else {
                setCursorShape(session, 6, 7);
            }
            continue;
        }
        if (key == Key::F1) {
            showRecordFormHelp(session, form.colours);
            continue;
        }
        // The cursor applies the key itself; a refused key only beeps, and the field is redrawn
        // only when its shown text changed.
        const TextKeyEffect effect = cursor.press(key, form.insert);
        if (effect.refused) refusalBeep(session);
        if (effect.changed) putText(session, cursor.shown(), attribute, row, form.valueColumn);
        // A key the cursor treats as leaving still has its effect applied and drawn before the
        // loop ends.
        if (effect.leaves) break;
    }
    if (cursor.changed()) putField(table, field + 1, cursor.bytes());
    return key;
}
