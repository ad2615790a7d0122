/*
 * Draws each kind of graph into the frame that drawPlotFrame lays out, from the record count and
 * scale ends that the scale pass left in state.plot. Every drawer first checks that the records
 * fit the screen's width, then draws the frame and sets both margins to 0.1875. Four of them then
 * read the block again through walkPlotRecords, placing each record with pointAcross or
 * groupAcross and each value with plotHeight; the spline uses the values kept in plot.values
 * instead. Any failure goes through giveUp, which leaves graphics before it shows the error, so a
 * caller gets only 0 or 1. The bar and stacked drawers raise plot.pointCount by one so the frame's
 * ticks fall on group boundaries.
 */
#include "graph/graph_drawing.h"

#include <cstddef>
#include <new>
#include <vector>

#include "browse/session.h"
#include "graph/graphics_startup.h"
#include "graph/plot_setup.h"
#include "graph/spline.h"
#include "ui/messages.h"

namespace {

// Back to the text screen, then the error.
int giveUp(Session& session, GraphState& state, ErrorCode error) {
    // Text mode comes back first, so the error is shown on the text screen and not over the
    // graphics picture.
    restoreTextMode(session, state);
    showError(session, error, session.colors.errorMessage);
    return 1;
}

// Lines, high-low lines and the spline put a record on every
// maxX * 8 / 5-th pixel at the most (399 records with maxX 639).
bool tooManyPoints(const GraphState& state) {
    // The limit is compared as a double: with maxX 639 it is 399.375, so 399 records pass and 400
    // fail.
    return state.plot.pointCount > state.device.maxX * 5.0 / 8.0;
}

void dataMargins(GraphState& state) {
    // drawPlotFrame leaves marginX at 0.125 and marginY at 0.1875. Setting both to 0.1875 puts the
    // data on the same middle 5/8 of the width where the frame's ticks were drawn, for example
    // from pixel 119 to 519 when maxX is 639.
    state.marginX = 0.1875;
    state.marginY = 0.1875;
}

// Where record k (from 1) of n stands across the plot.
double pointAcross(int k, int n) { return n > 1 ? static_cast<double>(k - 1) / (n - 1) : 0; }
// pointAcross spreads the records evenly from 0 to 1, and a single record sits at 0. groupAcross
// gives each record a slot 1/n wide and returns the slot's left edge; with n 4 the edges are 0,
// 0.25, 0.5 and 0.75.
double groupAcross(int k, int n) { return n > 0 ? static_cast<double>(k - 1) / n : 0; }

// The fill of field j's bars: its colour, or in the monochrome set its pattern.
void fieldFill(GraphState& state, int j) {
    const GraphColors& colors = state.colors;
    // Bars count fields from 1, so series[1] is the first field. That matches series[j + 1] for
    // field j in the line graph and the legend. In the monochrome set, pattern j + 2 gives each
    // field its own pattern. Only the fill changes; the line colour is left as it was.
    const int color = colors.series[static_cast<std::size_t>(j)];
    state.screen.setFillStyle(colors.monochrome ? j + 2 : FillStyle::solid, color);
}

// A line in the frame colour across the plotting rectangle at row y.
void zeroLine(GraphState& state, int y) {
    GraphicsDevice& screen = state.screen;
    const int maxX = state.device.maxX;
    screen.setColor(state.colors.frame);
    // The zero line spans the frame's whole width, from 1/8 to 7/8, and not only the data margins.
    screen.moveTo(maxX / 8, y);
    screen.lineTo(static_cast<int>(maxX * 7.0 / 8.0), y);
}

}  // namespace

