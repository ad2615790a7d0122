/*
 * Shows the text of a memo field in a scrolling, read-only popup. viewMemoCommand picks the
 * current record's memo field, asking through chooseMemoField when the table has several (in the
 * order orderedMemoFields gives). It then fetches the record and hands it to showMemoField.
 * showMemoField reads the memo and turns it into display rows with memoLines, which splits the
 * bytes into lines and wraps each with wrapLine. It then redraws a window of those rows on each
 * key until Esc, and the record form calls it directly with its own area and key help.
 */
#include "browse/memo_window.h"

#include <algorithm>
#include <cstdint>

#include "browse/session.h"
#include "browse/table_window.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "screen/unicode.h"
#include "table/field_text.h"
#include "table/memo_file.h"
#include "table/record_cache.h"
#include "ui/dialogs.h"
#include "ui/messages.h"
#include "ui/popup_window.h"
#include "ui/stacked_window.h"
#include "ui/status_row.h"

namespace {

// The key-help row while a memo is shown: 80 characters.
constexpr std::string_view keyHelpMemo =
    "\x18  \x19  PgUp  PgDn  Home  End  ESC-Close                                          ";
// The row is written as it stands, so the literal must fill the 80-column row exactly; a literal
// of any other length fails to compile.
static_assert(keyHelpMemo.size() == 80);

// Breaks one logical line into rows of at most `width` characters, after the
// last blank that fits where there is one.
void wrapLine(const std::u32string& line, std::size_t width, std::vector<std::u32string>& rows) {
    std::size_t start = 0;
    // Each pass emits one row, and the blank a row breaks at is dropped. With width 10, "hello
    // world again" gives "hello" (blank at 5), "world" (blank at 11) and "again".
    while (line.size() - start > width) {
        std::size_t cut = line.rfind(U' ', start + width);
        // A blank exactly at start would give an empty row, so it counts as no blank and the word
        // is cut at the width.
        if (cut == std::u32string::npos || cut < start + 1 || cut - start > width) {
            cut = start + width;  // no blank to break after: cut the word
            rows.push_back(line.substr(start, cut - start));
            start = cut;
        } else {
            rows.push_back(line.substr(start, cut - start));
            start = cut + 1;
        }
    }
    // The rest fits. An empty line still yields one empty row, so blank lines in a memo keep their
    // place.
    rows.push_back(line.substr(start));
}

std::u32string sizeText(std::size_t size) {
    const std::string text = "<binary> " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
    return std::u32string(text.begin(), text.end());
}

// The memo fields of the window's table in the window's field order (every
// field's place in it), then any the order leaves out.
std::vector<int> orderedMemoFields(const TableWindow& window) {
    std::vector<int> fields;
    // Memo fields named by the field order come first, in that order; memoFields then adds any the
    // order lacks, so those can still be chosen.
    for (std::int16_t k : window.fieldOrder) {
        if (isMemoField(window.table, k)) fields.push_back(k);
    }
    for (int k : memoFields(window.table)) {
        if (std::find(fields.begin(), fields.end(), k) == fields.end()) fields.push_back(k);
    }
    return fields;
}

// The " Fields " list of the memo fields, as the search's field list looks.
// Returns the chosen field, or -1 on Esc.
int chooseMemoField(Session& session, const TableFile& table, const std::vector<int>& fields) {
    std::vector<std::string> names;
    for (int k : fields) {
        names.push_back(encodeUtf8(shownFieldName(table.codePage, table.fields[static_cast<std::size_t>(k)])));
    }
    std::vector<const char*> items;
    // items points into names, which must outlive the list; the trailing null pointer marks the
    // end of the array.
    for (const std::string& name : names) items.push_back(name.c_str());
    items.push_back(nullptr);
    PopupHandle list = openPopup(session, {6, 33, 20, 46}, listStyle(session.colors));
    if (!list) return -1;
    setPopupTitle(session, *list, " Fields ");
    list->utf8Items = true;
    fillList(session, *list, items.data(), 0);
    const KeyWait wait(session, listWait(" Fields "));
    int selection = 0;
    // A list result that is neither a choice nor Esc runs the list again.
    for (;;) {
        const int result = runList(session, *list, selection);
        if (result >= 0) return fields[static_cast<std::size_t>(result)];
        if (result == listResult(ListExit::escape)) return -1;
    }
}

}  // namespace

