// Whether the program has a terminal to draw on.
#pragma once

// True when standard input and output are terminals and TERM names one that
// can address the screen (set, and not "dumb").
bool haveTextTerminal();