// A point's marker is drawn only after both segments that touch it are drawn, so neither line
// covers the marker.
int drawLineGraph(Session& session, GraphState& state) {
    PlotData& plot = state.plot;
    if (tooManyPoints(state)) return giveUp(session, state, Error::tooManyPlotRecords);
    drawPlotFrame(state, session.graphs.titles, GraphKind::line);
    dataMargins(state);

    const std::size_t fields = plot.fields.size();
    // These hold each field's previous point. The first record (k == 1) only fills them in.
    std::vector<double> lastA(fields, 0);
    std::vector<double> lastB(fields, 0);
    const int n = plot.pointCount;
    int k = 0;
    const int read = walkPlotRecords(session, plot, [&](const double* values) {
        ++k;
        const double a = pointAcross(k, n);
        for (std::size_t j = 0; j < fields; ++j) {
            // This is the colour the legend gives field j in drawPlotFrame.
            const int color = state.colors.series[j + 1];
            state.screen.setColor(color);
            const double b = plotHeight(plot, values[j]);
            if (k >= 2) {
                moveToPlot(state, lastA[j], lastB[j]);
                lineToPlot(state, a, b);
                // Marker shape j + 1 matches the legend. Since selectPlotFields allows at most
                // seven fields, the shapes run from 1 to 7.
                drawMarker(state, static_cast<int>(j) + 1, lastA[j], lastB[j], color);
            }
            lastA[j] = a;
            lastB[j] = b;
        }
    });
    // If a record cannot be read, the graph is given up part drawn, and the final markers are
    // never drawn.
    if (read != 0) return giveUp(session, state, Error::tableRead);
    // The last record's points have no later segment, so their markers are drawn here.
    for (std::size_t j = 0; j < fields; ++j) {
        drawMarker(state, static_cast<int>(j) + 1, lastA[j], lastB[j], state.colors.series[j + 1]);
    }
    return 0;
}

int drawBarGraph(Session& session, GraphState& state) {
    PlotData& plot = state.plot;
    GraphicsDevice& screen = state.screen;
    const int maxX = state.device.maxX;
    const int n = plot.pointCount;
    const int fields = static_cast<int>(plot.fields.size());
    // A group of f bars fills 3f / (3f + 1) of its record's slot.
    const int w = static_cast<int>(15.0 * maxX / (8.0 * n * (3.0 * fields + 1)));
    // Bars narrower than 2 pixels are reported the same way as too many records.
    if (w < 2) return giveUp(session, state, Error::tooManyPlotRecords);

    // scanPlotData resets this count for the next graph. groupAcross puts record k at (k-1)/n, so
    // the frame's n + 1 ticks at i/n fall on each group's left edge and on the last group's right
    // edge.
    ++plot.pointCount;  // ticks on the n + 1 group boundaries
    drawPlotFrame(state, session.graphs.titles, GraphKind::bar);
    dataMargins(state);
    int base = 0;
    // When the scale goes below zero, bars hang from the zero row and a zero line is drawn.
    // Otherwise they stand on the frame's bottom side at 7/8 of maxY, which lies below the data
    // area's bottom row at 13/16.
    if (plot.scaleMinimum < 0) {
        base = plotRow(state, plotHeight(plot, 0));
        zeroLine(state, base);
    } else {
        base = static_cast<int>(state.device.maxY * 0.875);
    }

    // fieldFill changes only the fill, so this frame colour is used for every bar's outline.
    screen.setColor(state.colors.frame);
    int k = 0;
    const int read = walkPlotRecords(session, plot, [&](const double* values) {
        ++k;
        // x starts at the group's left edge. Each bar moves it on by w, so the bars touch, and the
        // rest of the slot is left as the gap between groups.
        int x = plotColumn(state, groupAcross(k, n));
        for (int j = 1; j <= fields; ++j) {
            fieldFill(state, j);
            const int top = plotRow(state, plotHeight(plot, values[j - 1]));
            x += w;
            // bar is given top and base in either order, so a negative value's bar, whose top row
            // lies below base, hangs down from the zero row.
            screen.bar(x - w, top, x, base);
            // Bars only 2 or 3 pixels wide get no outline.
            if (w > 3) {
                screen.moveTo(x - w, base);
                screen.lineTo(x - w, top);
                screen.lineTo(x, top);
                screen.lineTo(x, base);
                screen.lineTo(x - w, base);
            }
        }
    });
    if (read != 0) return giveUp(session, state, Error::tableRead);
    return 0;
}

