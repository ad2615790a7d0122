#include "ui/stacked_window.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "screen/cp437.h"
#include "screen/text_screen.h"
#include "screen/text_util.h"

namespace {

constexpr FrameStyle kOutlineStyle = 4;

PopupWindow* orTop(Ui& ui, PopupWindow* window) { return window != nullptr ? window : ui.topWindow; }

bool contains(const PopupWindow& window, int row, int column) {
    return row >= window.top && row <= window.bottom && column >= window.left && column <= window.right;
}

bool overlaps(const PopupWindow& a, const PopupWindow& b) {
    return a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
}

Cell* ownCell(PopupWindow& window, int i, int j) {
    return window.cells.data() + static_cast<std::size_t>(i * window.width + j);
}

// Where whole-window cell (i, j) (frame included, 0-based) is kept: in the
// window's own buffer while it is hidden; otherwise in the buffer of the
// lowest shown window above it that covers the screen cell, or on the screen.
Cell* cellLocation(Screen& screen, PopupWindow& window, int i, int j) {
    if (!window.shown) return ownCell(window, i, j);
    const int row = window.top + i;
    const int column = window.left + j;
    for (PopupWindow* upper = window.above; upper != nullptr; upper = upper->above) {
        if (upper->shown && contains(*upper, row, column)) {
            return ownCell(*upper, row - upper->top, column - upper->left);
        }
    }
    return &screen.video().cell(row, column);
}

bool insideWindow(const PopupWindow& window, int row, int column) {
    return row >= -1 && row <= window.height - 2 && column >= -1 && column <= window.width - 2;
}

// No shown window above this one covers any of its cells.
bool unobscured(const PopupWindow& window) {
    for (const PopupWindow* upper = window.above; upper != nullptr; upper = upper->above) {
        if (upper->shown && overlaps(*upper, window)) return false;
    }
    return true;
}

void linkOnTop(Ui& ui, PopupWindow* window) {
    window->below = ui.topWindow;
    window->above = nullptr;
    if (ui.topWindow != nullptr) ui.topWindow->above = window;
    ui.topWindow = window;
    if (ui.bottomWindow == nullptr) ui.bottomWindow = window;
}

void unlink(Ui& ui, PopupWindow* window) {
    if (window->below != nullptr) window->below->above = window->above;
    if (window->above != nullptr) window->above->below = window->below;
    if (ui.bottomWindow == window) ui.bottomWindow = window->above;
    if (ui.topWindow == window) ui.topWindow = window->below;
    window->below = nullptr;
    window->above = nullptr;
}

// The top frame line between the corners: the title (centred, or from the
// left and cut at its limit) and the horizontal line around it.
void drawTopLine(Screen& screen, PopupWindow* window) {
    const std::uint8_t line = frameCharacters(window->frameStyle)[4];
    const std::uint8_t attribute = window->frameAttr;
    const int interior = window->width - 2;
    const std::string& title = window->title;
    const int length = static_cast<int>(title.size());
    int start = 0;
    int shown = 0;
    if (window->titleLimit == 0 && length <= interior) {
        start = (interior - length) / 2;
        shown = length;
    } else if (window->titleLimit == 0) {
        // Longer than the interior: cut after width - 1 characters, the last
        // one on the corner cell until the frame is drawn again.
        shown = std::min(length, window->width - 1);
    } else {
        shown = std::clamp(std::min(length, window->titleLimit), 0, window->width - 1);
    }
    for (int column = 0; column < start; ++column) putCell(screen, window, line, attribute, -1, column);
    for (int k = 0; k < shown; ++k) {
        putCell(screen, window, static_cast<std::uint8_t>(title[static_cast<std::size_t>(k)]), attribute, -1,
                start + k);
    }
    for (int column = start + shown; column < interior; ++column) putCell(screen, window, line, attribute, -1, column);
}

// Cells of the window's rectangle that a shown window above it covers: the
// animation is drawn on the screen and must not stay over those windows.
std::vector<std::pair<int, int>> coveredScreenCells(const PopupWindow& window) {
    std::vector<std::pair<int, int>> covered;
    for (int row = window.top; row <= window.bottom; ++row) {
        for (int column = window.left; column <= window.right; ++column) {
            for (const PopupWindow* upper = window.above; upper != nullptr; upper = upper->above) {
                if (upper->shown && contains(*upper, row, column)) {
                    covered.emplace_back(row, column);
                    break;
                }
            }
        }
    }
    return covered;
}

void showAnimated(Screen& session, PopupWindow* window) {
    const int cellCount = window->height * window->width;
    std::vector<Cell> beneath;
    std::vector<std::pair<int, int>> covered;
    std::vector<Cell> coveredCells;
    try {
        beneath.resize(static_cast<std::size_t>(cellCount));
        covered = coveredScreenCells(*window);
        coveredCells.resize(covered.size());
    } catch (const std::bad_alloc&) {
        swapWindow(session, window);
        return;
    }
    for (int i = 0; i < window->height; ++i) {
        for (int j = 0; j < window->width; ++j) {
            beneath[static_cast<std::size_t>(i * window->width + j)] = *cellLocation(session, *window, i, j);
        }
    }
    TextScreen& screen = session.video();
    for (std::size_t k = 0; k < covered.size(); ++k) coveredCells[k] = screen.cell(covered[k].first, covered[k].second);
    explodeWindow(session, *window);
    for (int i = 0; i < window->height; ++i) {
        for (int j = 0; j < window->width; ++j) {
            const Cell* cell = ownCell(*window, i, j);
            putCell(session, window, cell->character, cell->attribute, i - 1, j - 1);
        }
    }
    for (std::size_t k = 0; k < covered.size(); ++k) screen.cell(covered[k].first, covered[k].second) = coveredCells[k];
    window->cells = std::move(beneath);
}

// Makes the record `window` take over the fresh window `fresh` (which lies on
// top of the stacking order) and frees `fresh`; `window` must be unlinked and
// have no buffer of its own any more. The handle the owner holds stays valid.
void adoptRecord(Ui& ui, PopupWindow* window, PopupWindow* fresh) {
    *window = std::move(*fresh);
    if (window->below != nullptr) window->below->above = window;
    if (window->above != nullptr) window->above->below = window;
    if (ui.topWindow == fresh) ui.topWindow = window;
    if (ui.bottomWindow == fresh) ui.bottomWindow = window;
    delete fresh;
}

// A hidden window of the given rectangle with the window's attributes, frame
// and scroll bar, carrying over what stays with a window through a move or a
// resize. Null when it cannot be made.
PopupWindow* freshCopy(Ui& ui, const PopupWindow& window, int top, int left, int bottom, int right) {
    PopupWindow* fresh = createWindow(ui, top, left, bottom, right, window.textAttr, window.frameAttr,
                                      window.highlightAttr, window.frameStyle, window.hasScrollBar);
    if (fresh == nullptr) return nullptr;
    fresh->title = window.title;
    fresh->titleLimit = window.titleLimit;
    fresh->windowCursorColumn = window.windowCursorColumn;
    fresh->windowCursorRow = window.windowCursorRow;
    fresh->previousTextAttr = window.previousTextAttr;
    return fresh;
}

// The new rectangle with a blank interior and a plain top line, shown on top.
int applyRect(Ui& ui, PopupWindow* window, int top, int left, int bottom, int right) {
    PopupWindow* fresh = freshCopy(ui, *window, top, left, bottom, right);
    if (fresh == nullptr) return 2;
    swapWindow(ui, window);
    window->cells = {};
    unlink(ui, window);
    adoptRecord(ui, window, fresh);
    showWindow(ui, window, false);
    return 0;
}

struct Rect {
    int top;
    int left;
    int bottom;
    int right;
};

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

void putCell(Screen& screen, PopupWindow* window, char32_t character, std::uint8_t attribute, int row, int column) {
    if (window == nullptr || !insideWindow(*window, row, column)) return;
    *cellLocation(screen, *window, row + 1, column + 1) = Cell{character, attribute};
}

void putCell(Screen& screen, PopupWindow* window, std::uint8_t character, std::uint8_t attribute, int row,
             int column) {
    putCell(screen, window, cp437ToUnicode(character), attribute, row, column);
}

void putCell(Screen& screen, PopupWindow* window, char character, std::uint8_t attribute, int row, int column) {
    putCell(screen, window, static_cast<std::uint8_t>(character), attribute, row, column);
}

Cell getCell(Screen& screen, PopupWindow* window, int row, int column) {
    if (window == nullptr || !insideWindow(*window, row, column)) return Cell{0, 0};
    return *cellLocation(screen, *window, row + 1, column + 1);
}

void swapWindow(Screen& screen, PopupWindow* window) {
    if (window == nullptr) return;
    for (int i = 0; i < window->height; ++i) {
        for (int j = 0; j < window->width; ++j) {
            std::swap(*ownCell(*window, i, j), *cellLocation(screen, *window, i, j));
        }
    }
}

PopupWindow* createWindow(Ui& ui, int top, int left, int bottom, int right, std::uint8_t textAttr,
                          std::uint8_t frameAttr, std::uint8_t highlightAttr, FrameStyle frameStyle,
                          bool hasScrollBar) {
    if (top < 0 || left < 0 || bottom > TextScreen::rows - 1 || right > TextScreen::columns - 1 ||
        bottom - top < 2 || right - left < 2) {
        return nullptr;
    }
    // Lists and scroll bars reach a stacked window's cells through these.
    ui.stackedCells.putCell = [](Ui& owner, PopupWindow* target, char32_t character, std::uint8_t attribute, int row,
                                 int column) { putCell(owner, target, character, attribute, row, column); };
    ui.stackedCells.scrollWindow = scrollWindow;

    PopupWindow* window = new (std::nothrow) PopupWindow;
    if (window == nullptr) return nullptr;
    setWindowRecord(*window, top, left, bottom, right, textAttr, frameAttr, highlightAttr, frameStyle, hasScrollBar);
    try {
        window->cells.resize(static_cast<std::size_t>(window->height * window->width));
    } catch (const std::bad_alloc&) {
        delete window;
        return nullptr;
    }
    linkOnTop(ui, window);
    clearWindow(ui, window);
    drawWindowFrame(ui, window);
    return window;
}

void showWindow(Ui& ui, PopupWindow* window, bool animate) {
    window = orTop(ui, window);
    if (window == nullptr || window->shown) return;
    window->shown = true;
    if (animate && window->frameStyle >= 0) {
        showAnimated(ui, window);
    } else {
        swapWindow(ui, window);
    }
}

void hideWindow(Ui& ui, PopupWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr || !window->shown) return;
    swapWindow(ui, window);
    window->hiddenOnce = true;
    window->shown = false;
}

