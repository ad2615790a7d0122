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
// The windows are PopupWindow records; the text, list and scroll-bar
// operations of the popup windows apply to them too. Cell positions are
// interior-relative: rows -1 and height - 2 are the top and bottom frame
// lines, columns -1 and width - 2 the left and right ones.
//
// Every operation that takes a window, except putCell, getCell and
// swapWindow, takes a null handle to mean ui.topWindow; with no window at all it
// does nothing and, where it has a result, reports failure. A window keeps
// its handle for its whole life, through moves and resizes.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/screen.h"
#include "ui/popup_window.h"
#include "ui/ui.h"

// ui.bottomWindow and ui.topWindow are the lowest and the highest window of
// the stacking order (null when there is none). A window created later is
// higher.

// A new hidden window on top of the stacking order, its interior blank in
// textAttr and its frame drawn. Null when memory is lacking or the rectangle
// is not a window on the screen (at least 3 by 3 cells, rows 0-24, columns
// 0-79); nothing is linked then.
PopupWindow* createWindow(Ui& ui, int top, int left, int bottom, int right, std::uint8_t textAttr,
                          std::uint8_t frameAttr, std::uint8_t highlightAttr, FrameStyle frameStyle, bool hasScrollBar);

// Puts a hidden window's image on the screen, growing out of its centre in
// 20 steps when animate is set (and the frame style is not negative). Nothing
// when it is shown already.
void showWindow(Ui& ui, PopupWindow* window, bool animate);
// Takes a shown window's image off the screen, giving back what lies beneath.
// Nothing when it is hidden.
void hideWindow(Ui& ui, PopupWindow* window);
// Hides, unlinks and frees the window; the handle is invalid afterwards.
void closeWindow(Ui& ui, PopupWindow* window);

// Makes the window the topmost, active one: the previous top window's frame
// is drawn in its text attribute, this window's frame in its frame attribute,
// and its interior gets its text attribute (a highlight bar is gone; the
// owner draws it again).
void bringToFront(Ui& ui, PopupWindow* window);
// Redraws the frame (title and scroll-bar track included) in the window's
// text attribute: the look of an inactive window.
void drawInactiveFrame(Ui& ui, PopupWindow* window);

// Stores the three attributes and repaints the window: interior cells painted
// in the previous text attribute take the new one, cells of any other
// attribute (a marked block, a highlight) keep theirs; the frame is redrawn.
void setWindowColours(Ui& ui, PopupWindow* window, std::uint8_t textAttr, std::uint8_t frameAttr,
                      std::uint8_t highlightAttr);
// Stores the title and its limit and redraws the top frame line. Limit 0
// centres the title (a title longer than the interior starts at the left and
// is cut at the corner); a limit above 0 writes at most that many characters
// from the first interior column.
void setWindowTitle(Ui& ui, PopupWindow* window, std::string_view title, int limit);

// Blanks the interior in the text attribute.
void clearWindow(Ui& ui, PopupWindow* window);
// Redraws the frame, the title and the scroll bar's track (not its thumb).
void drawWindowFrame(Ui& ui, PopupWindow* window);
// Scrolls the interior up for lines > 0 and down for lines < 0; 0 (or a
// count of the interior's height or more) blanks it. New lines are blanks in
// the text attribute. An unobscured shown window is scrolled in one step on
// the screen.
void scrollWindow(Ui& ui, PopupWindow* window, int lines);

// Interactive move of an outline with the arrow keys within rows
// minTop..maxBottom and columns 0-79; Enter moves the window with its
// contents and title and puts it on top, Esc cancels. 0 moved, 1 cancelled or
// no window, 2 the screen could not be saved or memory is lacking (the window
// is untouched).
int moveWindow(Ui& ui, PopupWindow* window, int minTop, int maxBottom);
// Interactive resize: the arrow keys move the bottom-right corner, Space
// switches to the top-left corner and back; the window keeps at least 4 rows
// and 3 columns, rows within minTop..maxBottom. Enter gives the window the new
// rectangle with a blank interior and a plain top line (the title stays in the
// record; the owner redraws contents and title), shown on top. 0 resized,
// 1 cancelled, 2 no window, the screen could not be saved or memory is lacking.
int resizeWindow(Ui& ui, PopupWindow* window, int minTop, int maxBottom);
// Gives the window a new rectangle as resizeWindow's Enter does. 0, or 2 when
// there is no window or the new one cannot be made (the window stays as it
// was).
int setWindowRect(Ui& ui, PopupWindow* window, int top, int left, int bottom, int right);

// Writes one cell at an interior-relative position, wherever that cell is
// kept (own buffer, screen, or the buffer of a window covering it). Nothing
// for a null window or a position outside the window.
void putCell(Screen& screen, PopupWindow* window, char32_t character, std::uint8_t attribute, int row, int column);
// The same for a CP437 byte (frames, arrows, the program's texts), shown as
// its PC character.
void putCell(Screen& screen, PopupWindow* window, std::uint8_t character, std::uint8_t attribute, int row,
             int column);
void putCell(Screen& screen, PopupWindow* window, char character, std::uint8_t attribute, int row, int column);
// Reads that cell; a cell of character 0 and attribute 0 for a null window or
// a position outside the window.
Cell getCell(Screen& screen, PopupWindow* window, int row, int column);
// Exchanges every cell of the window's rectangle between its buffer and the
// place where that cell shows: takes a shown window's image off the screen,
// and doing it again puts it back. Nothing for a null window.
void swapWindow(Screen& screen, PopupWindow* window);
