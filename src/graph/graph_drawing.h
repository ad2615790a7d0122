// The five kinds of graph, each drawn into the frame from the plot data of
// the scale pass: lines with markers, bars side by side, stacked columns,
// high-low lines, and a natural cubic spline through one field.
//
// Each first checks that the records fit the screen, then draws the frame and
// reads the block again (the spline uses the values kept by the scale pass).
// Each returns 0, or 1 after it has gone back to the text screen and shown the
// error: "Too many record to plot" when the records do not fit, "Error
// reading the database file" when a record cannot be read again.
#pragma once

#include "browse/graph_state.h"

struct Session;

int drawLineGraph(Session& session, GraphState& state);
int drawBarGraph(Session& session, GraphState& state);
int drawStackGraph(Session& session, GraphState& state);
int drawHiloGraph(Session& session, GraphState& state);
int drawSplineGraph(Session& session, GraphState& state);

// The kind's drawing.
int drawGraphOfKind(Session& session, GraphState& state, GraphKind kind);
