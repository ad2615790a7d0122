// The graph command and what its five kinds share: the field dialog, the
// pass over the block that fixes the vertical scale, the mapping from plot
// coordinates to pixels, the frame with its axes, labels, titles and legend,
// the marker symbols, the finished graph with its cycling title, and the
// dialog that changes the three graph titles.
//
// Plot coordinates (a, b) run from 0 to 1 across the plotting rectangle, a
// from left to right and b from bottom to top; the margins say how much of
// the screen lies outside it on each side.
#pragma once

#include <functional>
#include <string_view>

#include "browse/graph_state.h"

struct Session;
struct GraphTitles;

// A pixel coordinate: the value truncated toward zero, kept far inside the
// int range (a value that is no number gives 0).
int pixelOf(double value);

// The pixel column and row of plot point (a, b) under the current margins,
// truncated toward zero (and kept far inside the int range).
int plotColumn(const GraphState& state, double a);
int plotRow(const GraphState& state, double b);

// The vertical plot position of a value on the plot's scale. When the scale
// has no span (every value the same) every value sits on the middle line.
double plotHeight(const PlotData& plot, double value);

void moveToPlot(GraphState& state, double a, double b);
void lineToPlot(GraphState& state, double a, double b);
// Text in the 8x8 font with its top left corner at (a, b), in `color`; the
// drawing colour is left as it was.
void textAtPlot(GraphState& state, std::string_view text, double a, double b, int color);
// Marker `shape` (0 none, 1-8) centred on (a, b) in `color`; the drawing
// colour is left as it was.
void drawMarker(GraphState& state, int shape, double a, double b, int color);
// Clears the screen and draws the background, the plotting rectangle, the
// tick marks, the axis titles, the labels of the scale and the legend.
void drawPlotFrame(GraphState& state, const GraphTitles& titles, GraphKind kind);

// The field dialog: marks up to `maximum` numeric fields of the current
// table. Returns 0 with plot.fields and plot.legendNames filled, 1 when
// nothing is to be plotted (the reason has been shown, if any).
int selectPlotFields(Session& session, PlotData& plot, int maximum);

// Reads the block of the current window in record order, skipping deleted
// records, and hands the values of the plot's fields of each counted record
// to `visit`. Returns 0, or ErrorCode 7 when a record cannot be read.
int walkPlotRecords(Session& session, const PlotData& plot, const std::function<void(const double* values)>& visit);

// The graph command: block, fields, the scale, graphics, the drawing of the
// kind, the finished graph (F2 saves it), then back to text.
void runGraph(Session& session, GraphKind kind);

// runGraph between saving and restoring the text screen, as the command
// table runs it; the cursor is hidden afterwards.
void graphCommand(Session& session, GraphKind kind);

// The "change graph title" dialog.
void changeGraphTitles(Session& session);