void closeWindow(Ui& ui, PopupWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    hideWindow(ui, window);
    unlink(ui, window);
    delete window;
}

void bringToFront(Ui& ui, PopupWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    drawInactiveFrame(ui, ui.topWindow);
    swapWindow(ui, window);
    unlink(ui, window);
    linkOnTop(ui, window);
    swapWindow(ui, window);
    drawWindowFrame(ui, window);
    // The interior in the text attribute, through the window's cells so that
    // a hidden window is recoloured in its own image.
    for (int row = 0; row < window->height - 2; ++row) {
        for (int column = 0; column < window->width - 2; ++column) {
            putCell(ui, window, getCell(ui, window, row, column).character, window->textAttr, row, column);
        }
    }
}

void drawInactiveFrame(Ui& ui, PopupWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    const std::uint8_t frameAttr = window->frameAttr;
    window->frameAttr = window->textAttr;
    drawWindowFrame(ui, window);
    window->frameAttr = frameAttr;
}

void setWindowColours(Ui& ui, PopupWindow* window, std::uint8_t textAttr, std::uint8_t frameAttr,
                      std::uint8_t highlightAttr) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    window->textAttr = textAttr;
    window->frameAttr = frameAttr;
    window->highlightAttr = highlightAttr;
    for (int row = 0; row < window->height - 2; ++row) {
        for (int column = 0; column < window->width - 2; ++column) {
            const Cell cell = getCell(ui, window, row, column);
            if (cell.attribute == window->previousTextAttr) {
                putCell(ui, window, cell.character, textAttr, row, column);
            }
        }
    }
    drawWindowFrame(ui, window);
    window->previousTextAttr = textAttr;
}

