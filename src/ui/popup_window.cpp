/*
 * Opens framed popups over the text screen and puts back what they covered. openPopup copies the
 * cells under the window, its shadow row and its shadow columns into the window's own buffer, and
 * the PopupHandle's closer copies them back and lowers ui.popupCount, which openPopup raised.
 * Text, titles and fields are placed in interior-relative coordinates and cut to the frame. A list
 * is loaded with fillList, which keeps the caller's array and the first visible index in the
 * window, and is then driven by runList through a ListCursor. runPagedPopup shows fixed and
 * per-page drawings until Esc.
 */
#include "ui/popup_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "screen/cp437.h"
#include "screen/text_screen.h"
#include "screen/text_util.h"
#include "screen/unicode.h"
#include "ui/ui.h"

namespace {

// The columns a popup's save area covers: the window and, where the screen
// has room, the two shadow columns to its right.
int saveRight(const PopupWindow& window) { return std::min(window.rect.right + 2, TextScreen::columns - 1); }
// Cells per saved row are the window's width plus the two shadow columns, even when saveRight cuts
// the shadow off at the screen's edge, so every row keeps the stride openPopup sized the buffer
// with.
int saveStride(const PopupWindow& window) { return window.rect.width() + 2; }

// Copies between the screen and window.cells in either direction over the same rectangle, so a
// save followed by a restore puts back exactly the cells taken.
void copySaveArea(Screen& session, PopupWindow& window, bool toScreen) {
    TextScreen& screen = session.video();
    const Rect& rect = window.rect;
    const int lastColumn = saveRight(window);
    // Rows run one past the bottom to take in the shadow row; a cell's index is its row offset
    // times the stride plus its column offset, so the cell one row down and three columns right is
    // stride + 3.
    for (int row = rect.top; row <= rect.bottom + 1; ++row) {
        for (int column = rect.left; column <= lastColumn; ++column) {
            const std::size_t at =
                static_cast<std::size_t>((row - rect.top) * saveStride(window) + (column - rect.left));
            if (toScreen) {
                screen.cell(row, column) = window.cells[at];
            } else {
                window.cells[at] = screen.cell(row, column);
            }
        }
    }
}

// The shadow only recolours cells to 0x07 and leaves their characters visible: a row under the
// window shifted two columns right and, when the screen has room, two columns to the window's
// right from its second row down.
void drawShadow(Screen& screen, const Rect& rect) {
    // Near the right edge the shadow columns are dropped and the bottom row stops at the window's
    // right column, staying inside the saved area.
    if (rect.right <= TextScreen::columns - 3) {
        fillAttributes(screen, 0x07, rect.bottom + 1, rect.left + 2, rect.bottom + 1, rect.right + 2);
        fillAttributes(screen, 0x07, rect.top + 1, rect.right + 1, rect.bottom, rect.right + 2);
    } else {
        fillAttributes(screen, 0x07, rect.bottom + 1, rect.left + 2, rect.bottom + 1, rect.right);
    }
}

// Interior rows, the top and bottom frame lines excluded; this is how many items a list shows at
// once.
int visibleRows(const PopupWindow& window) { return window.rect.height() - 2; }

// Null for a missing array or an index off either end, which lets callers pass rows past the
// list's end and have them stay blank.
const char* itemAt(const PopupWindow& window, int index) {
    if (window.items == nullptr || index < 0 || index >= window.itemCount) return nullptr;
    return window.items[index];
}

void writeItem(Screen& screen, const PopupWindow& window, int index) {
    const char* item = itemAt(window, index);
    if (item == nullptr) return;
    // UTF-8 items are decoded to code points and written through the u32 overload; other items are
    // written as bytes.
    if (window.utf8Items) {
        putWindowText(screen, window, decodeUtf8(item), window.style.textAttr, index - window.firstVisible, 1);
    } else {
        putWindowText(screen, window, item, window.style.textAttr, index - window.firstVisible, 1);
    }
}

void writeVisibleItems(Screen& screen, const PopupWindow& window) {
    for (int row = 0; row < visibleRows(window); ++row) writeItem(screen, window, window.firstVisible + row);
}

// Counts up to the terminating null; a null array counts as empty.
int countItems(const char* const* items) {
    int count = 0;
    if (items != nullptr) {
        while (items[count] != nullptr) ++count;
    }
    return count;
}

// Blanks the interior in textAttr.
void blankInterior(Screen& screen, const PopupWindow& window) {
    const Rect inside = window.rect.interior();
    // Clearing removes the old characters first; the second pass gives the cleared cells the
    // window's text colour.
    clearRect(screen, inside.top, inside.left, inside.bottom, inside.right, 0x07);
    fillAttributes(screen, window.style.textAttr, inside.top, inside.left, inside.bottom, inside.right);
}

// Redraws the list from firstVisible.
void redrawList(Screen& screen, const PopupWindow& window) {
    blankInterior(screen, window);
    writeVisibleItems(screen, window);
}

void highlightRow(Screen& screen, const PopupWindow& window, int index, std::uint8_t attribute) {
    // The screen row follows from the item's distance below firstVisible; the highlight spans the
    // interior only, so the frame and a scroll bar on it keep their colours.
    const int row = window.rect.top + 1 + index - window.firstVisible;
    fillAttributes(screen, attribute, row, window.rect.left + 1, row, window.rect.right - 1);
}

void putScrollBarCharacter(Screen& screen, const PopupWindow& window, int row, std::uint8_t character) {
    // Scroll-bar rows count from the first interior row, row 0 being the up arrow's, and are
    // written on the right frame column.
    const int screenRow = window.rect.top + 1 + row;
    fillCharacters(screen, character, screenRow, window.rect.right, screenRow, window.rect.right);
}

}  // namespace

