// The search commands: "search file" (Ctrl-Q F) asks for a text and the field
// to look in and finds the first record after the current one that holds it;
// "search next" (F6, Ctrl-L) finds the next one.
#pragma once

#include "table/record_walk.h"
#include "table/table_file.h"

struct Session;

// Searches the current window's table from its searchPosition: -1 asks for a
// new text (" Find ") and field (" Fields ", "=ALL=" for the whole record)
// and starts after the current record; any other position is the record
// number after which the search starts. Returns 0 with the found record's
// index in searchPosition; 1 when nothing was found (ErrorCode 13), the user
// left a prompt or stopped the search, an error was shown (7, 12), or no
// record lies after the position (then nothing is shown). The keyboard is
// looked at every `checkInterval` between cache blocks; a waiting key asks
// whether to stop.
int searchRecords(Session& session, Interrupt::Duration checkInterval = Interrupt::defaultInterval);

// "search next": from the record after the current one (a window without a
// search yet asks for one), the found record made current near the middle of
// the window, scrolled sideways to the field holding the text, and the
// text's characters shown in the block colour until the next key
// (showFoundBytes). "search file" runs it with searchPosition set to -1.
void searchNextCommand(Session& session);
