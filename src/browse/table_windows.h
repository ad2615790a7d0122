// The list of table windows: opening a table into a new window, closing the
// current one, making another one current, resizing and moving it; the
// "Get File" prompt through which every table name is asked for; and the
// set-up that lays a table's fields out in columns and fills the window's
// record cache.
#pragma once

#include <string>

#include "browse/table_window.h"
#include "table/field_value.h"
#include "table/table_file.h"

struct StackedWindow;
struct Session;
enum class ExitStatus;

// Rows 5-22 hold the table windows.
inline constexpr int windowAreaTop = 5;
inline constexpr int windowAreaBottom = 22;
// Every set-up after the first places the next window over rows 14-22.
inline constexpr int laterWindowTop = 14;

// Where the next window is created (session.newWindowRect): rows 5-22,
// columns 0-79 at first; every window set-up moves its top to row 14, closing
// the last window back to 5.

// A field's name as shown (shownFieldName, field_text.h), cut to `most`
// characters, as bytes of the screen's code page (437) for what only takes
// those: the graphs' 8x8 font. A character that code page lacks is '?'.
std::string screenFieldName(const TableFile& table, const FieldDescriptor& field, std::size_t most = 32);

// The sum of all column widths.
int lineWidthOf(const TableFile& table);
// Every field's name at the start of its column, every other position (blanks
// inside names too) the double line: lineWidth - 1 characters, each name
// decoded in the table's code page.
std::u32string buildColumnTitles(const TableFile& table);

// The fields that fit in textWidth from firstField on: lastField and the
// number of characters shown. A first field wider than the window is still
// shown, cut to textWidth.
struct FieldFit {
    int lastField = 0;
    int shownWidth = 0;
};
FieldFit fitVisibleFields(const TableFile& table, int firstField, int textWidth);

// A hidden stacked window over newWindowRect in the table windows' colours
// (double frame, scroll bar). Null when it cannot be created.
StackedWindow* createTableWindowFrame(Session& session);

// Prepares the slot whose table has just been opened and whose window has just
// been created over newWindowRect: view values, visible fields, record cache,
// field order and column titles, shown in the frame. A table without records
// that may be written asks "The file has no records" / "Do you want to append
// a record?" first: Yes shows the window as the current one and runs the
// append loop (appendRecords) on it. Returns 0, or 1 when the table has no
// records (ErrorCode 8: the answer was No or Cancel, the table is read only,
// or the append loop ended with nothing appended, the window hidden again and
// the window current before current again) or memory runs out (ErrorCode 5);
// the error has been shown.
int setUpWindow(Session& session, int slot);

// The "Get File" prompt; Up or Down opens the file picker on "*.dbf" in the
// session's start drive and directory. Returns 0 with the file to open in
// destination, or 1 when the user left with Esc. A file chosen in the picker
// is its real path, taken as it is; a typed name is the file findTableFile
// finds for it with formTableName, or the formed name (upper case, ".DBF"
// added) when there is none.
int getFileName(Session& session, std::string& destination);

// F3, Alt-R: asks for a table and opens it in a new window, which becomes
// current. Returns 0 when a new window became current, 1 otherwise (20
// windows open: ErrorCode 10; Esc at the prompt; a table without records or a
// lack of memory, which leave the previous window exactly as it was).
int openTableWindow(Session& session);

// F2: closes the current window and its table (a changed table's header is
// rewritten). Closing the only window asks for the next table (through
// session.askTableName when set, else getFileName). Esc there and Yes to
// quitting asks the program to end with ExitStatus::quitAtPrompt, a lack of
// memory with ExitStatus::noMemory (session.requestEnd); no window is then
// open and nothing more may be drawn. Returns ExitStatus::normal when a
// window is current afterwards, else the status the end was asked with.
ExitStatus closeTableWindow(Session& session);

// Closes every window and its table, the headers of changed tables rewritten;
// the list is left empty. A header that cannot be rewritten shows ErrorCode 6
// and sets session.closeFailed, as closing any one window does.
void closeAllWindows(Session& session);

// Makes the slot current: raises its window and recolours its rows. Reads no records
// other than those of the rows on the screen (through the cache).
void switchWindow(Session& session, int slot);
// Takes the current table's record count from the file (refreshTable), which
// another program, or another window on the table, may have changed by
// appending: when it differs from the count shown, the window's rows are drawn
// again (the new records in the rows below the old last one) and the status
// row shows the new Total. A count that went down (another program cut the
// table short) blanks the rows past the new end and moves a cursor past it to
// the last record. Returns whether the count changed.
bool followRecordCount(Session& session);
// F7 and F8: the previous and the next window; nothing at either end.
void previousWindow(Session& session);
void nextWindow(Session& session);
// Ctrl-G: the " Goto Window " list of the open tables; Esc changes nothing.
void gotoWindow(Session& session);

// Ctrl-S: the interactive resize within rows 5-22; afterwards (applied or
// cancelled) the view is fitted to the window and every row drawn again.
void resizeTableWindow(Session& session);
// Ctrl-M: the interactive move within rows 5-22.
void moveTableWindow(Session& session);

// Whether a new file named `name` (its folders found as pathForNewFile finds
// them) would take the place of a table open in one of the session's windows:
// the same file through any name or link. The commands that write new files
// refuse such a name (ErrorCode 29): the window would go on with a file that
// has lost its name.
bool isOpenInAWindow(Session& session, const std::string& name);