void setWindowTitle(Ui& ui, PopupWindow* window, std::string_view title, int limit) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    window->title.assign(title);
    window->titleLimit = limit;
    drawTopLine(ui, window);
}

void clearWindow(Ui& ui, PopupWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    for (int row = 0; row < window->height - 2; ++row) {
        for (int column = 0; column < window->width - 2; ++column) {
            putCell(ui, window, ' ', window->textAttr, row, column);
        }
    }
}

void drawWindowFrame(Ui& ui, PopupWindow* window) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    const std::uint8_t* f = frameCharacters(window->frameStyle);
    const std::uint8_t attribute = window->frameAttr;
    const int lastRow = window->height - 2;
    const int lastColumn = window->width - 2;
    putCell(ui, window, f[0], attribute, -1, -1);
    drawTopLine(ui, window);
    putCell(ui, window, f[1], attribute, -1, lastColumn);
    for (int row = 0; row < lastRow; ++row) {
        putCell(ui, window, f[5], attribute, row, -1);
        putCell(ui, window, window->hasScrollBar ? scrollBarTrack : f[5], attribute, row, lastColumn);
    }
    if (window->hasScrollBar) {
        putCell(ui, window, scrollBarUpArrow, attribute, 0, lastColumn);
        putCell(ui, window, scrollBarDownArrow, attribute, window->height - 3, lastColumn);
    }
    putCell(ui, window, f[2], attribute, lastRow, -1);
    for (int column = 0; column < lastColumn; ++column) putCell(ui, window, f[4], attribute, lastRow, column);
    putCell(ui, window, f[3], attribute, lastRow, lastColumn);
}

