// Popup windows and item lists: framed boxes with a shadow, opened over the
// screen with a short growing animation and closed by putting back exactly what
// lay beneath them; text and attributes written inside a window; and the
// vertical list with highlight bar, scroll bar and the standard list keys that
// menus, pickers and list dialogs are built on.
//
// A popup and a stacked window (stacked_window.h) are both a WindowBox: the
// rectangle, the look and the scroll-bar thumb. The text operations here take
// any WindowBox and write straight to the screen; the list is a popup's.
// Coordinates inside a window are interior-relative: row 0 / column 0 is the
// first cell inside the frame, row -1 the top frame line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/color_scheme.h"
#include "screen/key_codes.h"
#include "screen/rect.h"
#include "screen/screen.h"

struct Ui;

// The look of a window: interior, frame and highlight-bar attributes, frame
// style (negative: no opening animation, and frame style 0) and whether the
// right frame line carries a scroll bar.
struct PopupStyle {
    std::uint8_t textAttr = 0x07;       // interior and list items
    std::uint8_t frameAttr = 0x07;      // frame and title
    std::uint8_t highlightAttr = 0x07;  // the highlight bar of a list
    FrameStyle frameStyle = 0;
    bool scrollBar = false;
};

// What every window of the kit is: a framed rectangle on the screen (the
// frame lines on its edges), its look, and the interior row of the scroll-bar
// thumb.
struct WindowBox {
    Rect rect;
    PopupStyle style;
    int thumbRow = 1;
};

// A modal popup. Its list is a null-terminated array of item strings, owned
// by the caller.
struct PopupWindow : WindowBox {
    int firstVisible = 0;  // the item shown on interior row 0
    int itemCount = 0;
    const char* const* items = nullptr;
    bool utf8Items = false;  // the items are UTF-8 text (names of files), not CP437 bytes
    // The screen area beneath the popup and its shadow: (height + 1) rows of
    // (width + 2) cells.
    std::vector<Cell> cells;
};

// The scroll bar on a window's right frame line: track, thumb and arrows.
inline constexpr std::uint8_t scrollBarTrack = 0xB1;
inline constexpr std::uint8_t scrollBarThumb = 0xB0;
inline constexpr std::uint8_t scrollBarUpArrow = 0x18;
inline constexpr std::uint8_t scrollBarDownArrow = 0x19;

// The interior row of the thumb that stands for position out of 0..last:
// position * (height - 5) / last + 1, or 1 when last is 0.
int thumbRowFor(const WindowBox& window, int position, int last);
// Whether the window has a thumb to move: a scroll bar, and more than 4 rows.
bool hasThumb(const WindowBox& window);

// The opening animation of a box: 20 rectangles in its frame style growing
// out of its centre, 4 ms apart, drawn straight on the screen.
void explodeWindow(Screen& screen, const WindowBox& window);

// The popup looks the program uses, from the colour roles.
// A prompt or information box: "Prompt Line" text, "Prompt Frame" frame and
// highlight.
PopupStyle promptStyle(const ColorScheme& colors, FrameStyle frameStyle = 0);
// A list to choose from: "Prompt Line" text, "Prompt Frame" frame, "Menu
// Select" highlight bar.
PopupStyle listStyle(const ColorScheme& colors, FrameStyle frameStyle = 0, bool scrollBar = false);
// A form of fields: "Prompt Line" text and highlight, "Prompt Frame" frame.
PopupStyle formStyle(const ColorScheme& colors, FrameStyle frameStyle = 0);
// The menu band: "Menu Text" text, "Menu Frame" frame and highlight, shown
// without the opening animation.
PopupStyle menuStyle(const ColorScheme& colors);
// A message or question box: the one attribute everywhere.
PopupStyle messageStyle(std::uint8_t attribute, FrameStyle frameStyle = 0);

// Closing a popup: puts back the saved area beneath it and its shadow, counts
// the popup closed and frees the record. A PopupHandle that goes out of scope
// closes its popup, so popups close in the reverse order of opening on every
// way out of a dialog. The closer keeps the session part the popup was opened
// on.
struct PopupCloser {
    Ui* ui = nullptr;
    void operator()(PopupWindow* window) const;
};
using PopupHandle = std::unique_ptr<PopupWindow, PopupCloser>;

// Opens a popup over the rectangle: saves the area beneath (with the shadow's
// row and two columns), draws the box (growing in 20 steps of 4 ms unless the
// frame style is negative), the shadow and the scroll bar's track. Returns a
// null handle, having drawn nothing, when memory is lacking or the area is
// not on the screen (bottom must be 23 or less).
PopupHandle openPopup(Ui& ui, const Rect& rect, const PopupStyle& style);

// Puts back what lay beneath the popup and frees it; the handle becomes null.
// Does nothing for a null handle.
void closePopup(PopupHandle& window);

// Writes the title centred on the top frame line in frameAttr; nothing when
// skip is set or the title is as long as the window's width or longer.
void setPopupTitle(Screen& screen, const PopupWindow& window, std::string_view title, bool skip = false);
// As setPopupTitle for Unicode text (a field's name), a character a cell.
void setPopupTitle(Screen& screen, const PopupWindow& window, std::u32string_view title, bool skip = false);

// Writes text at an interior position, at most width - 2 characters; column -1
// centres what is written over the window's whole width. Cannot fail.
void putWindowText(Screen& screen, const WindowBox& window, std::string_view text, std::uint8_t attribute, int row,
                   int column);
// As putWindowText for Unicode text.
void putWindowText(Screen& screen, const WindowBox& window, std::u32string_view text, std::uint8_t attribute,
                   int row, int column);
