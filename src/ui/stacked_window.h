// Stacked windows: framed windows that overlap in a stacking order, each
// keeping its own contents, so that any of them can be raised, hidden, moved,
// resized or recoloured without the others being redrawn.
//
// Every window owns a cell buffer as large as the window, frame included.
// While the window is hidden the buffer holds the window's own image and
// writes to the window go into it. While it is shown its image is on the
// screen and the buffer holds what lies beneath it; a write to one of its
// cells goes to the screen, unless a shown window higher up covers that cell,
// in which case it goes into that window's buffer (which holds exactly that
// cell of the window beneath).
//
// A stacked window is a WindowBox like a popup; the text operations of the
// popups (putWindowText and the like) write straight to the screen and so
// suit the topmost shown window only. Cell positions are interior-relative:
// rows -1 and height - 2 are the top and bottom frame lines, columns -1 and
// width - 2 the left and right ones.
//
// The session part Ui owns the windows, in stacking order; a window created
// later is higher. Every operation that takes a window, except putCell,
// getCell and swapWindow, takes a null handle to mean ui.topWindow(); with no
// window at all it does nothing and, where it has a result, reports failure.
// A window keeps its handle for its whole life, through moves and resizes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/rect.h"
#include "screen/screen.h"
#include "ui/popup_window.h"

struct Ui;

struct StackedWindow : WindowBox {
    // The textAttr the window's cells were last painted with.
    std::uint8_t previousTextAttr = 0x07;
    // A cursor position kept with the window.
    int windowCursorColumn = 0;
    int windowCursorRow = 0;
    bool shown = false;       // the image is on the screen
    bool hiddenOnce = false;  // set when hidden
    std::u32string title;     // on the top frame line, one character a cell
    int titleLimit = 0;       // title length limit; 0 centres it
    // height x width cells: the window's image while it is hidden, what lies
    // beneath it while it is shown.
    std::vector<Cell> cells;
};

// A new hidden window on top of the stacking order, its interior blank in
// the style's text attribute and its frame drawn. Null when memory is lacking
// or the rectangle is not a window on the screen (at least 3 by 3 cells, rows
// 0-24, columns 0-79); nothing is added then.
StackedWindow* createWindow(Ui& ui, const Rect& rect, const PopupStyle& style);

// Puts a hidden window's image on the screen, growing out of its centre in
// 20 steps when animate is set (and the frame style is not negative). Nothing
// when it is shown already.
void showWindow(Ui& ui, StackedWindow* window, bool animate);
// Takes a shown window's image off the screen, giving back what lies beneath.
// Nothing when it is hidden.
void hideWindow(Ui& ui, StackedWindow* window);
// Hides the window and takes it out of the stacking order; the handle is
// invalid afterwards.
void closeWindow(Ui& ui, StackedWindow* window);

// Makes the window the topmost, active one: the previous top window's frame
// is drawn in its text attribute, this window's frame in its frame attribute,
// and its interior gets its text attribute (a highlight bar is gone; the
// owner draws it again).
void bringToFront(Ui& ui, StackedWindow* window);
// Redraws the frame (title and scroll-bar track included) in the window's
// text attribute: the look of an inactive window.
void drawInactiveFrame(Ui& ui, StackedWindow* window);

// Stores the three attributes and repaints the window: interior cells painted
// in the previous text attribute take the new one, cells of any other
// attribute (a marked block, a highlight) keep theirs; the frame is redrawn.
void setWindowColours(Ui& ui, StackedWindow* window, std::uint8_t textAttr, std::uint8_t frameAttr,
                      std::uint8_t highlightAttr);
// Stores the title and its limit and redraws the top frame line. Limit 0
// centres the title (a title longer than the interior starts at the left and
// is cut at the corner); a limit above 0 writes at most that many characters
// from the first interior column.
void setWindowTitle(Ui& ui, StackedWindow* window, std::u32string_view title, int limit);
// The same for a title of screen bytes (code page 437).
void setWindowTitle(Ui& ui, StackedWindow* window, std::string_view title, int limit);

// Blanks the interior in the text attribute.
void clearWindow(Ui& ui, StackedWindow* window);
// Redraws the frame, the title and the scroll bar's track (not its thumb).
void drawWindowFrame(Ui& ui, StackedWindow* window);
// Scrolls the interior up for lines > 0 and down for lines < 0; 0 (or a
// count of the interior's height or more) blanks it. New lines are blanks in
// the text attribute. An unobscured shown window is scrolled in one step on
// the screen.
void scrollWindow(Ui& ui, StackedWindow* window, int lines);

// Interactive move of an outline with the arrow keys within rows
// minTop..maxBottom and columns 0-79; Enter moves the window with its
// contents and title and puts it on top, Esc cancels. 0 moved, 1 cancelled or
// no window, 2 the screen could not be saved or memory is lacking (the window
// is untouched).
int moveWindow(Ui& ui, StackedWindow* window, int minTop, int maxBottom);
// Interactive resize: the arrow keys move the bottom-right corner, Space
// switches to the top-left corner and back; the window keeps at least 4 rows
// and 3 columns, rows within minTop..maxBottom. Enter gives the window the new
// rectangle with a blank interior and a plain top line (the title stays in the
// record; the owner redraws contents and title), shown on top. 0 resized,
// 1 cancelled, 2 no window, the screen could not be saved or memory is lacking.
int resizeWindow(Ui& ui, StackedWindow* window, int minTop, int maxBottom);
// Gives the window a new rectangle as resizeWindow's Enter does. 0, or 2 when
// there is no window or the new one cannot be made (the window stays as it
// was).
int setWindowRect(Ui& ui, StackedWindow* window, const Rect& rect);

// Writes one cell at an interior-relative position, wherever that cell is
// kept (own buffer, screen, or the buffer of a window covering it). Nothing
// for a null window or a position outside the window.
void putCell(Ui& ui, StackedWindow* window, char32_t character, std::uint8_t attribute, int row, int column);
// The same for a CP437 byte (frames, arrows, the program's texts), shown as
// its PC character.
void putCell(Ui& ui, StackedWindow* window, std::uint8_t character, std::uint8_t attribute, int row, int column);
void putCell(Ui& ui, StackedWindow* window, char character, std::uint8_t attribute, int row, int column);
// Reads that cell; a cell of character 0 and attribute 0 for a null window or
// a position outside the window.
Cell getCell(Ui& ui, StackedWindow* window, int row, int column);
// Exchanges every cell of the window's rectangle between its buffer and the
// place where that cell shows: takes a shown window's image off the screen,
// and doing it again puts it back. Nothing for a null window.
void swapWindow(Ui& ui, StackedWindow* window);

// Moves the scroll-bar thumb to stand for position out of 0..last, through
// the window's cells in its frame attribute. Nothing when the window has no
// thumb. Cannot fail.
void updateScrollBar(Ui& ui, StackedWindow& window, int position, int last);
