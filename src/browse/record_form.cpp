#include "browse/record_form.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "screen/color_scheme.h"
#include "app/messages.h"
#include "app/title_screen.h"
#include "browse/browse_view.h"
#include "browse/table_window.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "table/clock.h"
#include "ui/dialogs.h"
#include "ui/popup_window.h"

std::int16_t insertMode = 0;

namespace {

constexpr KeyCode kCtrlT = 0x1414;
constexpr int kLongestField = 70;
constexpr int kStatusRow = 4;

char upperType(char type) { return static_cast<char>(std::toupper(static_cast<unsigned char>(type))); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimals a numeric field is edited with: a point needs at least one
// integer position before it, so a descriptor with more decimals than that
// has no usable point.
int usableDecimals(const FieldDescriptor& field) {
    const int decimals = field.decimals;
    return decimals > 0 && decimals <= field.length - 2 ? decimals : 0;
}

bool malformedDecimals(const FieldDescriptor& field) {
    return field.decimals > 0 && usableDecimals(field) == 0;
}

// The number in `text`: leading blanks skipped, then an optional minus sign
// and the run of digits after it. Empty when there are no digits. A stored
// negative number keeps its sign, although none can be typed.
std::string digitRun(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string run;
    if (i < text.size() && text[i] == '-') {
        run = "-";
        ++i;
    }
    const std::size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i])) run += text[i++];
    if (i == digitsStart) return {};
    return run;
}

std::string rightAligned(const std::string& text, int width) {
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) >= width) return text.substr(text.size() - static_cast<std::size_t>(width));
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// The two century digits for a two-digit year typed into a date that had no
// century: the century that puts the year at most 20 years after today.
std::string centuryFor(char y1, char y2) {
    const int thisYear = currentClock().today().year;
    const int yy = (y1 - '0') * 10 + (y2 - '0');
    int year = thisYear / 100 * 100 + yy;
    if (year > thisYear + 20) year -= 100;
    char text[8];
    std::snprintf(text, sizeof text, "%02d", (year / 100) % 100);
    return text;
}

std::string fieldName(const FieldDescriptor& field) {
    return std::string(field.name, strnlen(field.name, sizeof field.name));
}

void applyCursorShape(bool insert) {
    if (insert) {
        setCursorShape(1, 6);
    } else {
        setCursorShape(6, 7);
    }
}

void drawEntry(const RecordForm& form, int entry, std::uint8_t attribute) {
    const TableFile& table = *form.table;
    const int field = form.fields[static_cast<std::size_t>(entry)];
    const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(field)];
    const int row = form.firstFieldRow + entry;
    const int nameWidth = form.valueColumn - form.left - 3;
    putString(fieldName(descriptor).substr(0, static_cast<std::size_t>(std::max(nameWidth, 0))), attribute, row,
              form.left + 2);
    std::string stored;
    getField(table, field + 1, stored);
    putString(maskedText(editableValue(descriptor, stored)), attribute, row, form.valueColumn);
}

void drawEntries(const RecordForm& form, int first, int last) {
    for (int entry = std::max(first, 0); entry <= last; ++entry) drawEntry(form, entry, form.colours.text);
}

int entryCount(const RecordForm& form) { return static_cast<int>(form.fields.size()); }

bool holdsAllFields(const RecordForm& form) { return form.startLastVisibleEntry >= entryCount(form) - 1; }

// The inner area of the window: the rows the fields stand on and the blank
// row below them.
void scrollInner(const RecordForm& form, int lines) {
    scrollRect(form.top + 2, form.left + 1, form.bottom - 2, form.right - 1, lines, form.colours.text);
}

void clearInner(const RecordForm& form) {
    clearRect(form.top + 2, form.left + 1, form.bottom - 2, form.right - 1, form.colours.text);
}

void showFromStart(RecordForm& form) {
    clearInner(form);
    form.firstFieldRow = form.startFirstFieldRow;
    form.lastVisibleEntry = form.startLastVisibleEntry;
    drawEntries(form, 0, std::min(form.lastVisibleEntry, entryCount(form) - 1));
}

