#include "ui/stacked_window.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <list>
#include <new>
#include <utility>
#include <vector>

#include "screen/cp437.h"
#include "screen/text_screen.h"
#include "screen/text_util.h"
#include "ui/ui.h"

namespace {

constexpr FrameStyle kOutlineStyle = 4;

using WindowList = std::list<StackedWindow>;

StackedWindow* orTop(Ui& ui, StackedWindow* window) { return window != nullptr ? window : ui.topWindow(); }

// The window's place in the stacking order (the end for a window that is not
// in it).
WindowList::iterator positionOf(Ui& ui, const StackedWindow* window) {
    auto at = ui.stackedWindows.begin();
    while (at != ui.stackedWindows.end() && &*at != window) ++at;
    return at;
}

// The windows above this one, lowest first.
WindowList::iterator firstAbove(Ui& ui, const StackedWindow& window) {
    const auto at = positionOf(ui, &window);
    return at == ui.stackedWindows.end() ? at : std::next(at);
}

// The shown window lowest above `window` that covers the screen cell, or
// null.
StackedWindow* shownAbove(Ui& ui, const StackedWindow& window, int row, int column) {
    for (auto upper = firstAbove(ui, window); upper != ui.stackedWindows.end(); ++upper) {
        if (upper->shown && upper->rect.contains(row, column)) return &*upper;
    }
    return nullptr;
}

Cell* ownCell(StackedWindow& window, int i, int j) {
    return window.cells.data() + static_cast<std::size_t>(i * window.rect.width() + j);
}

// Where whole-window cell (i, j) (frame included, 0-based) is kept: in the
// window's own buffer while it is hidden; otherwise in the buffer of the
// lowest shown window above it that covers the screen cell, or on the screen.
Cell* cellLocation(Ui& ui, StackedWindow& window, int i, int j) {
    if (!window.shown) return ownCell(window, i, j);
    const int row = window.rect.top + i;
    const int column = window.rect.left + j;
    if (StackedWindow* upper = shownAbove(ui, window, row, column)) {
        return ownCell(*upper, row - upper->rect.top, column - upper->rect.left);
    }
    return &ui.video().cell(row, column);
}

bool insideWindow(const StackedWindow& window, int row, int column) {
    return row >= -1 && row <= window.rect.height() - 2 && column >= -1 && column <= window.rect.width() - 2;
}

// No shown window above this one covers any of its cells.
bool unobscured(Ui& ui, const StackedWindow& window) {
    for (auto upper = firstAbove(ui, window); upper != ui.stackedWindows.end(); ++upper) {
        if (upper->shown && upper->rect.overlaps(window.rect)) return false;
    }
    return true;
}

// Puts the window on top of the stacking order.
void raise(Ui& ui, StackedWindow* window) {
    ui.stackedWindows.splice(ui.stackedWindows.end(), ui.stackedWindows, positionOf(ui, window));
}

// The top frame line between the corners: the title (centred, or from the
// left and cut at its limit) and the horizontal line around it.
void drawTopLine(Ui& ui, StackedWindow* window) {
    const std::uint8_t line = frameCharacters(window->style.frameStyle)[4];
    const std::uint8_t attribute = window->style.frameAttr;
    const int width = window->rect.width();
    const int interior = width - 2;
    const std::u32string& title = window->title;
    const int length = static_cast<int>(title.size());
    int start = 0;
    int shown = 0;
    if (window->titleLimit == 0 && length <= interior) {
        start = (interior - length) / 2;
        shown = length;
    } else if (window->titleLimit == 0) {
        // Longer than the interior: cut after width - 1 characters, the last
        // one on the corner cell until the frame is drawn again.
        shown = std::min(length, width - 1);
    } else {
        shown = std::clamp(std::min(length, window->titleLimit), 0, width - 1);
    }
    for (int column = 0; column < start; ++column) putCell(ui, window, line, attribute, -1, column);
    for (int k = 0; k < shown; ++k) {
        putCell(ui, window, title[static_cast<std::size_t>(k)], attribute, -1, start + k);
    }
    for (int column = start + shown; column < interior; ++column) putCell(ui, window, line, attribute, -1, column);
}

// Cells of the window's rectangle that a shown window above it covers: the
// animation is drawn on the screen and must not stay over those windows.
std::vector<std::pair<int, int>> coveredScreenCells(Ui& ui, const StackedWindow& window) {
    std::vector<std::pair<int, int>> covered;
    const Rect& rect = window.rect;
    for (int row = rect.top; row <= rect.bottom; ++row) {
        for (int column = rect.left; column <= rect.right; ++column) {
            if (shownAbove(ui, window, row, column) != nullptr) covered.emplace_back(row, column);
        }
    }
    return covered;
}

void showAnimated(Ui& ui, StackedWindow* window) {
    const int height = window->rect.height();
    const int width = window->rect.width();
    std::vector<Cell> beneath;
    std::vector<std::pair<int, int>> covered;
    std::vector<Cell> coveredCells;
    try {
        beneath.resize(static_cast<std::size_t>(height * width));
        covered = coveredScreenCells(ui, *window);
        coveredCells.resize(covered.size());
    } catch (const std::bad_alloc&) {
        swapWindow(ui, window);
        return;
    }
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            beneath[static_cast<std::size_t>(i * width + j)] = *cellLocation(ui, *window, i, j);
        }
    }
    TextScreen& screen = ui.video();
    for (std::size_t k = 0; k < covered.size(); ++k) coveredCells[k] = screen.cell(covered[k].first, covered[k].second);
    explodeWindow(ui, *window);
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            const Cell* cell = ownCell(*window, i, j);
            putCell(ui, window, cell->character, cell->attribute, i - 1, j - 1);
        }
    }
    for (std::size_t k = 0; k < covered.size(); ++k) screen.cell(covered[k].first, covered[k].second) = coveredCells[k];
    window->cells = std::move(beneath);
}