std::vector<std::u32string> memoLines(const CodePage& page, std::string_view bytes, int width) {
    std::vector<std::u32string> rows;
    if (bytes.empty()) return rows;
    // A width below 1 is taken as 1 so that wrapping always advances.
    const std::size_t columns = static_cast<std::size_t>(std::max(width, 1));
    std::size_t start = 0;
    auto addLine = [&](std::string_view raw) {
        std::u32string line;
        for (char32_t c : page.decodeText(raw)) {
            if (c == U'\t') {
                // Tabs advance to the next multiple of memoTabWidth in the unwrapped line: after
                // "abc" (3 characters), five blanks bring it to column 8.
                line.append(memoTabWidth - line.size() % memoTabWidth, U' ');
            } else if (c < 0x20 || c == 0x7F) {
                line.push_back(U' ');
            } else {
                line.push_back(c);
            }
        }
        wrapLine(line, columns, rows);
    };
    std::size_t i = 0;
    // Line breaks are found in the raw bytes before decoding, and each line between them is
    // decoded on its own. A 0x8D not followed by LF stays ordinary text.
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t breakLength = 0;
        if (c == '\r') {
            // CR LF counts as one break, so "a\r\nb" gives two lines, not three.
            breakLength = i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
        } else if (c == '\n') {
            breakLength = 1;
        } else if (c == 0x8D && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            breakLength = 2;  // a soft return
        }
        if (breakLength == 0) {
            ++i;
            continue;
        }
        addLine(bytes.substr(start, i - start));
        i += breakLength;
        start = i;
    }
    // Text after the last break forms the final line; a text that ends in a break adds no empty
    // line after it.
    if (start < bytes.size()) addLine(bytes.substr(start));
    return rows;
}

void showMemoField(Session& session, const TableFile& table, std::uint32_t n, int k, const Rect& area,
                   std::string_view keyHelp) {
    Memo memo;
    std::string path;
    const MemoStatus status = readMemoField(table, n, k, memo, path);
    if (status != MemoStatus::ok) {
        showMessage(session, memoProblemText(status, path), attr(session.colors.errorMessage));
        return;
    }
    // Popups stay above the key-help rows.
    const Rect rect{area.top, area.left, std::min(area.bottom, 22), area.right};
    // The frame takes one row and column on each side. An area too small for any text returns
    // without a popup and leaves the key help as it was.
    const int width = rect.width() - 2;
    const int height = rect.height() - 2;
    if (width < 1 || height < 1) return;
    std::vector<std::u32string> lines;
    if (memo.binary) {
        lines.push_back(sizeText(memo.bytes.size()));
    } else {
        lines = memoLines(table.codePage, memo.bytes, width);
    }
    PopupHandle window = openPopup(session, rect, promptStyle(session.colors));
    if (!window) return;
    const std::u32string name = shownFieldName(table.codePage, table.fields[static_cast<std::size_t>(k)]);
    setPopupTitle(session, *window, U" " + name + U" ");
    showKeyHelp(session, keyHelpMemo);
    const KeyWait wait(session, "the memo window");
    const int count = static_cast<int>(lines.size());
    // Scrolling stops once the last line reaches the bottom row: 30 lines in 20 rows give tops 0
    // to 10, and a memo shorter than the window never scrolls.
    const int lastTop = std::max(0, count - height);
    int top = 0;
    const std::uint8_t text = window->style.textAttr;
    for (;;) {
        for (int row = 0; row < height; ++row) {
            const int line = top + row;
            std::u32string shown = line < count ? lines[static_cast<std::size_t>(line)] : std::u32string();
            // Each row is padded to the full width so text from the previous position is
            // overwritten; rows past the memo's end show blank.
            shown.resize(static_cast<std::size_t>(width), U' ');
            putWindowTextLimited(session, *window, shown, text, {row, 0, width});
        }
        const KeyCode key = readKey(session);
        if (key == Key::Esc) break;
        switch (key) {
            case Key::Up: top = std::max(0, top - 1); break;
            case Key::Down: top = std::min(lastTop, top + 1); break;
            case Key::PgUp: top = std::max(0, top - height); break;
            case Key::PgDn: top = std::min(lastTop, top + height); break;
            case Key::Home: top = 0; break;
            case Key::End: top = lastTop; break;
            default: break;
        }
    }
    closePopup(window);
    // The caller's key help goes back, since this window replaced it with its own.
    showKeyHelp(session, keyHelp);
}

void viewMemoCommand(Session& session) {
    TableWindow& window = session.currentTableWindow();
    TableFile& table = window.table;
    const std::vector<int> fields = orderedMemoFields(window);
    if (fields.empty()) {
        showMessage(session, "This table has no memo field", attr(session.colors.errorMessage));
        return;
    }
    // The count from refreshTable bounds the current record; an empty table or a position past the
    // end leaves without a message.
    const std::uint32_t count = refreshTable(table);
    const std::int64_t number = std::int64_t{session.currentRecordIndex()} + 1;
    if (number < 1 || number > count) return;
    int field = fields.front();
    if (fields.size() > 1) {
        field = chooseMemoField(session, table, fields);
        if (field < 0) return;
    }
    // The record is fetched first so that the table's record buffer holds the current record,
    // which is the one showMemoField reads the memo of.
    const TableStatus read = fetchRecord(table, window.cache, static_cast<std::uint32_t>(number));
    if (read != TableStatus::ok) {
        showTableError(session, read, false);
        return;
    }
    showMemoField(session, table, static_cast<std::uint32_t>(session.currentRecordIndex()) + 1, field,
                  window.window->rect, keyHelpNormal);
}
