// Popup windows and item lists: framed boxes with a shadow, opened over the
// screen with a short growing animation and closed by putting back exactly what
// lay beneath them; text and attributes written inside a window; and the
// vertical list with highlight bar, scroll bar and the standard list keys that
// menus, pickers and list dialogs are built on.
//
// The same PopupWindow record is the stacked (overlapping) window of the table
// browsers; the fields marked "stacked windows" belong to that window manager.
// Coordinates inside a window are interior-relative: row 0 / column 0 is the
// first cell inside the frame, row -1 the top frame line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/key_codes.h"
#include "screen/screen.h"

struct PopupWindow {
    int top = 0;     // screen row of the top frame line
    int left = 0;    // screen column of the left frame line
    int bottom = 0;  // screen row of the bottom frame line
    int right = 0;   // screen column of the right frame line
    std::uint8_t textAttr = 0x07;       // interior and list items
    std::uint8_t frameAttr = 0x07;      // frame and title
    std::uint8_t highlightAttr = 0x07;  // the highlight bar of a list
    // Stacked windows: the textAttr the window's cells were last painted with.
    std::uint8_t previousTextAttr = 0x07;
    // FrameStyle 0-5; negative: no opening animation, and frame style 0.
    int frameStyle = 0;
    bool hasScrollBar = false;  // the right frame line carries a scroll bar
    int thumbRow = 1;           // interior row of the scroll-bar thumb
    int height = 0;             // bottom - top + 1
    int width = 0;              // right - left + 1
    // Stacked windows: a cursor position kept with the window.
    int windowCursorColumn = 0;
    int windowCursorRow = 0;
    bool shown = false;       // stacked windows: the image is on the screen
    bool hiddenOnce = false;  // stacked windows: set when hidden
    int firstVisible = 0;     // list: item shown on interior row 0
    int itemCount = 0;        // list: number of items
    // List: null-terminated array of item strings, owned by the caller.
    const char* const* items = nullptr;
    std::string title;   // stacked windows: the title on the top frame line
    int titleLimit = 0;  // stacked windows: title length limit, 0 centres it
    // Popup: the screen area beneath it and its shadow, (height + 1) rows of
    // (width + 2) cells. Stacked window: height x width cells, its image or
    // what lies beneath it. Two bytes a cell, character then attribute.
    std::vector<std::uint8_t> cells;
    PopupWindow* below = nullptr;  // stacked windows: next one down
    PopupWindow* above = nullptr;  // stacked windows: next one up
};

// The scroll bar on a window's right frame line: track, thumb and arrows.
inline constexpr std::uint8_t scrollBarTrack = 0xB1;
inline constexpr std::uint8_t scrollBarThumb = 0xB0;
inline constexpr std::uint8_t scrollBarUpArrow = 0x18;
inline constexpr std::uint8_t scrollBarDownArrow = 0x19;

// Fills in a window record's rectangle (with its height and width), its
// attributes (previousTextAttr too), frame style and scroll bar, the thumb
// on interior row 1. The cells and the links are left to the caller.
void setWindowRecord(PopupWindow& window, int top, int left, int bottom, int right, std::uint8_t textAttr,
                     std::uint8_t frameAttr, std::uint8_t highlightAttr, FrameStyle frameStyle, bool hasScrollBar);

// The opening animation of a box: 20 rectangles in its frame style growing
// out of its centre, 4 ms apart, drawn straight on the screen.
void explodeWindow(const PopupWindow& window);

// Number of popups open. While it is above 0, lists and scroll bars draw
// straight on the screen (the list runs in the topmost popup); at 0 they run in
// a stacked window and go through its cell operations.
extern int popupCount;

// Closing a popup: puts back the saved area beneath it and its shadow, counts
// the popup closed and frees the record. A PopupHandle that goes out of scope
// closes its popup, so popups close in the reverse order of opening on every
// way out of a dialog.
struct PopupCloser {
    void operator()(PopupWindow* window) const;
};
using PopupHandle = std::unique_ptr<PopupWindow, PopupCloser>;