// Makes the record `window` take over the fresh window `fresh` (which lies on
// top of the stacking order) and drops `fresh`; `window` must have no buffer
// of its own any more. The handle the owner holds stays valid, now on top.
void adoptRecord(Ui& ui, StackedWindow* window, StackedWindow* fresh) {
    *window = std::move(*fresh);
    ui.stackedWindows.erase(positionOf(ui, fresh));
    raise(ui, window);
}

// A hidden window of the given rectangle with the window's look, carrying
// over what stays with a window through a move or a resize. Null when it
// cannot be made.
StackedWindow* freshCopy(Ui& ui, const StackedWindow& window, const Rect& rect) {
    StackedWindow* fresh = createWindow(ui, rect, window.style);
    if (fresh == nullptr) return nullptr;
    fresh->title = window.title;
    fresh->titleLimit = window.titleLimit;
    fresh->windowCursorColumn = window.windowCursorColumn;
    fresh->windowCursorRow = window.windowCursorRow;
    fresh->previousTextAttr = window.previousTextAttr;
    return fresh;
}

// The new rectangle with a blank interior and a plain top line, shown on top.
int applyRect(Ui& ui, StackedWindow* window, const Rect& rect) {
    StackedWindow* fresh = freshCopy(ui, *window, rect);
    if (fresh == nullptr) return 2;
    swapWindow(ui, window);
    window->cells = {};
    adoptRecord(ui, window, fresh);
    showWindow(ui, window, false);
    return 0;
}

// Draws the candidate rectangle's outline over the saved screen and hands
// every key but Enter and Esc to step, which may change the candidate. True
// on Enter, false on Esc; the saved screen is back and popped either way.
template <typename Step>
bool trackOutline(Screen& screen, const Rect& candidate, Step step) {
    for (;;) {
        drawFrame(screen, candidate.top, candidate.left, candidate.bottom, candidate.right, kOutlineStyle);
        const KeyCode key = readKey(screen);
        restoreScreen(screen, false);
        if (key == Key::Esc || key == Key::Enter) {
            restoreScreen(screen, true);
            return key == Key::Enter;
        }
        step(key);
    }
}

}  // namespace

void putCell(Ui& ui, StackedWindow* window, char32_t character, std::uint8_t attribute, int row, int column) {
    if (window == nullptr || !insideWindow(*window, row, column)) return;
    *cellLocation(ui, *window, row + 1, column + 1) = Cell{character, attribute};
}

void putCell(Ui& ui, StackedWindow* window, std::uint8_t character, std::uint8_t attribute, int row, int column) {
    putCell(ui, window, cp437ToUnicode(character), attribute, row, column);
}

void putCell(Ui& ui, StackedWindow* window, char character, std::uint8_t attribute, int row, int column) {
    putCell(ui, window, static_cast<std::uint8_t>(character), attribute, row, column);
}

Cell getCell(Ui& ui, StackedWindow* window, int row, int column) {
    if (window == nullptr || !insideWindow(*window, row, column)) return Cell{0, 0};
    return *cellLocation(ui, *window, row + 1, column + 1);
}

void swapWindow(Ui& ui, StackedWindow* window) {
    if (window == nullptr) return;
    for (int i = 0; i < window->rect.height(); ++i) {
        for (int j = 0; j < window->rect.width(); ++j) {
            std::swap(*ownCell(*window, i, j), *cellLocation(ui, *window, i, j));
        }
    }
}

void updateScrollBar(Ui& ui, StackedWindow& window, int position, int last) {
    const int thumb = thumbRowFor(window, position, last);
    if (!hasThumb(window)) return;
    const int column = window.rect.width() - 2;
    putCell(ui, &window, scrollBarTrack, window.style.frameAttr, window.thumbRow, column);
    putCell(ui, &window, scrollBarThumb, window.style.frameAttr, thumb, column);
    window.thumbRow = thumb;
}

