/*
 * Implements the field pickers. chooseField asks for one field by number in a one-line entry, or
 * from a popup list of names on Up or Down. chooseFieldOrder lists every field with its mark and
 * lets Enter toggle marks until F10 or Esc. The marks live in a vector indexed by field (0 for
 * unmarked, otherwise the place from 1). They are built from the caller's list, changed by
 * toggleMark, and turned back into an ordered list only on confirmation, so the caller's list is
 * untouched when the user abandons. The Session overloads pass the current window's table.
 */
#include "browse/field_order.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "table/field_text.h"
#include "table/field_value.h"
#include "browse/session.h"
#include "browse/table_window.h"
#include "screen/screen.h"
#include "screen/unicode.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

namespace {

// The screen row both pickers write their key hints on, and blank again before they return.
constexpr int kHintRow = 23;


// A null-terminated array of pointers into `lines`, as the item lists take it.
std::vector<const char*> itemPointers(const std::vector<std::string>& lines) {
    // The extra slot is for the terminating null. The pointers stay valid only while `lines` is
    // alive and unchanged, so callers keep both vectors side by side.
    std::vector<const char*> items;
    items.reserve(lines.size() + 1);
    for (const std::string& line : lines) items.push_back(line.c_str());
    items.push_back(nullptr);
    return items;
}

// The field list of the field selection: every name in table order. Returns
// the chosen index, or -1 when the user leaves it with Esc.
int pickFieldFromList(Ui& ui, const TableFile& table) {
    PopupHandle list = openPopup(ui, {6, 33, 20, 46}, listStyle(ui.colors));
    if (!list) return -1;
    setPopupTitle(ui, *list, " Fields ");
    // The names are encoded to UTF-8 below, so the list must decode its items as UTF-8.
    list->utf8Items = true;
    std::vector<std::string> names;
    for (int i = 0; i < table.fieldCount; ++i) {
        names.push_back(encodeUtf8(shownFieldName(table.codePage, table.fields[static_cast<std::size_t>(i)])));
    }
    const std::vector<const char*> items = itemPointers(names);
    fillList(ui, *list, items.data(), 0);
    const KeyWait wait(ui, listWait(" Fields "));
    int selection = 0;
    // Only an index or Esc ends the loop; any other negative result from runList just runs the
    // list again.
    for (;;) {
        const int result = runList(ui, *list, selection);
        if (result >= 0) return result;
        if (result == listResult(ListExit::escape)) return -1;
        // Left, Right and F10 mean nothing in this list.
    }
}

}  // namespace

int chooseField(Ui& ui, const TableFile& table, std::string_view title) {
    const CursorPosition saved = getCursorPosition(ui);
    const std::uint8_t help = attr(ui.colors.helpLine);
    const std::uint8_t entry = attr(ui.colors.entryLine);
    PopupHandle window = openPopup(ui, {12, 27, 16, 52}, formStyle(ui.colors));
    if (!window) return -1;
    setPopupTitle(ui, *window, title);
    putWindowText(ui, *window, "Enter Field no. : ", attr(ui.colors.promptLine), 1, 1);

    // Four characters and the terminator; blankEntry fills the characters with blanks and redraws
    // the entry at row 14, column 46.
    char number[5];
    auto blankEntry = [&] {
        std::memset(number, ' ', 4);
        number[4] = '\0';
        putString(ui, number, entry, 14, 46);
    };
    // Every exit after the popup opened goes through here: it clears the full 80-column hint row,
    // closes the popup and puts the cursor back where it was on entry.
    auto leave = [&](int result) {
        putString(ui, std::string(80, ' '), help, kHintRow, 0);
        closePopup(window);
        setCursorPosition(ui, saved.row, saved.column);
        return result;
    };

    blankEntry();
    for (;;) {
        putString(ui, "Press <Up Arrow> or <Down Arrow> to choose the field", help, kHintRow, 14);
        const LineExit exit = inputLine(ui, number, entry, {14, 46, 5});
        if (exit == LineExit::escape) return leave(-1);
        if (exit == LineExit::enter) {
            // strtol skips leading blanks and stops at trailing ones, so "12  " gives 12 and index
            // 11. An all-blank entry gives 0, which the range check refuses.
            const long n = std::strtol(number, nullptr, 10);
            if (n >= 1 && n <= table.fieldCount) return leave(static_cast<int>(n - 1));
            showError(ui, Error::fieldCount, ui.colors.errorMessage);
            // A new number is typed into an empty entry, not over the digits
            // of the refused one.
            blankEntry();
        } else if (exit == LineExit::up || exit == LineExit::down) {
            // The hint is cleared while the list is open; the top of the loop writes it again when
            // the list is left with Esc.
            putString(ui, std::string(80, ' '), help, kHintRow, 0);
            const int chosen = pickFieldFromList(ui, table);
            if (chosen >= 0) return leave(chosen);
            blankEntry();
        }
    }
}

int chooseField(Session& session, std::string_view title) {
    return chooseField(session, session.currentTableWindow().table, title);
}

