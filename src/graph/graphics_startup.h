// Entering and leaving graphics for a graph: the first start-up (font
// registration, detection or TABULON_GRAPHICS, the mode, geometry and colour
// set), re-entry with every default restored, the way back to the text
// screen, closing at the end of the run; and the waits for a key during which
// the presenter keeps the terminal showing the graphics screen.
#pragma once

#include "browse/graph_state.h"
#include "screen/graphics_device.h"
#include "screen/key_codes.h"

struct Session;
struct Ui;

// How entering graphics went.
enum class GraphStartup {
    ready = 0,
    refused = 1,      // the font was refused at registration
    notDetected = 2,  // no graphics adapter
    unsupported = 3,  // an adapter the graphs cannot use
    failed = 4,       // the graphics device would not start: GraphicsEntry::error says why
};

// What enterGraphics returns: the start-up result, and for `failed` the
// graphics device's error code.
struct GraphicsEntry {
    GraphStartup startup = GraphStartup::ready;
    GraphError error = GraphError::ok;

    bool ready() const { return startup == GraphStartup::ready; }
};

// The session's graph state, made on first use for the adapter of
// session.graphs.adapterVariable. Throws std::bad_alloc when there is no
// memory for it.
GraphState& graphState(Session& session);

// Graphics on for a graph. The first time, and again after every graph that
// was not shown to its end, the full start-up; after that, the saved mode
// entered again, cleared, with every default setting. Returns the start-up
// result; a graphics device that would not start (or enter the saved mode
// again) is `failed` with its error code.
[[nodiscard]] GraphicsEntry enterGraphics(Session& session, GraphState& state);

// Shows what a failed enterGraphics result means, in the text screen: refused
// as ErrorCode 34, notDetected as 35, unsupported as 36, a failed start in a
// message box with the graphics error's text.
void reportGraphicsStartup(Ui& ui, GraphicsEntry entry);

// Back to the text screen after a graph shown to its end; the next graph
// enters the same mode again.
void leaveGraphics(Session& session, GraphState& state);

// Back to the text screen at once (the graph is given up): the presenter
// gives the terminal back to the text screen.
void restoreTextMode(Session& session, GraphState& state);

// At the end of the run: graphics closed if they were ever started.
void closeGraphics(Session& session);

// Sets the drawing colour to c when c < maxColor, else to (c mod maxColor) + 1.
void wrapColor(GraphState& state, int c);

// Brings the terminal up to date with the graphics screen when it changed
// since it was last shown.
void presentGraphics(Session& session, GraphState& state);
// The keyboard while the graph is shown: the screen is presented first.
KeyCode readGraphKey(Session& session, GraphState& state);
KeyCode peekGraphKey(Session& session, GraphState& state);