void scrollWindow(Ui& ui, PopupWindow* window, int lines) {
    window = orTop(ui, window);
    if (window == nullptr) return;
    const int rows = window->height - 2;
    const int columns = window->width - 2;
    if (rows <= 0 || columns <= 0) return;
    if (window->shown && window->height > 3 && unobscured(*window)) {
        // Its interior is on the screen as it is: one scroll of the rectangle.
        scrollRect(ui, window->top + 1, window->left + 1, window->bottom - 1, window->right - 1, lines,
                   window->textAttr);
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
        for (int column = 0; column < columns; ++column) putCell(ui, window, ' ', window->textAttr, row, column);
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

int moveWindow(Ui& ui, PopupWindow* window, int minTop, int maxBottom) {
    window = orTop(ui, window);
    if (window == nullptr) return 1;
    if (pushScreen(ui) != 0) return 2;
    Rect candidate{window->top, window->left, window->bottom, window->right};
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

    PopupWindow* fresh = freshCopy(ui, *window, candidate.top, candidate.left, candidate.bottom, candidate.right);
    if (fresh == nullptr) return 2;
    // The contents travel along, and with them the scroll-bar thumb, which
    // the next thumb update must take away from where it is drawn.
    fresh->thumbRow = window->thumbRow;
    for (int i = 0; i < window->height; ++i) {
        for (int j = 0; j < window->width; ++j) {
            const Cell cell = getCell(ui, window, i - 1, j - 1);
            putCell(ui, fresh, cell.character, cell.attribute, i - 1, j - 1);
        }
    }
    fresh->shown = true;
    swapWindow(ui, fresh);
    hideWindow(ui, window);
    window->cells = {};
    unlink(ui, window);
    adoptRecord(ui, window, fresh);
    return 0;
}

int resizeWindow(Ui& ui, PopupWindow* window, int minTop, int maxBottom) {
    window = orTop(ui, window);
    if (window == nullptr) return 2;
    if (pushScreen(ui) != 0) return 2;
    Rect candidate{window->top, window->left, window->bottom, window->right};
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
    return applyRect(ui, window, candidate.top, candidate.left, candidate.bottom, candidate.right);
}

int setWindowRect(Ui& ui, PopupWindow* window, int top, int left, int bottom, int right) {
    window = orTop(ui, window);
    if (window == nullptr) return 2;
    return applyRect(ui, window, top, left, bottom, right);
}

Ui::~Ui() {
    while (topWindow != nullptr) {
        PopupWindow* window = topWindow;
        topWindow = window->below;
        delete window;
    }
    bottomWindow = nullptr;
}