// Writes the record on the form and moves to the record `step` away, when
// there is one. A write or read that fails is shown and keeps the form on the
// record it shows.
void pageRecord(RecordForm& form, int step) {
    TableFile& table = *form.table;
    const auto number = static_cast<std::uint32_t>(form.recordNumber);
    const int written = writeRecord(table, number);
    if (written != TableStatus::ok) {
        showError(static_cast<ErrorCode>(tableErrorCode(written, true)), colorScheme.errorMessage);
        return;
    }
    updateCachedRecord(table, *form.cache, number);
    const bool canMove = step < 0 ? number > 1 : number < table.header.recordCount;
    if (!canMove) return;
    const std::uint32_t target = step < 0 ? number - 1 : number + 1;
    const int read = fetchRecord(table, *form.cache, target);
    if (read != TableStatus::ok) {
        showError(static_cast<ErrorCode>(tableErrorCode(read, false)), colorScheme.errorMessage);
        return;
    }
    char previous[16];
    std::snprintf(previous, sizeof previous, "%-4d", form.recordNumber);
    form.recordNumber = static_cast<std::int32_t>(target);
    showFromStart(form);
    form.currentEntry = 0;
    // Blanks over what is left of a longer number (10000 to 9999).
    char text[16];
    std::snprintf(text, sizeof text, "%-*d", static_cast<int>(std::strlen(previous)), form.recordNumber);
    putString(text, form.colours.header, kStatusRow, StatusColumn::current);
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

FieldEdit editableValue(const FieldDescriptor& field, std::string_view stored) {
    FieldEdit edit;
    edit.type = upperType(field.type);
    const int length = field.length;
    std::string text(stored.substr(0, std::min(stored.size(), static_cast<std::size_t>(length))));
    text.resize(static_cast<std::size_t>(length), ' ');
    switch (edit.type) {
        case 'N': {
            const int decimals = usableDecimals(field);
            if (decimals > 0) {
                const int integerLength = length - decimals - 1;
                edit.mask = std::string(static_cast<std::size_t>(integerLength), '_') + "." +
                            std::string(static_cast<std::size_t>(decimals), '_');
                edit.value = text.substr(0, static_cast<std::size_t>(integerLength)) +
                             text.substr(static_cast<std::size_t>(integerLength) + 1);
            } else {
                edit.mask = std::string(static_cast<std::size_t>(length), '_');
                edit.value = text;
            }
            break;
        }
        case 'D':
            if (text.size() < 8) text.resize(8, ' ');
            edit.mask = "__/__/__";
            edit.value = text.substr(4, 2) + text.substr(6, 2) + text.substr(2, 2);
            edit.century = text.substr(0, 2);
            break;
        case 'L':
            edit.mask = "_";
            edit.value = text.empty() ? std::string(" ") : text.substr(0, 1);
            break;
        default:
            edit.mask = std::string(static_cast<std::size_t>(length), '_');
            edit.value = text;
            break;
    }
    return edit;
}

std::string maskedText(const FieldEdit& edit) {
    std::string text = edit.mask;
    std::size_t next = 0;
    for (char& c : text) {
        if (c == '_') c = next < edit.value.size() ? edit.value[next++] : ' ';
    }
    return text;
}

bool acceptsCharacter(char type, unsigned char character) {
    if (character < 0x20) return false;
    switch (upperType(type)) {
        case 'L': return character == 'T' || character == 'F' || character == 't' || character == 'f';
        case 'N': return isDigit(static_cast<char>(character)) || character == ' ';
        case 'D': return isDigit(static_cast<char>(character));
        case 'M': return false;
        default: return true;
    }
}

std::string storedValue(const FieldDescriptor& field, const FieldEdit& edit, std::string_view stored) {
    const int length = field.length;
    std::string out(stored.substr(0, std::min(stored.size(), static_cast<std::size_t>(length))));
    out.resize(static_cast<std::size_t>(length), ' ');
    const std::string& value = edit.value;
    switch (upperType(field.type)) {
        case 'L':
            if (length > 0 && !value.empty()) {
                out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
            }
            break;
        case 'D': {
            std::string v = value;
            v.resize(6, ' ');
            if (v[0] > '1') v[0] = '1';
            if (v[0] == '1' && v[1] > '2') v[1] = '2';
            if (v[2] > '3') v[2] = '3';
            if (v[2] == '3' && v[3] > '1') v[3] = '1';
            std::string century = edit.century;
            century.resize(2, ' ');
            // A date typed into an empty field has no century to keep: a
            // blank one would leave a date no program can read.
            if (!(isDigit(century[0]) && isDigit(century[1])) && isDigit(v[4]) && isDigit(v[5])) {
                century = centuryFor(v[4], v[5]);
            }
            const std::string date = century + v.substr(4, 2) + v.substr(0, 2) + v.substr(2, 2);
            out.replace(0, std::min<std::size_t>(date.size(), out.size()), date.substr(0, out.size()));
            break;
        }
        case 'N': {
            if (malformedDecimals(field)) {
                out = value;
                break;
            }
            const int decimals = usableDecimals(field);
            if (decimals == 0) {
                out = rightAligned(digitRun(value), length);
                break;
            }
            const int integerLength = length - decimals - 1;
            std::string integerPart = digitRun(std::string_view(value).substr(0, static_cast<std::size_t>(integerLength)));
            if (integerPart.empty()) integerPart = "0";
            std::string fraction = value.substr(static_cast<std::size_t>(integerLength), static_cast<std::size_t>(decimals));
            fraction.resize(static_cast<std::size_t>(decimals), ' ');
            const std::size_t blank = fraction.find(' ');
            if (blank != std::string::npos) {
                std::fill(fraction.begin() + static_cast<std::ptrdiff_t>(blank), fraction.end(), '0');
            }
            out = rightAligned(integerPart, integerLength) + "." + fraction;
            break;
        }
        default:
            out = value;
            break;
    }
    out.resize(static_cast<std::size_t>(length), ' ');
    return out;
}

RecordFormColours recordFormColours() {
    RecordFormColours colours;
    colours.text = attr(colorScheme.promptLine);
    colours.frame = attr(colorScheme.promptFrame);
    colours.entry = attr(colorScheme.entryLine);
    colours.message = attr(colorScheme.promptLine);
    colours.header = attr(colorScheme.headerLine);
    return colours;
}

void showRecordFormHelp(const RecordFormColours& colours) {
    const CursorPosition saved = getCursorPosition();
    PopupHandle window = openPopup(7, 10, 21, 69, colours.text, colours.frame, colours.text, 0, false);
    if (!window) return;
    hideCursor();
    setPopupTitle(*window, "Tabulon Help Screen");
    putString("Tabulon", colours.text, 9, 13);
    putString(std::string(53, '-'), colours.text, 10, 13);
    int page = 0;
    for (;;) {
        const int first = page * kHelpLinesPerPage;
        for (int i = 0; i < kHelpLinesPerPage && first + i < static_cast<int>(kHelpLines.size()); ++i) {
            putString(helpLineText(kHelpLines[static_cast<std::size_t>(first + i)]), colours.text, 11 + i, 13);
        }
        const char* hint = page == 0                ? "         Press <PgDn> for next page           "
                           : page == kHelpPages - 1 ? "         Press <PgUp> for Prior page          "
                                                    : "<PgUp> for prior page, or <PgDn> for next page";
        putString(hint, colours.frame, 20, 15);
        for (;;) {
            const KeyCode key = readKey();
            if (key == Key::Esc) {
                closePopup(window);
                setCursorPosition(saved.row, saved.column);
                return;
            }
            if (key == Key::PgUp || key == Key::Up) {
                clearRect(11, 11, 19, 68, colours.text);
                if (page > 0) --page;
                break;
            }
            if (key == Key::PgDn || key == Key::Down) {
                clearRect(11, 11, 19, 68, colours.text);
                if (page < kHelpPages - 1) ++page;
                break;
            }
        }
    }
}

KeyCode editField(RecordForm& form, int field, int entry) {
    TableFile& table = *form.table;
    const FieldDescriptor& descriptor = table.fields[static_cast<std::size_t>(field)];
    std::string stored;
    getField(table, field + 1, stored);
    FieldEdit edit = editableValue(descriptor, stored);
    std::string& value = edit.value;
    const std::string& mask = edit.mask;
    const std::size_t end = mask.size();
    const int row = form.firstFieldRow + entry;
    const std::uint8_t attribute = form.colours.entry;

    std::size_t v = 0;  // value cursor
    std::size_t m = 0;  // mask cursor, on a '_' or at the end
    auto home = [&] {
        v = 0;
        m = 0;
        while (m < end && mask[m] != '_') ++m;
    };
    auto advance = [&] {
        ++m;
        while (m < end && mask[m] != '_') ++m;
        ++v;
    };
    auto stepBack = [&] {
        if (v == 0) return false;
        --v;
        do {
            --m;
        } while (m > 0 && mask[m] != '_');
        return true;
    };
    auto blankAt = [&] { return value[v] == ' '; };
    auto redraw = [&] { putString(maskedText(edit), attribute, row, form.valueColumn); };
    // The rest of the value moves one place left; a blank enters at its end.
    auto deleteAtCursor = [&] {
        value.erase(v, 1);
        value.push_back(' ');
    };

    home();
    KeyCode key = 0;
    bool done = false;
    if (m >= end) {
        // Nothing to edit: the field is left with the next key.
        setCursorPosition(row, form.valueColumn);
        key = readKey();
        done = true;
    }
    while (!done) {
        setCursorPosition(row, form.valueColumn + static_cast<int>(m));
        key = readKey();
        switch (key) {
            case Key::Right:
                advance();
                done = m >= end;
                break;
            case Key::Left: stepBack(); break;
            case Key::Home: home(); break;
            case Key::End:
                v = value.size() - 1;
                m = end - 1;
                while (blankAt() && stepBack()) {
                }
                break;
            case Key::Backspace:
                if (stepBack()) {
                    deleteAtCursor();
                    redraw();
                }
                break;
            case Key::Del:
                deleteAtCursor();
                redraw();
                break;
            case kCtrlT: {
                const bool blank = blankAt();
                const std::size_t most = value.size() - v;
                for (std::size_t count = 0; count < most && blankAt() == blank; ++count) deleteAtCursor();
                if (!blank) deleteAtCursor();
                redraw();
                break;
            }
            case Key::Ins:
                form.insert = !form.insert;
                applyCursorShape(form.insert);
                break;
            case Key::F1: showRecordFormHelp(form.colours); break;
            case Key::CtrlRight: {
                const bool blank = blankAt();
                while (m < end && blankAt() == blank) advance();
                if (!blank) {
                    while (m < end && blankAt()) advance();
                }
                done = m >= end;
                break;
            }
            case Key::CtrlLeft: {
                if (v == 0) {
                    done = true;
                    break;
                }
                if (value[v - 1] == ' ') stepBack();
                const bool blank = blankAt();
                while (blankAt() == blank && stepBack()) {
                }
                if (blank) {
                    while (!blankAt() && stepBack()) {
                    }
                }
                if (blankAt()) advance();
                break;
            }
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
            case Key::CtrlPgDn: done = true; break;
            default: {
                const auto character = static_cast<unsigned char>(key & 0xFF);
                if (!acceptsCharacter(edit.type, character)) break;
                if (form.insert) {
                    value.insert(v, 1, ' ');
                    value.pop_back();
                    redraw();
                }
                value[v] = static_cast<char>(character);
                putString(std::string(1, static_cast<char>(character)), attribute, row,
                          form.valueColumn + static_cast<int>(m));
                advance();
                done = m >= end;
                break;
            }
        }
    }

    putField(table, field + 1, storedValue(descriptor, edit, stored));
    return key;
}

KeyCode runRecordForm(TableFile& table, RecordCache& cache, int top, const RecordFormColours& colours,
                      std::int16_t& insertModeFlag, std::span<const std::int16_t> fields,
                      std::int32_t recordNumber) {
    std::vector<std::int16_t> listed;
    int longest = 0;
    for (const std::int16_t field : fields) {
        if (field < 0 || field >= table.fieldCount) continue;
        listed.push_back(field);
        longest = std::max<int>(longest, table.fields[static_cast<std::size_t>(field)].length);
    }
    if (listed.empty()) return 0;
    if (longest > kLongestField) {
        showMessage("Cannot use with field length greater than 70", colours.message);
        return 0;
    }

    RecordForm form;
    form.table = &table;
    form.cache = &cache;
    form.colours = colours;
    form.fields = listed;
    form.recordNumber = recordNumber;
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
    const int count = static_cast<int>(listed.size());
    form.bottom = std::min(top + 2 + count + 1, 24 - top);
    form.firstFieldRow = form.startFirstFieldRow = top + 2;
    form.lastVisibleEntry = form.startLastVisibleEntry = form.bottom - top - 4;

    PopupHandle window =
        openPopup(top, form.left, form.bottom, form.right, colours.text, colours.frame, colours.text, 0, false);
    if (!window) return 0;
    setPopupTitle(*window, " TABULON ");

    const CursorPosition savedPosition = getCursorPosition();
    const CursorShape savedShape = getCursorShape();
    form.insert = insertModeFlag != 0;
    applyCursorShape(form.insert);
    drawEntries(form, 0, std::min(form.lastVisibleEntry, count - 1));

    KeyCode key = 0;
    for (;;) {
        int entry = form.currentEntry;
        drawEntry(form, entry, colours.entry);
        key = editField(form, listed[static_cast<std::size_t>(entry)], entry);
        drawEntry(form, entry, colours.text);

        bool closing = false;
        switch (key) {
            case Key::Right:
            case Key::Enter:
            case Key::Tab:
            case Key::Down:
            case Key::CtrlRight:
                if (entry < count - 1) {
                    ++entry;
                    if (entry > form.lastVisibleEntry) {
                        scrollInner(form, 1);
                        --form.firstFieldRow;
                        ++form.lastVisibleEntry;
                    }
                }
                break;
            case Key::Up:
            case Key::CtrlLeft:
                if (entry > 0) {
                    --entry;
                    if (form.lastVisibleEntry != form.startLastVisibleEntry && form.firstFieldRow + entry == top + 1) {
                        scrollInner(form, -1);
                        ++form.firstFieldRow;
                        --form.lastVisibleEntry;
                    }
                }
                break;
            case Key::CtrlPgUp:
                if (entry > 0) {
                    if (!holdsAllFields(form)) showFromStart(form);
                    entry = 0;
                }
                break;
            case Key::CtrlPgDn:
                if (entry < count - 1) {
                    if (!holdsAllFields(form)) {
                        clearInner(form);
                        const int visible = form.startLastVisibleEntry + 1;
                        form.firstFieldRow = form.bottom - 2 - (count - 1);
                        form.lastVisibleEntry = count - 1;
                        drawEntries(form, count - visible, count - 1);
                    }
                    entry = count - 1;
                }
                break;
            case Key::PgUp:
            case Key::PgDn:
                if (form.recordNumber != 0) {
                    form.currentEntry = entry;
                    pageRecord(form, key == Key::PgUp ? -1 : 1);
                    entry = form.currentEntry;
                }
                break;
            case Key::Esc:
            case Key::F2:
            case Key::F3:
            case Key::F4:
            case Key::F5:
            case Key::F6:
            case Key::F7:
            case Key::F8:
            case Key::F9:
            case Key::F10: closing = true; break;
            default:
                // A character typed into the last position: the same field
                // again from its start.
                break;
        }
        form.currentEntry = entry;
        if (closing) break;
    }

    insertModeFlag = form.insert ? 1 : 0;
    closePopup(window);
    setCursorShape(savedShape.start, savedShape.end);
    setCursorPosition(savedPosition.row, savedPosition.column);
    if (key == Key::F10 && form.recordNumber != 0) {
        const auto number = static_cast<std::uint32_t>(form.recordNumber);
        const int written = writeRecord(table, number);
        if (written != TableStatus::ok) {
            showError(static_cast<ErrorCode>(tableErrorCode(written, true)), colorScheme.errorMessage);
        } else {
            updateCachedRecord(table, cache, number);
        }
    }
    return key;
}

void editCurrentRecord() {
    TableWindow& window = currentTableWindow();
    showKeyHelp(keyHelpEditing);
    const std::int32_t number = currentRecordIndex() + 1;
    const int read = fetchRecord(window.table, working.cache, static_cast<std::uint32_t>(number));
    if (read != TableStatus::ok) {
        // The record buffer does not hold this record: editing it would
        // write another record's values over it.
        showError(static_cast<ErrorCode>(tableErrorCode(read, false)), colorScheme.errorMessage);
    } else {
        runRecordForm(window.table, working.cache, 6, recordFormColours(), insertMode, window.fieldOrder, number);
    }
    showKeyHelp(keyHelpNormal);
    showStatus();
    hideCursor();
    drawRows(working.topRecord, working.bottomRecord);
}

void appendRecords() {
    TableWindow& window = currentTableWindow();
    TableFile& table = window.table;
    const std::uint32_t countBefore = table.header.recordCount;
    blankRecord(table);
    std::vector<std::int16_t> allFields(table.fieldCount);
    for (std::size_t i = 0; i < allFields.size(); ++i) allFields[i] = static_cast<std::int16_t>(i);
    showKeyHelp(keyHelpAppending);
    for (;;) {
        const KeyCode key = runRecordForm(table, working.cache, 6, recordFormColours(), insertMode, allFields, 0);
        if (key != Key::F10) break;
        const int appended = appendRecord(table);
        if (appended != TableStatus::ok) {
            showError(static_cast<ErrorCode>(tableErrorCode(appended, true)), colorScheme.errorMessage);
            break;
        }
        updateCachedRecord(table, working.cache, table.header.recordCount);
        blankRecord(table);
    }
    showKeyHelp(keyHelpNormal);
    const std::int32_t last = static_cast<std::int32_t>(table.header.recordCount) - 1;
    if (table.header.recordCount > countBefore && last <= working.bottomRecord) {
        drawRows(std::max(static_cast<std::int32_t>(countBefore), working.topRecord), last);
    }
    hideCursor();
}