std::string fieldOrderLine(int mark, const FieldDescriptor& field, const CodePage& codePage) {
    char prefix[16];
    // Four blanks keep unmarked names aligned with marked ones; mark 2 gives " 2  ".
    if (mark == 0) {
        std::snprintf(prefix, sizeof prefix, "    ");
    } else {
        std::snprintf(prefix, sizeof prefix, " %-3d", mark);
    }
    return prefix + encodeUtf8(shownFieldName(codePage, field));
}

namespace {

// The mark of every field (its place in the order from 1, 0 for none) as the
// list gives them; chosen is the number marked.
std::vector<int> marksOfList(const std::vector<std::int16_t>& list, int fieldCount, int& chosen) {
    std::vector<int> marks(static_cast<std::size_t>(fieldCount), 0);
    chosen = 0;
    for (const std::int16_t field : list) {
        // A field listed twice, or one the table does not have, is not marked again.
        if (field < 0 || field >= fieldCount || marks[static_cast<std::size_t>(field)] != 0) continue;
        marks[static_cast<std::size_t>(field)] = ++chosen;
    }
    return marks;
}

// Marks an unmarked field as the last of the order; unmarks a marked one, the
// fields after it moving up one place.
void toggleMark(std::vector<int>& marks, int field, int& chosen) {
    int& mark = marks[static_cast<std::size_t>(field)];
    if (mark == 0) {
        mark = ++chosen;
        return;
    }
    // With marks {1, 3, 0, 2} and chosen 3, toggling field 3 (mark 2) lowers the 3 to 2 and gives
    // {1, 2, 0, 0}, chosen 2.
    const int removed = mark;
    for (int& other : marks) {
        if (other > removed) --other;
    }
    mark = 0;
    --chosen;
}

// The fields in the order of their marks.
std::vector<std::int16_t> orderOfMarks(const std::vector<int>& marks, int chosen) {
    // This relies on the marks being exactly 1..chosen, each used once, which marksOfList and
    // toggleMark both keep.
    std::vector<std::int16_t> order(static_cast<std::size_t>(chosen));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i] > 0) order[static_cast<std::size_t>(marks[i] - 1)] = static_cast<std::int16_t>(i);
    }
    return order;
}

}  // namespace

int chooseFieldOrder(Ui& ui, const TableFile& table, bool required, std::vector<std::int16_t>& list) {
    const int fieldCount = table.fieldCount;
    int chosen = 0;
    std::vector<int> marks = marksOfList(list, fieldCount, chosen);

    const std::uint8_t help = attr(ui.colors.helpLine);
    auto blankHint = [&] { putString(ui, std::string(67, ' '), help, kHintRow, 0); };
    putString(ui, "Press <F10> to confirm or press <ESC> to abort", help, kHintRow, -1);

    // The window grows with the field count while its bottom stays at row 23 or above. For
    // example, 10 fields end it at row 17, but 20 fields would reach 27, so it stops at 20.
    const int bottom = fieldCount + 7 <= 23 ? fieldCount + 7 : 20;
    PopupHandle window = openPopup(ui, {6, 31, bottom, 49}, listStyle(ui.colors));
    if (!window) {
        blankHint();
        return 1;
    }
    setPopupTitle(ui, *window, " Fields ");
    window->utf8Items = true;

    std::vector<std::string> lines;
    std::vector<const char*> items;
    // The lines are rebuilt from the marks after each toggle so the numbers shown match them;
    // `first` is the row kept at the top of the list.
    auto rebuild = [&](int first) {
        lines.clear();
        for (int i = 0; i < fieldCount; ++i) {
            lines.push_back(fieldOrderLine(marks[static_cast<std::size_t>(i)], table.fields[static_cast<std::size_t>(i)],
                                           table.codePage));
        }
        items = itemPointers(lines);
        fillList(ui, *window, items.data(), first);
    };
    rebuild(0);

    // The list's height less its two border rows.
    const int visible = window->rect.height() - 2;
    const KeyWait wait(ui, listWait(" Fields "));
    int selection = 0;
    for (;;) {
        const int result = runList(ui, *window, selection);
        if (result >= 0) {
            toggleMark(marks, result, chosen);
            int first = window->firstVisible;
            // After a toggle the selection moves to the next field, scrolling one row when that
            // field is below the window; on the last field it stays put.
            if (result < fieldCount - 1) {
                selection = result + 1;
                if (selection > first + visible - 1) ++first;
            }
            rebuild(first);
        } else if (result == listResult(ListExit::f10)) {
            if (required && chosen == 0) {
                showError(ui, Error::noFieldSelected, ui.colors.errorMessage);
                // The list stays open with its marks as they were.
                continue;
            }
            // The caller's list is replaced only here, on confirmation.
            list = orderOfMarks(marks, chosen);
            closePopup(window);
            blankHint();
            return 0;
        } else if (result == listResult(ListExit::escape)) {
            closePopup(window);
            blankHint();
            return 1;
        }
        // Left and Right mean nothing here: the list goes on.
    }
}

int chooseFieldOrder(Session& session, bool required, std::vector<std::int16_t>& list) {
    return chooseFieldOrder(session, session.currentTableWindow().table, required, list);
}

// The result is ignored: on Esc the window's field order keeps its old contents, because the list
// is replaced only when the user confirms.
void changeFieldOrder(Session& session) { chooseFieldOrder(session, true, session.currentTableWindow().fieldOrder); }
