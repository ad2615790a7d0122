// The memo window: the text of one memo field of a record, read from the
// table's memo file and shown over the browse window, read only. Alt-M in
// browse (choosing among several memo fields) and in the record form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/rect.h"
#include "table/code_page.h"
#include "table/table_file.h"

struct Session;

// Tab stops of a memo's text.
inline constexpr int memoTabWidth = 8;

// The lines a memo's bytes show as: decoded in the code page, broken at CR
// LF, LF, CR and the soft return 0x8D 0x0A, tabs expanded to every
// memoTabWidth columns, other control characters shown as blanks, and each
// line wrapped at `width` columns (after its last blank that fits, else
// where the width ends). An empty text gives no line.
std::vector<std::u32string> memoLines(const CodePage& page, std::string_view bytes, int width);

// Shows the memo of field k (from 0) of the record in the table's record
// buffer (record n, from 1; 0 while appending) in a window over `area` until
// Esc; Up, Down, PgUp, PgDn, Home and
// End scroll it. A binary memo shows "<binary>" and its size. When the memo
// file is missing or damaged a message naming it is shown instead.
// `keyHelp` is put back on the key-help row afterwards.
void showMemoField(Session& session, const TableFile& table, std::uint32_t n, int k, const Rect& area,
                   std::string_view keyHelp);

// Alt-M in browse: the current record's memo field in a window over the
// browse window. With more than one memo field a " Fields " list of them (in
// the window's field order) chooses one; a table without memo fields says so.
void viewMemoCommand(Session& session);
