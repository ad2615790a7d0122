// Saving the finished graph as a GIF87a file, from the graphics screen
// itself: the name asked for on its bottom line, the question before a file
// is replaced, a message and a progress line while the picture is written.
// The bottom rows where the dialog draws are left out of the picture.
#pragma once

#include <string>

#include "browse/graph_state.h"

struct Session;

// The save dialog, run by F2 on a finished graph. Returns when the picture has
// been written or the user gave up. The name is a file in the current folder:
// one holding "/" or naming a folder shows "Not an appropriate file name"
// (ErrorCode 28), a table open in a window or a FIFO, device or socket "Error
// openning the file" (29), each until a key is pressed, and nothing is
// written. Any other name that exists (a link included, which is replaced
// itself) is replaced only after Y. The picture is built under no name and
// takes the name once complete and flushed to disk. A write that fails is
// shown as "Error writing the file" until a key is pressed, and leaves
// nothing behind.
void saveGraphDialog(Session& session, GraphState& state);

// Where the line editor of the graphics screen draws, in what colours, and
// how much of its buffer may be edited.
struct GraphLineField {
    int x = 0;  // pixel of the text, as the current justification places it
    int y = 0;
    int eraseColor = 0;  // wipes what was drawn
    int textColor = 0;
    int length = 0;  // the characters that may be edited
};

// The line editor of the graphics screen: edits the first field.length
// characters of `buffer` (the whole buffer is drawn), in the 8x8 font with the
// current justification at the field's pixel, in its text colour; what it
// draws is wiped in its erase colour. Insert mode is
// session.graphs.saveInsertMode, which Ins toggles. Returns 0 for Enter, -1
// for Escape.
int editGraphLine(Session& session, GraphState& state, std::string& buffer, const GraphLineField& field);

// Draws the progress line on to where row `row` of the picture takes it: from
// a quarter of the screen's width at row 0 to three quarters at maxY.
void advanceProgress(GraphState& state, int row);
