#include "ui/popup_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "screen/text_screen.h"
#include "screen/text_util.h"

int popupCount = 0;

namespace {

StackedCellAccess stackedAccess;

// The columns a popup's save area covers: the window and, where the screen
// has room, the two shadow columns to its right.
int saveRight(const PopupWindow& window) { return std::min(window.right + 2, TextScreen::columns - 1); }
int saveStride(const PopupWindow& window) { return window.width + 2; }

void copySaveArea(PopupWindow& window, bool toScreen) {
    TextScreen& screen = videoMemory();
    const int lastColumn = saveRight(window);
    for (int row = window.top; row <= window.bottom + 1; ++row) {
        for (int column = window.left; column <= lastColumn; ++column) {
            const std::size_t at =
                static_cast<std::size_t>(((row - window.top) * saveStride(window) + (column - window.left)) * 2);
            if (toScreen) {
                screen.character(row, column) = window.cells[at];
                screen.attribute(row, column) = window.cells[at + 1];
            } else {
                window.cells[at] = screen.character(row, column);
                window.cells[at + 1] = screen.attribute(row, column);
            }
        }
    }
}

void drawShadow(const PopupWindow& window) {
    if (window.right <= TextScreen::columns - 3) {
        fillAttributes(0x07, window.bottom + 1, window.left + 2, window.bottom + 1, window.right + 2);
        fillAttributes(0x07, window.top + 1, window.right + 1, window.bottom, window.right + 2);
    } else {
        fillAttributes(0x07, window.bottom + 1, window.left + 2, window.bottom + 1, window.right);
    }
}

int visibleRows(const PopupWindow& window) { return window.height - 2; }

const char* itemAt(const PopupWindow& window, int index) {
    if (window.items == nullptr || index < 0 || index >= window.itemCount) return nullptr;
    return window.items[index];
}

void writeItem(const PopupWindow& window, int index) {
    const char* item = itemAt(window, index);
    if (item != nullptr) putWindowText(window, item, window.textAttr, index - window.firstVisible, 1);
}

void writeVisibleItems(const PopupWindow& window) {
    for (int row = 0; row < visibleRows(window); ++row) writeItem(window, window.firstVisible + row);
}

int countItems(const char* const* items) {
    int count = 0;
    if (items != nullptr) {
        while (items[count] != nullptr) ++count;
    }
    return count;
}

// Blanks the interior in textAttr: on the screen while a popup is open,
// through the stacked window's own scroll otherwise.
void blankInterior(PopupWindow& window) {
    if (popupCount == 0 && stackedAccess.scrollWindow != nullptr) {
        stackedAccess.scrollWindow(&window, 0);
        return;
    }
    clearRect(window.top + 1, window.left + 1, window.bottom - 1, window.right - 1, 0x07);
    fillAttributes(window.textAttr, window.top + 1, window.left + 1, window.bottom - 1, window.right - 1);
}

void scrollInterior(PopupWindow& window, int lines) {
    if (popupCount == 0 && stackedAccess.scrollWindow != nullptr) {
        stackedAccess.scrollWindow(&window, lines);
        return;
    }
    scrollRect(window.top + 1, window.left + 1, window.bottom - 1, window.right - 1, lines, window.textAttr);
}

// Redraws the list from firstVisible, the way the window's kind requires.
void redrawList(PopupWindow& window) {
    blankInterior(window);
    writeVisibleItems(window);
}

void highlightRow(const PopupWindow& window, int index, std::uint8_t attribute) {
    const int row = window.top + 1 + index - window.firstVisible;
    fillAttributes(attribute, row, window.left + 1, row, window.right - 1);
}

void putScrollBarCell(PopupWindow& window, int row, std::uint8_t character) {
    if (popupCount > 0) {
        fillCharacters(character, window.top + 1 + row, window.right, window.top + 1 + row, window.right);
    } else if (stackedAccess.putCell != nullptr) {
        stackedAccess.putCell(&window, character, window.frameAttr, row, window.width - 2);
    } else {
        TextScreen& screen = videoMemory();
        screen.character(window.top + 1 + row, window.right) = character;
        screen.attribute(window.top + 1 + row, window.right) = window.frameAttr;
    }
}

}  // namespace

void scrollRect(int top, int left, int bottom, int right, int lines, std::uint8_t attribute) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, TextScreen::rows - 1);
    right = std::min(right, TextScreen::columns - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    if (lines == 0 || lines >= height || -lines >= height) {
        clearRect(top, left, bottom, right, attribute);
        return;
    }
    TextScreen& screen = videoMemory();
    const std::size_t rowBytes = static_cast<std::size_t>((right - left + 1) * 2);
    auto rowStart = [&](int row) { return screen.cells.data() + row * TextScreen::columns * 2 + left * 2; };
    if (lines > 0) {
        for (int row = top; row <= bottom - lines; ++row) std::memcpy(rowStart(row), rowStart(row + lines), rowBytes);
        clearRect(bottom - lines + 1, left, bottom, right, attribute);
    } else {
        const int down = -lines;
        for (int row = bottom; row >= top + down; --row) std::memcpy(rowStart(row), rowStart(row - down), rowBytes);
        clearRect(top, left, top + down - 1, right, attribute);
    }
}

