#include "browse/record_form.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "browse/browse_view.h"
#include "browse/memo_window.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "browse/text_field.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/field_text.h"
#include "table/field_value.h"
#include "table/memo_file.h"
#include "table/clock.h"
#include "ui/dialogs.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/status_row.h"

namespace {

constexpr int kLongestField = 70;


void applyCursorShape(Screen& screen, bool insert) {
    if (insert) {
        setCursorShape(screen, 1, 6);
    } else {
        setCursorShape(screen, 6, 7);
    }
}

void drawEntry(Screen& screen, const RecordForm& form, int entry, std::uint8_t attribute) {
    const TableFile& table = *form.table;
    const int field = form.fields[static_cast<std::size_t>(entry)];
    const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(field)];
    const int row = form.firstFieldRow + entry;
    const int nameWidth = form.valueColumn - form.left - 3;
    const std::size_t nameColumns = static_cast<std::size_t>(std::max(nameWidth, 0));
    putText(screen, shownFieldName(table.codePage, descriptor, nameColumns), attribute, row, form.left + 2);
    std::string stored;
    getField(table, field + 1, stored);
    putText(screen, decodeField(table, maskedText(editableValue(descriptor, stored))), attribute, row,
            form.valueColumn);
}

void drawEntries(Screen& screen, const RecordForm& form, int first, int last) {
    for (int entry = std::max(first, 0); entry <= last; ++entry) drawEntry(screen, form, entry, form.colours.text);
}

int entryCount(const RecordForm& form) { return static_cast<int>(form.fields.size()); }

bool holdsAllFields(const RecordForm& form) { return form.startLastVisibleEntry >= entryCount(form) - 1; }

// The inner area of the window: the rows the fields stand on and the blank
// row below them.
void scrollInner(Screen& screen, const RecordForm& form, int lines) {
    scrollRect(screen, {form.top + 2, form.left + 1, form.bottom - 2, form.right - 1}, lines, form.colours.text);
}

void clearInner(Screen& screen, const RecordForm& form) {
    clearRect(screen, form.top + 2, form.left + 1, form.bottom - 2, form.right - 1, form.colours.text);
}

void showFromStart(Screen& screen, RecordForm& form) {
    clearInner(screen, form);
    form.firstFieldRow = form.startFirstFieldRow;
    form.lastVisibleEntry = form.startLastVisibleEntry;
    drawEntries(screen, form, 0, std::min(form.lastVisibleEntry, entryCount(form) - 1));
}

// Writes the record on the form, unless another program changed it in the
// file since the form read it. The cache then holds the record as written, or
// as the other program left it, which the record buffer holds too; either is
// what the form compares with from then on. Returns the status of the write.
[[nodiscard]] TableStatus saveFormRecord(RecordForm& form) {
    TableFile& table = *form.table;
    const auto number = static_cast<std::uint32_t>(form.recordNumber);
    const TableStatus written = writeRecordIfUnchanged(table, number, form.original);
    if (written == TableStatus::ok || written == TableStatus::changedElsewhere) {
        updateCachedRecord(table, *form.cache, number);
        form.original.assign(table.record.begin(), table.record.end());
    }
    return written;
}

// After "The record was changed by another program": the form shows the
// record as the file holds it, from its first field, to be edited again.
void showChangedRecord(Ui& ui, RecordForm& form) {
    showTableError(ui, TableStatus::changedElsewhere, true);
    showFromStart(ui, form);
    form.currentEntry = 0;
}