// Opens a popup over rows top..bottom and columns left..right: saves the area
// beneath (with the shadow's row and two columns), draws the box (growing in
// 20 steps of 4 ms unless frameStyle is negative), the shadow and the scroll
// bar's track. Returns a null handle, having drawn nothing, when memory is
// lacking or the area is not on the screen (bottom must be 23 or less).
PopupHandle openPopup(int top, int left, int bottom, int right, std::uint8_t textAttr, std::uint8_t frameAttr,
                      std::uint8_t highlightAttr, FrameStyle frameStyle, bool hasScrollBar);

// Puts back what lay beneath the popup and frees it; the handle becomes null.
// Does nothing for a null handle.
void closePopup(PopupHandle& window);

// Writes the title centred on the top frame line in frameAttr; nothing when
// skip is set or the title is as long as the window's width or longer.
void setPopupTitle(const PopupWindow& window, std::string_view title, bool skip = false);

// Writes text at an interior position, at most width - 2 characters; column -1
// centres what is written over the window's whole width. Cannot fail.
void putWindowText(const PopupWindow& window, std::string_view text, std::uint8_t attribute, int row, int column);
// Writes at most n characters and at most width - 1, without centring.
// Cannot fail.
void putWindowTextLimited(const PopupWindow& window, std::string_view text, std::uint8_t attribute, int row,
                          int column, int n);
// Sets the attribute of an interior-relative rectangle (inclusive). Cannot fail.
void fillWindowAttributes(const PopupWindow& window, std::uint8_t attribute, int row1, int column1, int row2,
                          int column2);
// The line editor at an interior position; returns its exit code (-1 Esc,
// 0 Enter, 1 F10, 3 Up, 4 Down). Cannot fail.
int inputLineInWindow(const PopupWindow& window, char* buffer, std::uint8_t attribute, int row, int column, int width);

// Exit codes of runList, besides an item index or a key handler's result.
namespace ListExit {
inline constexpr int left = -1;
inline constexpr int right = -2;
inline constexpr int escape = -3;
inline constexpr int f10 = -4;
}  // namespace ListExit

// Takes a key the list does not handle itself, with the current item index: a
// result of 0 or more ends the list with that result, a negative one leaves the
// key ignored. May be empty.
using ListKeyHandler = std::function<int(KeyCode key, int current)>;

// Makes items (null-terminated, owned by the caller) the window's list,
// blanks the interior and draws the items from index first at interior
// column 1. Cannot fail; a null items pointer is an empty list.
void fillList(PopupWindow& window, const char* const* items, int first);

// Runs the list from the item in selection until an exit key. Returns the
// selected index on Enter, ListExit::escape / left / right / f10 for those
// keys, or the key handler's result when it takes a key; selection then holds
// the item the bar was on. Cannot fail otherwise.
int runList(PopupWindow& window, int& selection, const ListKeyHandler& keyHandler = nullptr);

// Moves the scroll-bar thumb to stand for position out of 0..last. Nothing
// when the window has no scroll bar or is 4 rows high or less. Cannot fail.
void updateScrollBar(PopupWindow& window, int position, int last);

// How lists and scroll bars reach a stacked window's cells while no popup is
// open: the stacked-window manager installs its cell write (interior-relative,
// the frame at -1 and width - 2) and its interior scroll (up for lines > 0,
// down for lines < 0, 0 blanks). Without them, the window is taken to be the
// topmost shown one and the screen is written directly.
struct StackedCellAccess {
    void (*putCell)(PopupWindow* window, std::uint8_t character, std::uint8_t attribute, int row, int column) = nullptr;
    void (*scrollWindow)(PopupWindow* window, int lines) = nullptr;
};
void installStackedCellAccess(const StackedCellAccess& access);

// Scrolls the screen rectangle (inclusive) by lines: up for lines > 0, down
// for lines < 0, blanking it for 0 or for a count of its height or more; new
// lines are blanks in attribute. Cannot fail.
void scrollRect(int top, int left, int bottom, int right, int lines, std::uint8_t attribute);