// Stacks each record's fields into one column: positive values pile upward from the zero row, and
// negative values hang below it.
int drawStackGraph(Session& session, GraphState& state) {
    PlotData& plot = state.plot;
    GraphicsDevice& screen = state.screen;
    const int maxX = state.device.maxX;
    const int maxY = state.device.maxY;
    const int n = plot.pointCount;
    const int fields = static_cast<int>(plot.fields.size());
    // The column takes three quarters of its slot: 15 maxX / (32 n) is (5 maxX / (8 n)) × 3/4.
    // With maxX 639 and n 20 it is 14 pixels.
    const int w = static_cast<int>(15.0 * maxX / (32.0 * n));
    if (w < 2) return giveUp(session, state, Error::tooManyPlotRecords);

    ++plot.pointCount;
    // This call is needed before the frame because plotRow at the zero row below uses the margins
    // first. The second call after the frame puts marginX back to 0.1875.
    dataMargins(state);
    double span = 0;
    int height = 0;
    int base = 0;
    // The scan's low for a stack is the sum of the negative values, starting at 0, so scaleMinimum
    // is exactly 0 only when no record had a negative value.
    if (plot.scaleMinimum == 0) {
        // Nothing below zero: zero on the rectangle's bottom side, the labels
        // from a twelfth of the way up.
        span = plot.scaleMaximum;
        // Worked check: zero sits at 14/16 of maxY, and scaleMaximum rises 11/16 of maxY. That
        // puts the value max/11 at row 13/16, where drawPlotFrame writes the lowest label, and
        // scaleMaximum at row 3/16, where it writes the top label, so the labels line up with the
        // columns.
        plot.scaleMinimum = plot.scaleMaximum / 11;
        height = static_cast<int>(maxY * 11.0 / 16.0);
        base = static_cast<int>(maxY * 0.875);
        drawPlotFrame(state, session.graphs.titles, GraphKind::stack);
    } else {
        span = plot.scaleMaximum - plot.scaleMinimum;
        // 5/8 is the 1 - 2 × 0.1875 span that plotRow uses, so the column pieces agree with the
        // axis labels.
        height = static_cast<int>(maxY * 5.0 / 8.0);
        base = plotRow(state, plotHeight(plot, 0));
        drawPlotFrame(state, session.graphs.titles, GraphKind::stack);
        zeroLine(state, base);
    }
    dataMargins(state);
    screen.setColor(state.colors.frame);

    // A value's share of the column's height; nothing when the scale has no span.
    auto rise = [&](double v) { return span == 0 ? 0.0 : v * height / span; };
    int k = 0;
    const int read = walkPlotRecords(session, plot, [&](const double* values) {
        ++k;
        const int x = plotColumn(state, groupAcross(k, n));
        // up and down move away from the base separately, in field order: positive pieces go above
        // it, negative pieces below it.
        int up = base;
        int down = base;
        for (int j = 1; j <= fields; ++j) {
            fieldFill(state, j);
            const double v = values[j - 1];
            if (v >= 0) {
                const int top = pixelOf(up - rise(v));
                screen.bar(x, top, x + w, up);
                // The next positive piece starts one pixel higher, so it does not draw over this
                // piece's top row.
                up = top - 1;
            } else {
                // rise is negative here, so bottom is a row below down.
                const int bottom = pixelOf(down - rise(v));
                screen.bar(x, down, x + w, bottom);
                down = bottom + 1;
            }
        }
        // The outline goes around the whole column, from the lowest negative piece to the highest
        // positive one.
        if (w > 3) {
            screen.moveTo(x, down);
            screen.lineTo(x + w, down);
            screen.lineTo(x + w, up);
            screen.lineTo(x, up);
            screen.lineTo(x, down);
        }
    });
    if (read != 0) return giveUp(session, state, Error::tableRead);
    return 0;
}