StackedWindow* createWindow(Ui& ui, const Rect& rect, const PopupStyle& style) {
    if (rect.top < 0 || rect.left < 0 || rect.bottom > TextScreen::rows - 1 || rect.right > TextScreen::columns - 1 ||
        rect.bottom - rect.top < 2 || rect.right - rect.left < 2) {
        return nullptr;
    }
    StackedWindow* window = nullptr;
    try {
        StackedWindow fresh;
        fresh.rect = rect;
        fresh.style = style;
        fresh.previousTextAttr = style.textAttr;
        fresh.cells.resize(static_cast<std::size_t>(rect.height() * rect.width()));
        window = &ui.stackedWindows.emplace_back(std::move(fresh));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    clearWindow(ui, window);
    drawWindowFrame(ui, window);
    return window;
}

void showWindow(Ui& ui, StackedWindow* window, bool animate) {
    window = orTop(ui, window);
    if (window == nullptr || window->shown) return;
    window->shown = true;
    if (animate && window->style.frameStyle >= 0) {
        showAnimated(ui, window);
    } else {
        swapWindow(ui, window);
    }
}

void hideWindow(Ui& ui, StackedWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr || !window->shown) return;
    swapWindow(ui, window);
    window->hiddenOnce = true;
    window->shown = false;
}

void closeWindow(Ui& ui, StackedWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    hideWindow(ui, window);
    ui.stackedWindows.erase(positionOf(ui, window));
}

void bringToFront(Ui& ui, StackedWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    drawInactiveFrame(ui, ui.topWindow());
    swapWindow(ui, window);
    raise(ui, window);
    swapWindow(ui, window);
    drawWindowFrame(ui, window);
    // The interior in the text attribute, through the window's cells so that
    // a hidden window is recoloured in its own image.
    for (int row = 0; row < window->rect.height() - 2; ++row) {
        for (int column = 0; column < window->rect.width() - 2; ++column) {
            putCell(ui, window, getCell(ui, window, row, column).character, window->style.textAttr, row, column);
        }
    }
}

void drawInactiveFrame(Ui& ui, StackedWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    const std::uint8_t frameAttr = window->style.frameAttr;
    window->style.frameAttr = window->style.textAttr;
    drawWindowFrame(ui, window);
    window->style.frameAttr = frameAttr;
}

void setWindowColours(Ui& ui, StackedWindow* window, std::uint8_t textAttr, std::uint8_t frameAttr,
                      std::uint8_t highlightAttr) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    window->style.textAttr = textAttr;
    window->style.frameAttr = frameAttr;
    window->style.highlightAttr = highlightAttr;
    for (int row = 0; row < window->rect.height() - 2; ++row) {
        for (int column = 0; column < window->rect.width() - 2; ++column) {
            const Cell cell = getCell(ui, window, row, column);
            if (cell.attribute == window->previousTextAttr) {
                putCell(ui, window, cell.character, textAttr, row, column);
            }
        }
    }
    drawWindowFrame(ui, window);
    window->previousTextAttr = textAttr;
}

void setWindowTitle(Ui& ui, StackedWindow* window, std::u32string_view title, int limit) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    window->title.assign(title);
    window->titleLimit = limit;
    drawTopLine(ui, window);
}

void setWindowTitle(Ui& ui, StackedWindow* window, std::string_view title, int limit) {
    std::u32string characters;
    characters.reserve(title.size());
    for (char byte : title) characters += cp437ToUnicode(static_cast<std::uint8_t>(byte));
    setWindowTitle(ui, window, characters, limit);
}

void clearWindow(Ui& ui, StackedWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    for (int row = 0; row < window->rect.height() - 2; ++row) {
        for (int column = 0; column < window->rect.width() - 2; ++column) {
            putCell(ui, window, ' ', window->style.textAttr, row, column);
        }
    }
}

void drawWindowFrame(Ui& ui, StackedWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    const std::uint8_t* f = frameCharacters(window->style.frameStyle);
    const std::uint8_t attribute = window->style.frameAttr;
    const int lastRow = window->rect.height() - 2;
    const int lastColumn = window->rect.width() - 2;
    putCell(ui, window, f[0], attribute, -1, -1);
    drawTopLine(ui, window);
    putCell(ui, window, f[1], attribute, -1, lastColumn);
    for (int row = 0; row < lastRow; ++row) {
        putCell(ui, window, f[5], attribute, row, -1);
        putCell(ui, window, window->style.scrollBar ? scrollBarTrack : f[5], attribute, row, lastColumn);
    }
    if (window->style.scrollBar) {
        putCell(ui, window, scrollBarUpArrow, attribute, 0, lastColumn);
        putCell(ui, window, scrollBarDownArrow, attribute, window->rect.height() - 3, lastColumn);
    }
    putCell(ui, window, f[2], attribute, lastRow, -1);
    for (int column = 0; column < lastColumn; ++column) putCell(ui, window, f[4], attribute, lastRow, column);
    putCell(ui, window, f[3], attribute, lastRow, lastColumn);
}