// Writes the record on the form and moves to the record `step` away, when
// there is one, read from the file as it is now. A write or read that fails is
// shown and keeps the form on the record it shows; so does a record another
// program changed, shown as the file holds it.
void pageRecord(Ui& ui, RecordForm& form, int step) {
    TableFile& table = *form.table;
    const auto number = static_cast<std::uint32_t>(form.recordNumber);
    const TableStatus written = saveFormRecord(form);
    if (written == TableStatus::changedElsewhere) {
        showChangedRecord(ui, form);
        return;
    }
    if (written != TableStatus::ok) {
        showTableError(ui, written, true);
        return;
    }
    const bool canMove = step < 0 ? number > 1 : number < table.header.recordCount;
    if (!canMove) return;
    const std::uint32_t target = step < 0 ? number - 1 : number + 1;
    const TableStatus read = readRecord(table, target);
    if (read != TableStatus::ok) {
        showTableError(ui, read, false);
        return;
    }
    updateCachedRecord(table, *form.cache, target);
    form.original.assign(table.record.begin(), table.record.end());
    form.recordNumber = static_cast<std::int32_t>(target);
    showFromStart(ui, form);
    form.currentEntry = 0;
    // The browse window's current number follows the form, with the record's
    // own deletion mark.
    writeStatusCurrent(ui, statusLayout(table.header.recordCount), form.recordNumber, table.record[0] == '*');
}

struct HelpLine {
    const char* key;
    const char* action;
};

constexpr std::array<HelpLine, 20> kHelpLines = {{
    {"\x18", "Up one field        "},
    {"\x19", "Down one field      "},
    {"\x1B", "Left one character  "},
    {"\x1A", "Right one character "},
    {"F10", "Exit with change    "},
    {"ESC", "Exit without change "},
    {"HOME", "Left most character "},
    {"END", "Right most character"},
    {"Ctrl-T", "Delete word         "},
    {"BackSpace", "Delete previous char"},
    {"DEL", "Delete current char "},
    {"INS", "toggle insert mode  "},
    {"Ctrl-\x1B", "Left one word       "},
    {"Ctrl-\x1A", "Right one word      "},
    {"PgUp", "Up one field        "},
    {"PgDn", "Down one field      "},
    {"Enter/TAB", "Down one field      "},
    {"Ctrl-PgUp", "Top of field        "},
    {"Ctrl-PgDn", "Bottom of field     "},
    {"F1", "Help"},
}};

constexpr int kHelpLinesPerPage = 8;
constexpr int kHelpPages = (static_cast<int>(kHelpLines.size()) + kHelpLinesPerPage - 1) / kHelpLinesPerPage;

std::string helpLineText(const HelpLine& line) {
    std::string text = line.key;
    text.resize(21, ' ');
    return text + line.action;
}

}  // namespace

RecordFormColours recordFormColours(const Ui& ui) {
    RecordFormColours colours;
    colours.text = attr(ui.colors.promptLine);
    colours.frame = attr(ui.colors.promptFrame);
    colours.entry = attr(ui.colors.entryLine);
    colours.message = attr(ui.colors.promptLine);
    return colours;
}

void showRecordFormHelp(Ui& ui, const RecordFormColours& colours) {
    PagedPopup popup;
    popup.top = 7;
    popup.left = 10;
    popup.bottom = 21;
    popup.right = 69;
    popup.style = {colours.text, colours.frame, colours.text, 0, false};
    popup.title = "Tabulon Help Screen";
    popup.pageCount = kHelpPages;
    popup.pageAreaTop = 11;
    popup.pageAreaLeft = 11;
    popup.pageAreaBottom = 19;
    popup.pageAreaRight = 68;
    popup.pageAreaAttr = colours.text;
    popup.firstFooter = "         Press <PgDn> for next page           ";
    popup.middleFooter = "<PgUp> for prior page, or <PgDn> for next page";
    popup.lastFooter = "         Press <PgUp> for Prior page          ";
    popup.footerRow = 20 - 7 - 1;
    popup.footerColumn = 15 - 10 - 1;
    popup.footerAttr = colours.frame;
    popup.hidesCursor = true;
    runPagedPopup(
        ui, popup,
        [&](PopupWindow&) {
            putString(ui, "Tabulon", colours.text, 9, 13);
            putString(ui, std::string(53, '-'), colours.text, 10, 13);
        },
        [&](PopupWindow&, int page) {
            const int first = page * kHelpLinesPerPage;
            for (int i = 0; i < kHelpLinesPerPage && first + i < static_cast<int>(kHelpLines.size()); ++i) {
                putString(ui, helpLineText(kHelpLines[static_cast<std::size_t>(first + i)]), colours.text, 11 + i, 13);
            }
        });
}