// Draws one vertical line per record, from the lowest to the highest of its fields, all in
// series[1] and with no markers.
int drawHiloGraph(Session& session, GraphState& state) {
    PlotData& plot = state.plot;
    if (tooManyPoints(state)) return giveUp(session, state, Error::tooManyPlotRecords);
    drawPlotFrame(state, session.graphs.titles, GraphKind::hilo);
    dataMargins(state);
    state.screen.setColor(state.colors.series[1]);

    const std::size_t fields = plot.fields.size();
    const int n = plot.pointCount;
    int k = 0;
    const int read = walkPlotRecords(session, plot, [&](const double* values) {
        ++k;
        double low = values[0];
        double high = values[0];
        // else if is enough here: a value above high cannot also be below low.
        for (std::size_t j = 1; j < fields; ++j) {
            if (values[j] > high) {
                high = values[j];
            } else if (values[j] < low) {
                low = values[j];
            }
        }
        // With one field, low equals high and the line has no length.
        const double a = pointAcross(k, n);
        moveToPlot(state, a, plotHeight(plot, low));
        lineToPlot(state, a, plotHeight(plot, high));
    });
    if (read != 0) return giveUp(session, state, Error::tableRead);
    return 0;
}

// Draws the kept values as half-size square markers, then joins the spline's points with lines.
int drawSplineGraph(Session& session, GraphState& state) {
    PlotData& plot = state.plot;
    if (tooManyPoints(state)) return giveUp(session, state, Error::tooManyPlotRecords);
    std::vector<SplinePoint> curve;
    try {
        // splineCurve works from the values that scanPlotData kept. If it runs out of memory, the
        // graph goes back to text and shows noMemory.
        curve = splineCurve(plot.values);
    } catch (const std::bad_alloc&) {
        return giveUp(session, state, Error::noMemory);
    }

    // Each end moves out by a tenth of the span. For example, values from 0 to 100 give a scale of
    // -10 to 110, which leaves room above and below the records in the frame. The frame's labels
    // show the widened ends.
    const double widen = (plot.scaleMaximum - plot.scaleMinimum) / 10;
    plot.scaleMaximum += widen;
    plot.scaleMinimum -= widen;
    drawPlotFrame(state, session.graphs.titles, GraphKind::spline);
    dataMargins(state);

    const int n = static_cast<int>(plot.values.size());
    for (int i = 0; i < n; ++i) {
        // Shape 8 is the half-size square that the spline's legend also uses. The markers go at
        // the same across positions as a line graph's points.
        drawMarker(state, 8, pointAcross(i + 1, n), plotHeight(plot, plot.values[static_cast<std::size_t>(i)]),
                   state.colors.series[1]);
    }
    state.screen.setColor(state.colors.series[2]);
    // Each curve point carries its own across position a. The first point moves to its place and
    // the rest draw lines from there.
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const double b = plotHeight(plot, curve[i].value);
        if (i == 0) {
            moveToPlot(state, curve[i].a, b);
        } else {
            lineToPlot(state, curve[i].a, b);
        }
    }
    return 0;
}

int drawGraphOfKind(Session& session, GraphState& state, GraphKind kind) {
    switch (kind) {
        case GraphKind::line: return drawLineGraph(session, state);
        case GraphKind::bar: return drawBarGraph(session, state);
        case GraphKind::stack: return drawStackGraph(session, state);
        case GraphKind::hilo: return drawHiloGraph(session, state);
        case GraphKind::spline: return drawSplineGraph(session, state);
    }
    // An unknown kind returns 1 without leaving graphics or showing any error.
    return 1;
}
