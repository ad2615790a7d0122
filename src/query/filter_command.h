// The filter commands: "filter file" (Alt-T) asks for a field, a comparison
// and a value and finds the first record after the current one whose field
// stands in that relation to the value; "filter next" (F9) finds the next
// one; "show expression" (Alt-Y) shows the window's filter as a sentence.
#pragma once

#include <cstdint>

#include "query/filter.h"
#include "table/record_walk.h"

struct Session;

// Filters the current window's table from its filterPosition: -1 asks for a
// new filter (the field through the " Filter " field selection, the
// " Comparison " list, the value) and starts after the current record; any
// other position is the record number after which the filter starts. Returns
// 0 with the found record's index in filterPosition; 1 when no record matched
// (ErrorCode 22), the field is not of type C, N or D (21), the user left a
// prompt or stopped the walk, a record could not be read (7), or no record lies
// after the position (nothing shown). The keyboard is looked at every
// `checkInterval` between cache blocks; a waiting key asks whether to stop.
int filterRecords(Session& session, Interrupt::Duration checkInterval = Interrupt::defaultInterval);

// "filter next": from the record after the current one (a window without a
// filter asks for one), the found record made current near the middle of the
// window, scrolled sideways to the filter's field, whose value is shown in
// the block colour until the next key (showFoundBytes). "filter file" runs it
// with filterPosition set to -1.
void filterNextCommand(Session& session);

// "show expression": the window's filter as a sentence in the " Filter
// Expression " box until a key is pressed; ErrorCode 20 without a filter.
void showFilterExpression(Session& session);