bool closesField(KeyCode key) {
    switch (key) {
        case Key::Esc:
        case Key::Tab:
        case Key::Enter:
        case Key::F2:
        case Key::F3:
        case Key::F4:
        case Key::F5:
        case Key::F6:
        case Key::F7:
        case Key::F8:
        case Key::F9:
        case Key::F10:
        case Key::Up:
        case Key::Down:
        case Key::PgUp:
        case Key::PgDn:
        case Key::CtrlPgUp:
        case Key::CtrlPgDn: return true;
        default: return false;
    }
}

namespace {

// The keys that close the form without writing the record: Esc and F2-F9.
bool abandonsForm(KeyCode key) {
    return key == Key::Esc || ((key & 0xFF) == 0 && key >= Key::F2 && key <= Key::F9);
}

}  // namespace

KeyCode editField(Session& session, RecordForm& form, int field, int entry) {
    TableFile& table = *form.table;
    const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(field)];
    if (takesText(descriptor)) return editTextField(session, form, field, entry);
    std::string stored;
    getField(table, field + 1, stored);
    const FieldEdit shown = editableValue(descriptor, stored);
    FieldCursor cursor(shown);
    const int row = form.firstFieldRow + entry;
    const std::uint8_t attribute = form.colours.entry;

    KeyCode key = 0;
    if (cursor.pastEnd()) {
        // Nothing to edit: the field is left with the next key.
        setCursorPosition(session, row, form.valueColumn);
        return readKey(session);
    }
    for (;;) {
        setCursorPosition(session, row, form.valueColumn + static_cast<int>(cursor.column()));
        key = readKey(session);
        bool leaves = closesField(key);
        if (!leaves) {
            if (key == Key::Ins) {
                form.insert = !form.insert;
                applyCursorShape(session, form.insert);
                continue;
            }
            if (key == Key::F1) {
                showRecordFormHelp(session, form.colours);
                continue;
            }
            if (key == altKey('M') && isMemoField(table, field)) {
                showMemoField(session, table, static_cast<std::uint32_t>(form.recordNumber), field, {form.top, form.left, form.bottom, form.right},
                              form.recordNumber == 0 ? keyHelpAppending : keyHelpEditing);
                continue;
            }
            const FieldKeyEffect effect = cursor.press(key, form.insert);
            if (effect.redraw) putString(session, maskedText(cursor.edit()), attribute, row, form.valueColumn);
            if (effect.typed) {
                putString(session, std::string(1, effect.character), attribute, row,
                          form.valueColumn + effect.typedColumn);
            }
            leaves = effect.leaves;
        }
        if (!leaves) continue;
        // A field left as it was shown keeps its stored bytes exactly: the
        // form rewrites only what the user changed.
        if (cursor.edit().value == shown.value) return key;
        if (completeValue(cursor.edit())) break;
        // Closing without writing drops the edit anyway.
        if (abandonsForm(key)) return key;
        showError(session, Error::invalidInput, session.colors.errorMessage);
        cursor = FieldCursor(cursor.edit());
    }
    putField(table, field + 1, storedValue(session.clock(), descriptor, cursor.edit(), stored));
    return key;
}

