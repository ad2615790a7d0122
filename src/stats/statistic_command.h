// The Math menu's statistics over one field of the current window's marked
// block: maximum and minimum, sum and mean, standard deviation and variance,
// and mode, each shown in a result window until a key is pressed.
#pragma once

#include "stats/statistics.h"
#include "table/record_walk.h"

struct Session;

// Runs a statistic: ErrorCode 15 without a shown block; the field asked for
// with the " Statistics " field selection (Esc ends silently); 16 for the sum
// and the standard deviation of a field that is not numeric; the walk over
// the block with "Calculating . . .   Press any key to stop" on the hint row,
// looking at the keyboard every `checkInterval` between cache blocks (a
// waiting key asks whether to stop; Yes ends after one more key); 7 when a
// record of the block cannot be read, 14 when every record of the block is
// marked deleted, 5 when memory runs out; then the result window.
void runStatistic(Session& session, StatisticKind kind,
                  Interrupt::Duration checkInterval = Interrupt::defaultInterval);

// The Math menu rows' handlers.
void maximumMinimumCommand(Session& session);
void sumMeanCommand(Session& session);
void standardDeviationCommand(Session& session);
void modeCommand(Session& session);
