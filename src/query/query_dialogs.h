// The dialogs the search and the filter share: the one-line prompt for the
// text or value, a list to pick from, the progress text on the hint row and
// the question that lets the user stop a walk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/rect.h"
#include "table/code_page.h"
#include "table/record_walk.h"

struct Session;
struct Ui;

// The progress text of the search and the filter.
inline constexpr std::string_view searchingText = "Searching . . .   Press any key to stop";


// The question a long walk asks when a key is waiting: takes the key and asks
// "Any key is pressed" / "Do you want to abort the operation?"; true for Yes.
// No key waiting: false at once.
Interrupt::Question abortQuestion(Ui& ui);

// The prompt box over rows 8-12, columns 4-75, with the title and the label on
// its second interior line, and the 41-character line editor at row 10,
// column 33 in "Entry Line" (exits other than Enter and Esc are ignored).
// The editor takes the characters the table's code page holds and beeps at
// the others. Returns true with the typed text in the code page's bytes,
// trailing blanks removed; false on Esc or on Enter with nothing typed. The
// cursor is hidden afterwards.
bool askQueryText(Ui& ui, std::string_view title, std::string_view label, const CodePage& codePage,
                  std::string& typed);

// A list of items (UTF-8 text) in a popup (Prompt Line text, Prompt Frame
// frame, Menu Select bar) with the bar on the first item. Returns the chosen
// item's position, or -1 when the user leaves with Esc or the popup cannot be
// opened.
int pickFromList(Ui& ui, const Rect& rect, std::string_view title, const std::vector<std::string>& items);