namespace {

// The keys that close the form: Esc and F2-F10.
bool closesForm(KeyCode key) {
    switch (key) {
        case Key::Esc:
        case Key::F2:
        case Key::F3:
        case Key::F4:
        case Key::F5:
        case Key::F6:
        case Key::F7:
        case Key::F8:
        case Key::F9:
        case Key::F10: return true;
        default: return false;
    }
}

// The fields of `fields` that the table has, in their order, and the length
// of the longest of them.
std::vector<std::int16_t> listedFields(const TableFile& table, std::span<const std::int16_t> fields, int& longest) {
    std::vector<std::int16_t> listed;
    longest = 0;
    for (const std::int16_t field : fields) {
        if (field < 0 || field >= table.fieldCount) continue;
        listed.push_back(field);
        longest = std::max<int>(longest, table.fields[static_cast<std::size_t>(field)].length);
    }
    return listed;
}

// Places the window of the form's fields, the longest `longest` characters,
// with its top frame line on row top.
void layOutForm(RecordForm& form, int top, int longest) {
    form.top = top;
    form.left = (63 - longest) / 2;
    form.valueColumn = form.left + 13;
    if (form.left < 0) {
        // The longest fields do not fit beside a full name: the window takes
        // the whole width and the values end at its right edge.
        form.left = 0;
        form.valueColumn = std::min(13, 79 - longest);
    }
    form.right = 79 - form.left;
    form.bottom = std::min(top + 2 + entryCount(form) + 1, 24 - top);
    form.firstFieldRow = form.startFirstFieldRow = top + 2;
    form.lastVisibleEntry = form.startLastVisibleEntry = form.bottom - top - 4;
}

// The entry the key that left `entry` leads to, the fields scrolled to show
// it; PgUp and PgDn write the record and move to the previous or next one.
// A character typed into the last position leads to the same field again,
// from its start.
int nextEntry(Session& session, RecordForm& form, KeyCode key, int entry) {
    const int count = entryCount(form);
    switch (key) {
        case Key::Right:
        case Key::Enter:
        case Key::Tab:
        case Key::Down:
        case Key::CtrlRight:
            if (entry < count - 1) {
                ++entry;
                if (entry > form.lastVisibleEntry) {
                    scrollInner(session, form, 1);
                    --form.firstFieldRow;
                    ++form.lastVisibleEntry;
                }
            }
            break;
        case Key::Up:
        case Key::CtrlLeft:
            if (entry > 0) {
                --entry;
                if (form.lastVisibleEntry != form.startLastVisibleEntry && form.firstFieldRow + entry == form.top + 1) {
                    scrollInner(session, form, -1);
                    ++form.firstFieldRow;
                    --form.lastVisibleEntry;
                }
            }
            break;
        case Key::CtrlPgUp:
            if (entry > 0) {
                if (!holdsAllFields(form)) showFromStart(session, form);
                entry = 0;
            }
            break;
        case Key::CtrlPgDn:
            if (entry < count - 1) {
                if (!holdsAllFields(form)) {
                    clearInner(session, form);
                    const int visible = form.startLastVisibleEntry + 1;
                    form.firstFieldRow = form.bottom - 2 - (count - 1);
                    form.lastVisibleEntry = count - 1;
                    drawEntries(session, form, count - visible, count - 1);
                }
                entry = count - 1;
            }
            break;
        case Key::PgUp:
        case Key::PgDn:
            if (form.recordNumber != 0) {
                form.currentEntry = entry;
                pageRecord(session, form, key == Key::PgUp ? -1 : 1);
                entry = form.currentEntry;
            }
            break;
        default: break;
    }
    return entry;
}

}  // namespace