void installStackedCellAccess(const StackedCellAccess& access) { stackedAccess = access; }

void setWindowRecord(PopupWindow& window, int top, int left, int bottom, int right, std::uint8_t textAttr,
                     std::uint8_t frameAttr, std::uint8_t highlightAttr, FrameStyle frameStyle, bool hasScrollBar) {
    window.top = top;
    window.left = left;
    window.bottom = bottom;
    window.right = right;
    window.height = bottom - top + 1;
    window.width = right - left + 1;
    window.textAttr = textAttr;
    window.frameAttr = frameAttr;
    window.highlightAttr = highlightAttr;
    window.previousTextAttr = textAttr;
    window.frameStyle = frameStyle;
    window.hasScrollBar = hasScrollBar;
    window.thumbRow = 1;
}

void explodeWindow(const PopupWindow& window) {
    // Every bound of the animation is positive, so truncating the bounds
    // computed in floating point takes their floor.
    const int h = window.height / 2;
    const int w = window.width / 2;
    for (int n = 19; n >= 0; --n) {
        const double rowStep = n * h / 20.0;
        const double columnStep = n * w / 20.0;
        const int top = static_cast<int>(window.top + rowStep);
        const int bottom = static_cast<int>(window.bottom - rowStep);
        const int left = static_cast<int>(window.left + columnStep);
        const int right = static_cast<int>(window.right - columnStep);
        clearRect(top, left, bottom, right, 0x07);
        drawFrame(top, left, bottom, right, window.frameStyle);
        delay(4);
    }
}

void PopupCloser::operator()(PopupWindow* window) const {
    copySaveArea(*window, true);
    --popupCount;
    delete window;
}