// Moves the rectangle's rows up (lines > 0) or down (lines < 0) within its own columns after
// clamping it to the screen, filling the vacated rows in attribute; a rectangle wholly off the
// screen is left alone.
void scrollRect(Screen& session, Rect rect, int lines, std::uint8_t attribute) {
    const int top = std::max(rect.top, 0);
    const int left = std::max(rect.left, 0);
    const int bottom = std::min(rect.bottom, TextScreen::rows - 1);
    const int right = std::min(rect.right, TextScreen::columns - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    // Zero lines, or a shift as tall as the area or taller, blanks the whole area instead of
    // copying.
    if (lines == 0 || lines >= height || -lines >= height) {
        clearRect(session, top, left, bottom, right, attribute);
        return;
    }
    TextScreen& screen = session.video();
    const int rowCells = right - left + 1;
    // Screen cells are stored row after row, so a row's part starts at row times the screen's
    // columns plus left.
    auto rowStart = [&](int row) { return screen.cells.begin() + row * TextScreen::columns + left; };
    auto copyRow = [&](int to, int from) { std::copy_n(rowStart(from), rowCells, rowStart(to)); };
    if (lines > 0) {
        for (int row = top; row <= bottom - lines; ++row) copyRow(row, row + lines);
        clearRect(session, bottom - lines + 1, left, bottom, right, attribute);
    } else {
        const int down = -lines;
        // Downward the copy runs from the bottom up for the same reason, and the top rows are
        // blanked.
        for (int row = bottom; row >= top + down; --row) copyRow(row, row - down);
        clearRect(session, top, left, top + down - 1, right, attribute);
    }
}

// Thumb row counted like putScrollBarCharacter's rows, from 1 at position 0 to height()-4 at
// position last; with height()-5 equal to 10, position 50 of last 99 gives 500 / 99 + 1 = 6. A
// one-item list (last 0) gets row 1 without dividing.
int thumbRowFor(const WindowBox& window, int position, int last) {
    return last == 0 ? 1
                     : static_cast<int>(static_cast<std::int32_t>(position) * (window.rect.height() - 5) / last + 1);
}

// A thumb is drawn only when the style has a scroll bar and height() exceeds 4, which keeps
// height()-5 in thumbRowFor from going negative.
bool hasThumb(const WindowBox& window) { return window.style.scrollBar && window.rect.height() > 4; }

void explodeWindow(Screen& screen, const WindowBox& window) {
    // Every bound of the animation is positive, so truncating the bounds
    // computed in floating point takes their floor.
    const Rect& rect = window.rect;
    const int h = rect.height() / 2;
    const int w = rect.width() / 2;
    // Draws 20 frames growing from near the centre to the full rectangle, each cleared, framed and
    // followed by delay(screen, 4); with height()/2 equal to 5 and n = 19 the step is 4.75, so a
    // window on rows 2-12 first appears on rows 6-7.
    for (int n = 19; n >= 0; --n) {
        const double rowStep = n * h / 20.0;
        const double columnStep = n * w / 20.0;
        const int top = static_cast<int>(rect.top + rowStep);
        const int bottom = static_cast<int>(rect.bottom - rowStep);
        const int left = static_cast<int>(rect.left + columnStep);
        const int right = static_cast<int>(rect.right - columnStep);
        clearRect(screen, top, left, bottom, right, 0x07);
        drawFrame(screen, top, left, bottom, right, window.style.frameStyle);
        delay(screen, 4);
    }
}

PopupStyle promptStyle(const ColorScheme& colors, FrameStyle frameStyle) {
    return {attr(colors.promptLine), attr(colors.promptFrame), attr(colors.promptFrame), frameStyle, false};
}

PopupStyle listStyle(const ColorScheme& colors, FrameStyle frameStyle, bool scrollBar) {
    return {attr(colors.promptLine), attr(colors.promptFrame), attr(colors.menuSelect), frameStyle, scrollBar};
}

PopupStyle formStyle(const ColorScheme& colors, FrameStyle frameStyle) {
    return {attr(colors.promptLine), attr(colors.promptFrame), attr(colors.promptLine), frameStyle, false};
}

// Frame style -1 makes openPopup skip the growing animation and draw the frame at once in style 0.
PopupStyle menuStyle(const ColorScheme& colors) {
    return {attr(colors.menuText), attr(colors.menuFrame), attr(colors.menuFrame), -1, false};
}

PopupStyle messageStyle(std::uint8_t attribute, FrameStyle frameStyle) {
    return {attribute, attribute, attribute, frameStyle, false};
}

// Drops leading and trailing blanks only: "  Fields " gives "Fields", and an empty or all-blank
// title gives an empty string.
std::string trimmedTitle(std::string_view title) {
    const std::size_t first = title.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(title.substr(first, title.find_last_not_of(' ') + 1 - first));
}

// For example " Fields " gives "the Fields list".
std::string listWait(std::string_view title) { return "the " + trimmedTitle(title) + " list"; }

// The saved cells go back on the screen before the window that holds them is deleted.
void PopupCloser::operator()(PopupWindow* window) const {
    copySaveArea(*ui, *window, true);
    --ui->popupCount;
    delete window;
}

// Returns null, with nothing drawn or counted, when the rectangle and its shadow row do not fit
// the screen or memory runs short; otherwise the handle owns the window and its closer keeps a
// pointer to ui, so ui must outlive the handle.
PopupHandle openPopup(Ui& ui, const Rect& rect, const PopupStyle& style) {
    const auto [top, left, bottom, right] = rect;
    // The save area (window, shadow row and shadow columns) must lie on the
    // screen, which keeps a popup's bottom at row 23 at most.
    if (top < 0 || left < 0 || bottom < top || right < left || bottom + 1 > TextScreen::rows - 1 ||
        right > TextScreen::columns - 1) {
        return nullptr;
    }
    // Non-throwing allocation turns a shortage into a null return; the unique_ptr frees the window
    // on the early returns below.
    std::unique_ptr<PopupWindow> window(new (std::nothrow) PopupWindow);
    if (!window) return nullptr;
    window->rect = rect;
    window->style = style;
    try {
        // One row more than the window for the shadow row, two columns more for the shadow
        // columns.
        window->cells.resize(static_cast<std::size_t>((rect.height() + 1) * (rect.width() + 2)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The screen is saved before anything is drawn over it.
    copySaveArea(ui, *window, false);

    // A negative frame style skips the animation and draws frame style 0 in one step.
    if (style.frameStyle < 0) {
        clearRect(ui, top, left, bottom, right, 0x07);
        drawFrame(ui, top, left, bottom, right, 0);
    } else {
        explodeWindow(ui, *window);
    }
    // The frame colour goes over the whole rectangle first, then the interior is recoloured in the
    // text colour.
    fillAttributes(ui, style.frameAttr, top, left, bottom, right);
    fillAttributes(ui, style.textAttr, top + 1, left + 1, bottom - 1, right - 1);
    drawShadow(ui, rect);
    // Counted only once the popup is drawn; every failure above returns before the screen was
    // touched.
    ++ui.popupCount;
    if (style.scrollBar) {
        // The scroll bar sits on the right frame line: arrows on the first and last interior rows,
        // the track between them.
        fillCharacters(ui, scrollBarTrack, top + 2, right, bottom - 2, right);
        fillCharacters(ui, scrollBarUpArrow, top + 1, right, top + 1, right);
        fillCharacters(ui, scrollBarDownArrow, bottom - 1, right, bottom - 1, right);
    }
    return PopupHandle(window.release(), PopupCloser{&ui});
}

// Resetting runs PopupCloser, which restores the screen; an empty handle is left as it is.
void closePopup(PopupHandle& window) { window.reset(); }

void setPopupTitle(Screen& screen, const PopupWindow& window, std::string_view title, bool skip) {
    const int length = static_cast<int>(title.size());
    const int width = window.rect.width();
    // A title as wide as the window or wider, or skip set, writes nothing; otherwise it is centred
    // on the top frame line, so width 20 and a 6-character title start at left + 7.
    if (skip || length >= width) return;
    putString(screen, title, window.style.frameAttr, window.rect.top, window.rect.left + (width - length) / 2);
}

// Same as the byte version, with the length counted in code points.
void setPopupTitle(Screen& screen, const PopupWindow& window, std::u32string_view title, bool skip) {
    const int length = static_cast<int>(title.size());
    const int width = window.rect.width();
    if (skip || length >= width) return;
    putText(screen, title, window.style.frameAttr, window.rect.top, window.rect.left + (width - length) / 2);
}

namespace {

// Cuts the text to the window's interior and returns the screen column it
// starts at: `column` of the interior, or centred (column < 0) on what is
// written, so that a text wider than the interior is cut at its end and stays
// inside the frame (and inside the saved area).
template <class View>
int fitIntoWindow(const WindowBox& window, View& text, int column) {
    // With width() 20 at most 18 characters are kept; a centred 6-character text starts at left +
    // 7, while column 0 starts at left + 1, the first interior column.
    const int width = window.rect.width();
    const std::size_t limit = static_cast<std::size_t>(std::max(width - 2, 0));
    text = text.substr(0, std::min(text.size(), limit));
    return column < 0 ? window.rect.left + (width - static_cast<int>(text.size())) / 2 : window.rect.left + column + 1;
}

// The first characters of the text that the field holds, at most as many as
// fit from its column of the interior to the frame.
template <class View>
View limitedToWindow(const WindowBox& window, View text, int n) {
    // The room is the smaller of the field width n and width() - 1, never below zero.
    const std::size_t limit = static_cast<std::size_t>(std::max(std::min(n, window.rect.width() - 1), 0));
    return text.substr(0, std::min(text.size(), limit));
}

}  // namespace

void putWindowText(Screen& screen, const WindowBox& window, std::string_view text, std::uint8_t attribute, int row,
                   int column) {
    // Row 0 is the first interior row, just under the top frame line.
    const int start = fitIntoWindow(window, text, column);
    putString(screen, text, attribute, window.rect.top + row + 1, start);
}

void putWindowText(Screen& screen, const WindowBox& window, std::u32string_view text, std::uint8_t attribute,
                   int row, int column) {
    const int start = fitIntoWindow(window, text, column);
    putText(screen, text, attribute, window.rect.top + row + 1, start);
}

void putWindowTextLimited(Screen& screen, const WindowBox& window, std::string_view text, std::uint8_t attribute,
                          RowSpan field) {
    // The field's row and column are interior-relative as in putWindowText, but nothing is
    // centred.
    putString(screen, limitedToWindow(window, text, field.width), attribute, window.rect.top + field.row + 1,
              window.rect.left + field.column + 1);
}

void putWindowTextLimited(Screen& screen, const WindowBox& window, std::u32string_view text,
                          std::uint8_t attribute, RowSpan field) {
    putText(screen, limitedToWindow(window, text, field.width), attribute, window.rect.top + field.row + 1,
            window.rect.left + field.column + 1);
}

// area is interior-relative: area.top 0 and area.left 0 name the cell just inside the frame's
// top-left corner.
void fillWindowAttributes(Screen& screen, const WindowBox& window, std::uint8_t attribute, const Rect& area) {
    const int top = window.rect.top + 1;
    const int left = window.rect.left + 1;
    fillAttributes(screen, attribute, top + area.top, left + area.left, top + area.bottom, left + area.right);
}

LineExit inputLineInWindow(Screen& screen, const WindowBox& window, char* buffer, std::uint8_t attribute,
                           RowSpan field) {
    // Only the field's position is translated to screen coordinates; editing and the exit come
    // from inputLine.
    return inputLine(screen, buffer, attribute,
                     {window.rect.top + field.row + 1, window.rect.left + field.column + 1, field.width});
}

// The window keeps the caller's array pointer, not a copy, so the array and its strings must stay
// alive while the list is drawn or run; the count is taken here, so items added later are not
// seen.
void fillList(Screen& screen, PopupWindow& window, const char* const* items, int first) {
    window.items = items;
    window.firstVisible = first;
    window.itemCount = countItems(items);
    redrawList(screen, window);
}

void updateScrollBar(Screen& screen, PopupWindow& window, int position, int last) {
    // The thumb row is computed first but drawn only when hasThumb; the old thumb, remembered in
    // thumbRow, is overwritten with track before the new one is written.
    const int thumb = thumbRowFor(window, position, last);
    if (!hasThumb(window)) return;
    putScrollBarCharacter(screen, window, window.thumbRow, scrollBarTrack);
    putScrollBarCharacter(screen, window, thumb, scrollBarThumb);
    window.thumbRow = thumb;
}

ListMove listMoveOf(KeyCode key) {
    switch (key) {
        case Key::Up: return ListMove::lineUp;
        case Key::Down: return ListMove::lineDown;
        case Key::PgUp:
        case Key::Keypad9: return ListMove::pageUp;
        case Key::PgDn:
        case Key::Keypad3: return ListMove::pageDown;
        case Key::CtrlPgUp: return ListMove::first;
        case Key::CtrlPgDn: return ListMove::last;
        default: return ListMove::none;
    }
}

// 0 on an empty list, so a selection clamped to it never goes below 0.
int ListCursor::lastItem() const { return std::max(itemCount - 1, 0); }

// The firstVisible that shows the last page full: 30 items in 10 rows give 20, and a list that
// fits gives 0.
int ListCursor::lastFirstVisible() const { return std::max(0, itemCount - visibleRows); }

// Clamps selection into the list (0 on an empty list) and, when it lies outside the shown rows,
// makes it the top row; returns whether firstVisible changed.
bool ListCursor::bringIntoView() {
    // An index past either end of the list would be read out of the array.
    if (selection > itemCount - 1) selection = itemCount - 1;
    if (selection < 0) selection = 0;
    if (selection <= firstVisible + visibleRows - 1 && selection >= firstVisible) return false;
    firstVisible = selection;
    return true;
}

void ListCursor::move(ListMove move) {
    switch (move) {
        case ListMove::none: break;
        case ListMove::lineDown:
            // Moving down from the last shown row scrolls the view by one row.
            if (selection < itemCount - 1) {
                if (selection == firstVisible + visibleRows - 1) ++firstVisible;
                ++selection;
            } else {  // wraps to the first item
                firstVisible = 0;
                selection = 0;
            }
            break;
        case ListMove::lineUp:
            if (selection > 0) {
                if (selection == firstVisible) --firstVisible;
                --selection;
            } else {  // wraps to the last item
                firstVisible = lastFirstVisible();
                selection = lastItem();
            }
            break;
        case ListMove::pageUp:
            // Page moves shift view and selection by a page each, clamped: first 5 and selection 8
            // in 10 rows both become 0 on PgUp.
            firstVisible = std::max(firstVisible - visibleRows, 0);
            selection = std::max(selection - visibleRows, 0);
            break;
        case ListMove::pageDown:
            // With 30 items in 10 rows, first 15 and selection 25 become 20 and 29 on PgDn.
            firstVisible = std::min(firstVisible + visibleRows, lastFirstVisible());
            selection = std::min(selection + visibleRows, lastItem());
            break;
        case ListMove::first:
            firstVisible = 0;
            selection = 0;
            break;
        case ListMove::last:
            firstVisible = lastFirstVisible();
            selection = lastItem();
            break;
    }
}

// Reads keys until one leaves the list: Enter returns the selected index, Esc, Left, Right and F10
// their listResult codes, and a key handler's non-negative result is returned as it is. selection
// gives the start and receives the last selection; the cursor is hidden meanwhile.
int runList(Screen& screen, PopupWindow& window, int& selection, const ListKeyHandler& keyHandler) {
    const CursorPosition saved = getCursorPosition(screen, 0);
    hideCursor(screen);
    ListCursor cursor{window.itemCount, visibleRows(window), selection, window.firstVisible};
    // A starting selection off the shown page redraws the list from it.
    if (cursor.bringIntoView()) fillList(screen, window, window.items, cursor.firstVisible);
    writeItem(screen, window, cursor.selection);

    // Each exit except the key handler's goes through here, writing back the selection and
    // restoring the cursor.
    auto leave = [&](int result) {
        selection = cursor.selection;
        setCursorPosition(screen, saved.row, saved.column, 0);
        return result;
    };

    for (;;) {
        highlightRow(screen, window, cursor.selection, window.style.highlightAttr);
        // The scroll bar follows the selection, not the view, over items 0 to itemCount - 1.
        updateScrollBar(screen, window, cursor.selection, window.itemCount - 1);

        const KeyCode key = readKey(screen);
        switch (key) {
            case Key::Enter: return leave(cursor.selection);
            case Key::Esc: return leave(listResult(ListExit::escape));
            case Key::Left: return leave(listResult(ListExit::left));
            case Key::Right: return leave(listResult(ListExit::right));
            case Key::F10: return leave(listResult(ListExit::f10));
            default: break;
        }
        const ListMove move = listMoveOf(key);
        if (move == ListMove::none) {
            if (keyHandler) {
                // Keys that neither move nor leave go to the handler with the current selection; a
                // negative answer, or no handler, ignores the key.
                const int result = keyHandler(key, cursor.selection);
                if (result >= 0) {
                    selection = cursor.selection;  // the cursor stays hidden
                    return result;
                }
            }
            continue;
        }

        // The old selection and view are kept to tell a one-row scroll from a jump.
        const int oldSelection = cursor.selection;
        const int oldFirst = window.firstVisible;
        cursor.firstVisible = oldFirst;
        cursor.move(move);
        // The old row loses its highlight before anything scrolls.
        highlightRow(screen, window, oldSelection, window.style.textAttr);
        window.firstVisible = cursor.firstVisible;

        // When the view did not move nothing is redrawn here; the next pass highlights the new
        // row.
        if (window.firstVisible != oldFirst) {
            // A line move that did not wrap round shifts the rows by one.
            if (move == ListMove::lineUp && cursor.selection == oldSelection - 1) {
                scrollRect(screen, window.rect.interior(), -1, window.style.textAttr);
                writeItem(screen, window, cursor.selection);
            } else if (move == ListMove::lineDown && cursor.selection == oldSelection + 1) {
                scrollRect(screen, window.rect.interior(), 1, window.style.textAttr);
                writeItem(screen, window, cursor.selection);
            } else {
                redrawList(screen, window);
            }
        }
    }
}

// Opens the popup, draws its fixed parts once, then page 0, and pages with PgUp/Up and PgDn/Down
// between 0 and pageCount - 1 until Esc; other keys redraw the current page. Nothing happens when
// the popup cannot be opened.
void runPagedPopup(Ui& ui, const PagedPopup& popup, const PopupDrawer& drawFixed, const PageDrawer& drawPage) {
    const CursorPosition saved = getCursorPosition(ui, 0);
    PopupHandle window = openPopup(ui, {popup.top, popup.left, popup.bottom, popup.right}, popup.style);
    if (!window) return;
    if (popup.hidesCursor) hideCursor(ui);
    setPopupTitle(ui, *window, popup.title);
    if (drawFixed) drawFixed(*window);
    int page = 0;
    for (;;) {
        if (drawPage) drawPage(*window, page);
        if (!popup.firstFooter.empty()) {
            // Drawn only when firstFooter is set: firstFooter on page 0, lastFooter on the last
            // page, middleFooter between; a single page gets firstFooter.
            const std::string_view footer = page <= 0                     ? popup.firstFooter
                                            : page >= popup.pageCount - 1 ? popup.lastFooter
                                                                          : popup.middleFooter;
            putWindowText(ui, *window, footer, popup.footerAttr, popup.footerRow, popup.footerColumn);
        }
        const KeyCode key = readKey(ui);
        if (key == Key::Esc) break;
        if (key == Key::PgUp || key == Key::Up) {
            // The page area is cleared even when the page cannot move, so the same page is redrawn
            // on a clean area.
            clearRect(ui, popup.pageAreaTop, popup.pageAreaLeft, popup.pageAreaBottom, popup.pageAreaRight,
                      popup.pageAreaAttr);
            if (page > 0) --page;
        } else if (key == Key::PgDn || key == Key::Down) {
            clearRect(ui, popup.pageAreaTop, popup.pageAreaLeft, popup.pageAreaBottom, popup.pageAreaRight,
                      popup.pageAreaAttr);
            if (page < popup.pageCount - 1) ++page;
        }
    }
    // The cursor position is put back only when it was hidden here.
    if (popup.hidesCursor) setCursorPosition(ui, saved.row, saved.column, 0);
    closePopup(window);
}