KeyCode runRecordForm(Session& session, const FormRecord& record, int top, const RecordFormColours& colours,
                      std::int16_t& insertModeFlag) {
    TableFile& table = record.table;
    int longest = 0;
    const std::vector<std::int16_t> listed = listedFields(table, record.fields, longest);
    if (listed.empty()) return 0;
    if (longest > kLongestField) {
        showMessage(session, "Cannot use with field length greater than 70", colours.message);
        return 0;
    }

    RecordForm form;
    form.table = &table;
    form.cache = &record.cache;
    form.original.assign(table.record.begin(), table.record.end());
    form.colours = colours;
    form.fields = listed;
    form.recordNumber = record.recordNumber;
    layOutForm(form, top, longest);
    PopupHandle window = openPopup(session, {top, form.left, form.bottom, form.right},
                                   PopupStyle{colours.text, colours.frame, colours.text, 0, false});
    if (!window) return 0;
    setPopupTitle(session, *window, " TABULON ");

    const CursorPosition savedPosition = getCursorPosition(session);
    const CursorShape savedShape = getCursorShape(session);
    form.insert = insertModeFlag != 0;
    applyCursorShape(session, form.insert);
    drawEntries(session, form, 0, std::min(form.lastVisibleEntry, entryCount(form) - 1));

    // Values typed into the form are written only when it is left with F10.
    const KeyWait wait(session, "the record form");
    KeyCode key = 0;
    TableStatus written = TableStatus::ok;
    for (;;) {
        do {
            const int entry = form.currentEntry;
            drawEntry(session, form, entry, colours.entry);
            key = editField(session, form, listed[static_cast<std::size_t>(entry)], entry);
            drawEntry(session, form, entry, colours.text);
            form.currentEntry = nextEntry(session, form, key, entry);
        } while (!closesForm(key));
        if (key != Key::F10 || form.recordNumber == 0) break;
        written = saveFormRecord(form);
        // A record another program changed stays on the form, as the file
        // holds it now; what was typed is not written over it.
        if (written != TableStatus::changedElsewhere) break;
        showChangedRecord(session, form);
        written = TableStatus::ok;
    }

    insertModeFlag = form.insert ? 1 : 0;
    closePopup(window);
    setCursorShape(session, savedShape.start, savedShape.end);
    setCursorPosition(session, savedPosition.row, savedPosition.column);
    if (written != TableStatus::ok) showTableError(session, written, true);
    return key;
}

void editCurrentRecord(Session& session) {
    TableWindow& window = session.currentTableWindow();
    if (refuseReadOnly(session, window.table)) return;
    showKeyHelp(session, keyHelpEditing);
    const std::int64_t number = std::int64_t{session.currentRecordIndex()} + 1;
    // Read from the file, not the cache: another program may have changed
    // the record since the window's block was read.
    const TableStatus read = readRecord(window.table, static_cast<std::uint32_t>(number));
    if (read != TableStatus::ok) {
        // The record buffer does not hold this record: editing it would
        // write another record's values over it.
        showTableError(session, read, false);
    } else {
        updateCachedRecord(window.table, window.cache, static_cast<std::uint32_t>(number));
        const FormRecord record{window.table, window.cache, window.fieldOrder, static_cast<std::int32_t>(number)};
        runRecordForm(session, record, 6, recordFormColours(session), session.insertMode);
    }
    showKeyHelp(session, keyHelpNormal);
    showStatus(session);
    hideCursor(session);
    drawWindowRows(session);
}

void appendRecords(Session& session) {
    TableWindow& window = session.currentTableWindow();
    if (refuseReadOnly(session, window.table)) return;
    TableFile& table = window.table;
    const std::uint32_t countBefore = table.header.recordCount;
    blankRecord(table);
    std::vector<std::int16_t> allFields(table.fieldCount);
    for (std::size_t i = 0; i < allFields.size(); ++i) allFields[i] = static_cast<std::int16_t>(i);
    showKeyHelp(session, keyHelpAppending);
    const FormRecord record{table, window.cache, allFields, 0};
    for (;;) {
        const KeyCode key = runRecordForm(session, record, 6, recordFormColours(session), session.insertMode);
        if (key != Key::F10) break;
        const TableStatus appended = appendRecord(table);
        if (appended != TableStatus::ok) {
            showTableError(session, appended, true);
            break;
        }
        updateCachedRecord(table, window.cache, table.header.recordCount);
        blankRecord(table);
    }
    showKeyHelp(session, keyHelpNormal);
    const std::int64_t last = std::int64_t{table.header.recordCount} - 1;
    if (table.header.recordCount > countBefore && last <= session.currentTableWindow().bottomRecord) {
        drawRows(session, std::max(static_cast<std::int32_t>(countBefore), session.currentTableWindow().topRecord),
                 static_cast<std::int32_t>(last));
    }
    hideCursor(session);
}