PopupHandle openPopup(int top, int left, int bottom, int right, std::uint8_t textAttr, std::uint8_t frameAttr,
                      std::uint8_t highlightAttr, FrameStyle frameStyle, bool hasScrollBar) {
    // The save area (window, shadow row and shadow columns) must lie on the
    // screen, which keeps a popup's bottom at row 23 at most.
    if (top < 0 || left < 0 || bottom < top || right < left || bottom + 1 > TextScreen::rows - 1 ||
        right > TextScreen::columns - 1) {
        return nullptr;
    }
    std::unique_ptr<PopupWindow> window(new (std::nothrow) PopupWindow);
    if (!window) return nullptr;
    setWindowRecord(*window, top, left, bottom, right, textAttr, frameAttr, highlightAttr, frameStyle, hasScrollBar);
    try {
        window->cells.resize(static_cast<std::size_t>((window->height + 1) * (window->width + 2) * 2));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    copySaveArea(*window, false);

    if (frameStyle < 0) {
        clearRect(top, left, bottom, right, 0x07);
        drawFrame(top, left, bottom, right, 0);
    } else {
        explodeWindow(*window);
    }
    fillAttributes(frameAttr, top, left, bottom, right);
    fillAttributes(textAttr, top + 1, left + 1, bottom - 1, right - 1);
    drawShadow(*window);
    ++popupCount;
    if (hasScrollBar) {
        fillCharacters(scrollBarTrack, top + 2, right, bottom - 2, right);
        fillCharacters(scrollBarUpArrow, top + 1, right, top + 1, right);
        fillCharacters(scrollBarDownArrow, bottom - 1, right, bottom - 1, right);
    }
    return PopupHandle(window.release());
}

void closePopup(PopupHandle& window) { window.reset(); }

void setPopupTitle(const PopupWindow& window, std::string_view title, bool skip) {
    const int length = static_cast<int>(title.size());
    if (skip || length >= window.width) return;
    putString(title, window.frameAttr, window.top, window.left + (window.width - length) / 2);
}

void putWindowText(const PopupWindow& window, std::string_view text, std::uint8_t attribute, int row, int column) {
    const std::size_t limit = static_cast<std::size_t>(std::max(window.width - 2, 0));
    text = text.substr(0, std::min(text.size(), limit));
    // Centred on what is written, so that a text wider than the interior is
    // cut at its end and stays inside the frame (and inside the saved area).
    const int start = column < 0 ? window.left + (window.width - static_cast<int>(text.size())) / 2
                                 : window.left + column + 1;
    putString(text, attribute, window.top + row + 1, start);
}

void putWindowTextLimited(const PopupWindow& window, std::string_view text, std::uint8_t attribute, int row,
                          int column, int n) {
    const std::size_t limit = static_cast<std::size_t>(std::max(std::min(n, window.width - 1), 0));
    putString(text.substr(0, std::min(text.size(), limit)), attribute, window.top + row + 1,
              window.left + column + 1);
}

void fillWindowAttributes(const PopupWindow& window, std::uint8_t attribute, int row1, int column1, int row2,
                          int column2) {
    fillAttributes(attribute, window.top + row1 + 1, window.left + column1 + 1, window.top + row2 + 1,
                   window.left + column2 + 1);
}

int inputLineInWindow(const PopupWindow& window, char* buffer, std::uint8_t attribute, int row, int column, int width) {
    return inputLine(buffer, attribute, window.top + row + 1, window.left + column + 1, width);
}

void fillList(PopupWindow& window, const char* const* items, int first) {
    window.items = items;
    window.firstVisible = first;
    window.itemCount = countItems(items);
    clearRect(window.top + 1, window.left + 1, window.bottom - 1, window.right - 1, 0x07);
    fillAttributes(window.textAttr, window.top + 1, window.left + 1, window.bottom - 1, window.right - 1);
    writeVisibleItems(window);
}

void updateScrollBar(PopupWindow& window, int position, int last) {
    const int thumb =
        last == 0 ? 1 : static_cast<int>(static_cast<std::int32_t>(position) * (window.height - 5) / last + 1);
    if (!window.hasScrollBar || window.height <= 4) return;
    putScrollBarCell(window, window.thumbRow, scrollBarTrack);
    putScrollBarCell(window, thumb, scrollBarThumb);
    window.thumbRow = thumb;
}

int runList(PopupWindow& window, int& selection, const ListKeyHandler& keyHandler) {
    const CursorPosition saved = getCursorPosition(0);
    hideCursor();
    const int v = visibleRows(window);
    int s = selection;
    // An index past either end of the list would be read out of the array.
    if (s > window.itemCount - 1) s = window.itemCount - 1;
    if (s < 0) s = 0;

    if (s > window.firstVisible + v - 1 || s < window.firstVisible) {
        window.firstVisible = s;
        if (popupCount > 0) {
            fillList(window, window.items, s);
        } else {
            redrawList(window);
        }
    }
    writeItem(window, s);

    auto leave = [&](int result) {
        selection = s;
        setCursorPosition(saved.row, saved.column, 0);
        return result;
    };

    for (;;) {
        highlightRow(window, s, window.highlightAttr);
        updateScrollBar(window, s, window.itemCount - 1);

        const KeyCode key = readKey();
        const int oldS = s;
        const int oldFirst = window.firstVisible;
        const int last = std::max(window.itemCount - 1, 0);
        enum class Move { other, lineUp, lineDown } move = Move::other;
        switch (key) {
            case Key::Enter: return leave(s);
            case Key::Esc: return leave(ListExit::escape);
            case Key::Left: return leave(ListExit::left);
            case Key::Right: return leave(ListExit::right);
            case Key::F10: return leave(ListExit::f10);
            case Key::Down:
                if (s < window.itemCount - 1) {
                    if (s == window.firstVisible + v - 1) ++window.firstVisible;
                    ++s;
                    move = Move::lineDown;
                } else {  // wraps to the first item
                    window.firstVisible = 0;
                    s = 0;
                }
                break;
            case Key::Up:
                if (s > 0) {
                    if (s == window.firstVisible) --window.firstVisible;
                    --s;
                    move = Move::lineUp;
                } else {  // wraps to the last item
                    window.firstVisible = std::max(0, window.itemCount - v);
                    s = last;
                }
                break;
            case Key::PgUp:
            case Key::Keypad9:
                window.firstVisible = std::max(window.firstVisible - v, 0);
                s = std::max(s - v, 0);
                break;
            case Key::PgDn:
            case Key::Keypad3:
                window.firstVisible = std::min(window.firstVisible + v, std::max(0, window.itemCount - v));
                s = std::min(s + v, last);
                break;
            case Key::CtrlPgUp:
                window.firstVisible = 0;
                s = 0;
                break;
            case Key::CtrlPgDn:
                window.firstVisible = std::max(0, window.itemCount - v);
                s = last;
                break;
            default:
                if (keyHandler) {
                    const int result = keyHandler(key, s);
                    if (result >= 0) {
                        selection = s;  // the cursor stays hidden
                        return result;
                    }
                }
                continue;
        }

        // The old row loses its highlight before anything scrolls.
        const int savedFirst = window.firstVisible;
        window.firstVisible = oldFirst;
        highlightRow(window, oldS, window.textAttr);
        window.firstVisible = savedFirst;

        if (window.firstVisible != oldFirst) {
            if (move == Move::lineUp) {
                scrollInterior(window, -1);
                writeItem(window, s);
            } else if (move == Move::lineDown) {
                scrollInterior(window, 1);
                writeItem(window, s);
            } else {
                redrawList(window);
            }
        }
    }
}