// Writes at most field.width characters and at most width - 1 from the
// field's interior position, without centring. Cannot fail.
void putWindowTextLimited(Screen& screen, const WindowBox& window, std::string_view text, std::uint8_t attribute,
                          RowSpan field);
void putWindowTextLimited(Screen& screen, const WindowBox& window, std::u32string_view text,
                          std::uint8_t attribute, RowSpan field);
// Sets the attribute of an interior-relative rectangle. Cannot fail.
void fillWindowAttributes(Screen& screen, const WindowBox& window, std::uint8_t attribute, const Rect& area);
// The line editor on an interior-relative field; returns how it was left.
// Cannot fail.
[[nodiscard]] LineExit inputLineInWindow(Screen& screen, const WindowBox& window, char* buffer,
                                         std::uint8_t attribute, RowSpan field);

// A popup's title without the blanks around it (" Fields " is "Fields"),
// for what a KeyWait says.
std::string trimmedTitle(std::string_view title);
// The KeyWait of a list that asks for a choice: "the Fields list".
std::string listWait(std::string_view title);

// The keys that leave runList without a choice. runList returns them as
// listResult numbers, below every item index.
enum class ListExit { left = -1, right = -2, escape = -3, f10 = -4 };

// The number runList returns for an exit key.
[[nodiscard]] constexpr int listResult(ListExit exit) { return static_cast<int>(exit); }

// Takes a key the list does not handle itself, with the current item index: a
// result of 0 or more ends the list with that result, a negative one leaves the
// key ignored. May be empty.
using ListKeyHandler = std::function<int(KeyCode key, int current)>;

// The moves of the list keys: Up and Down by a line (wrapping round at the
// ends), PgUp / keypad 9 and PgDn / keypad 3 by a page, Ctrl-PgUp to the
// first item and Ctrl-PgDn to the last.
enum class ListMove { none, lineUp, lineDown, pageUp, pageDown, first, last };

// The move a key makes in a list; none for a key that moves nothing.
ListMove listMoveOf(KeyCode key);

// Where a list stands: the selected item and the item shown on the first
// row, in a list of itemCount items of which visibleRows show at a time.
struct ListCursor {
    int itemCount = 0;
    int visibleRows = 1;
    int selection = 0;
    int firstVisible = 0;

    // Puts the selection on an item (0 in an empty list). True when the
    // selection was outside the rows shown, which then start at it.
    bool bringIntoView();
    // Makes the move. A line move that stays inside the list keeps the
    // selection in view by shifting the shown rows one line at most; a move
    // past either end wraps round to the other; a page move shifts the
    // selection and the shown rows by a page, the shown rows stopping where
    // the last item is on the last row.
    void move(ListMove move);
    // The last item index (0 in an empty list).
    int lastItem() const;
    // The first shown item that puts the last item on the last row.
    int lastFirstVisible() const;
};

// Makes items (null-terminated, owned by the caller) the window's list,
// blanks the interior and draws the items from index first at interior
// column 1. Cannot fail; a null items pointer is an empty list.
void fillList(Screen& screen, PopupWindow& window, const char* const* items, int first);

// Runs the list from the item in selection until an exit key. Returns the
// selected index on Enter, listResult(ListExit::escape / left / right / f10)
// for those keys, or the key handler's result when it takes a key; selection
// then holds the item the bar was on. Cannot fail otherwise.
int runList(Screen& screen, PopupWindow& window, int& selection, const ListKeyHandler& keyHandler = nullptr);

// Moves the scroll-bar thumb to stand for position out of 0..last, writing
// only the characters on the screen. Nothing when the window has no thumb.
// Cannot fail.
void updateScrollBar(Screen& screen, PopupWindow& window, int position, int last);

// A popup whose contents come in pages that the user turns with PgUp / Up
// and PgDn / Down, leaving with Esc.
struct PagedPopup {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    PopupStyle style;
    std::string_view title;  // centred on the top frame line
    int pageCount = 1;
    // The screen rectangle (inclusive) blanked in pageAreaAttr before a page
    // key draws a page, so that shorter lines leave nothing behind.
    int pageAreaTop = 0;
    int pageAreaLeft = 0;
    int pageAreaBottom = 0;
    int pageAreaRight = 0;
    std::uint8_t pageAreaAttr = 0x07;
    // The footer written after each page at an interior position (column -1
    // centres it) in footerAttr: firstFooter on the first page, lastFooter on
    // the last, middleFooter between them. Nothing when firstFooter is empty.
    std::string_view firstFooter;
    std::string_view middleFooter;
    std::string_view lastFooter;
    int footerRow = 0;
    int footerColumn = 0;
    std::uint8_t footerAttr = 0x07;
    // Hides the cursor while the popup is open and puts it back afterwards.
    bool hidesCursor = false;
};

// Draws what does not change from page to page, once, after the title.
using PopupDrawer = std::function<void(PopupWindow& window)>;
// Draws one page, 0 to pageCount - 1.
using PageDrawer = std::function<void(PopupWindow& window, int page)>;

// Opens the popup and shows page 0, then until Esc: PgUp and Up blank the
// page area and turn back a page (staying on the first), PgDn and Down blank
// it and turn forward a page (staying on the last); every key but Esc draws
// the page and its footer again. Closes the popup. Nothing happens when the
// popup cannot be opened.
void runPagedPopup(Ui& ui, const PagedPopup& popup, const PopupDrawer& drawFixed, const PageDrawer& drawPage);

// Scrolls the screen rectangle by lines: up for lines > 0, down for
// lines < 0, blanking it for 0 or for a count of its height or more; new
// lines are blanks in attribute. Cannot fail.
void scrollRect(Screen& screen, Rect rect, int lines, std::uint8_t attribute);