void scrollWindow(Ui& ui, StackedWindow* window, int lines) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    const int rows = window->rect.height() - 2;
    const int columns = window->rect.width() - 2;
    if (rows <= 0 || columns <= 0) return;
    if (window->shown && window->rect.height() > 3 && unobscured(ui, *window)) {
        // Its interior is on the screen as it is: one scroll of the rectangle.
        scrollRect(ui, window->rect.interior(), lines, window->style.textAttr);
        return;
    }
    const int count = std::abs(lines);
    auto copyRow = [&](int from, int to) {
        for (int column = 0; column < columns; ++column) {
            const Cell cell = getCell(ui, window, from, column);
            putCell(ui, window, cell.character, cell.attribute, to, column);
        }
    };
    auto blankRow = [&](int row) {
        for (int column = 0; column < columns; ++column) putCell(ui, window, ' ', window->style.textAttr, row, column);
    };
    if (lines == 0 || count >= rows) {
        for (int row = 0; row < rows; ++row) blankRow(row);
    } else if (lines > 0) {
        for (int row = 0; row + count < rows; ++row) copyRow(row + count, row);
        for (int row = rows - count; row < rows; ++row) blankRow(row);
    } else {
        for (int row = rows - 1; row >= count; --row) copyRow(row - count, row);
        for (int row = 0; row < count; ++row) blankRow(row);
    }
}

int moveWindow(Ui& ui, StackedWindow* window, int minTop, int maxBottom) {
    window = orTop(ui, window);
    if (window == nullptr) return 1;
    if (pushScreen(ui) != 0) return 2;
    Rect candidate = window->rect;
    const bool entered = trackOutline(ui, candidate, [&](KeyCode key) {
        if (key == Key::Left && candidate.left > 0) {
            --candidate.left;
            --candidate.right;
        } else if (key == Key::Right && candidate.right < TextScreen::columns - 1) {
            ++candidate.left;
            ++candidate.right;
        } else if (key == Key::Up && candidate.top > minTop) {
            --candidate.top;
            --candidate.bottom;
        } else if (key == Key::Down && candidate.bottom < maxBottom) {
            ++candidate.top;
            ++candidate.bottom;
        }
    });
    if (!entered) return 1;

    StackedWindow* fresh = freshCopy(ui, *window, candidate);
    if (fresh == nullptr) return 2;
    // The contents travel along, and with them the scroll-bar thumb, which
    // the next thumb update must take away from where it is drawn.
    fresh->thumbRow = window->thumbRow;
    for (int i = 0; i < window->rect.height(); ++i) {
        for (int j = 0; j < window->rect.width(); ++j) {
            const Cell cell = getCell(ui, window, i - 1, j - 1);
            putCell(ui, fresh, cell.character, cell.attribute, i - 1, j - 1);
        }
    }
    fresh->shown = true;
    swapWindow(ui, fresh);
    hideWindow(ui, window);
    window->cells = {};
    adoptRecord(ui, window, fresh);
    return 0;
}

int resizeWindow(Ui& ui, StackedWindow* window, int minTop, int maxBottom) {
    window = orTop(ui, window);
    if (window == nullptr) return 2;
    if (pushScreen(ui) != 0) return 2;
    Rect candidate = window->rect;
    bool topLeft = false;
    const bool entered = trackOutline(ui, candidate, [&](KeyCode key) {
        const bool narrowable = candidate.right - candidate.left > 2;
        const bool shortenable = candidate.bottom - candidate.top > 3;
        if (key == Key::Space) {
            topLeft = !topLeft;
        } else if (topLeft) {
            if (key == Key::Left && candidate.left > 0) --candidate.left;
            if (key == Key::Right && narrowable) ++candidate.left;
            if (key == Key::Up && candidate.top > minTop) --candidate.top;
            if (key == Key::Down && shortenable) ++candidate.top;
        } else {
            if (key == Key::Left && narrowable) --candidate.right;
            if (key == Key::Right && candidate.right < TextScreen::columns - 1) ++candidate.right;
            if (key == Key::Up && shortenable) --candidate.bottom;
            if (key == Key::Down && candidate.bottom < maxBottom) ++candidate.bottom;
        }
    });
    if (!entered) return 1;
    return applyRect(ui, window, candidate);
}

int setWindowRect(Ui& ui, StackedWindow* window, const Rect& rect) {
    window = orTop(ui, window);
    if (window == nullptr) return 2;
    return applyRect(ui, window, rect);
}
