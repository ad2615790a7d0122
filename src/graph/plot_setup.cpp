/*
 * Runs a graph command from start to end and supplies the plotting helpers the drawers share.
 * graphCommand saves the screen and calls runGraph, then restores the screen whatever happened.
 * runGraph asks for the fields, makes the scale pass with scanPlotData, enters graphics, lets
 * drawGraphOfKind draw, waits in showFinishedGraph and leaves graphics. Both passes read the
 * current window's marked block through walkPlotRecords, which hands each live record's chosen
 * fields to a visitor as numbers. Positions are fractions a across and b up, which plotColumn and
 * plotRow turn into pixels using state.marginX and state.marginY. drawPlotFrame changes those
 * margins while it draws.
 */
#include "graph/plot_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "browse/graph_settings.h"
#include "browse/session.h"
#include "browse/table_windows.h"
#include "graph/graph_drawing.h"
#include "graph/graphics_startup.h"
#include "graph/save_graph.h"
#include "screen/color_scheme.h"
#include "screen/cp437.h"
#include "screen/screen.h"
#include "screen/text_util.h"
#include "screen/unicode.h"
#include "table/field_text.h"
#include "table/field_value.h"
#include "table/record_walk.h"
#include "ui/dialogs.h"
#include "ui/messages.h"
#include "ui/popup_window.h"

namespace {

constexpr const char* kContinuePrompt = "Press any key to continue or press <F2> to save the current graph";
constexpr std::uint8_t kCheckMark = 251;
constexpr int kTitleLength = 30;

// The title's colour for pass `pass` of the cycle, passing over colours that
// show as the background; the text colour when every colour does.
int titleColor(GraphState& state, int& pass) {
    // Raising maxColor to at least 1 means a device reporting 0 colours still gets at least three
    // tries.
    const int maxColor = std::max(state.device.maxColor, 1);
    // Both sides are masked the same way, so the colours are compared as the device shows them.
    const int background = state.colors.background & state.screen.getMaxColor();
    // maxColor + 2 tries go once through the whole cycle that wrapColor produces, so a colour that
    // differs from the background is found if there is one.
    for (int tries = 0; tries <= maxColor + 1; ++tries) {
        // pass is kept by the caller between calls, so each call moves on to the next colour.
        wrapColor(state, ++pass);
        if ((state.screen.getColor() & state.screen.getMaxColor()) != background) return state.screen.getColor();
    }
    return state.colors.text;
}

// The finished graph: the prompt at the bottom, the title cycling through the
// colours until a key is waiting. F2 removes the prompt and saves the picture.
void showFinishedGraph(Session& session, GraphState& state) {
    GraphicsDevice& screen = state.screen;
    const GraphDevice& device = state.device;
    screen.setColor(state.colors.text);
    screen.setTextJustify(TextJustify::center, TextJustify::center);
    screen.setTextStyle(TextFont::defaultFont, 1);
    // The prompt goes one text height above the bottom row. The same row is used later to erase
    // it.
    const int promptRow = device.maxY - screen.textHeight("P");
    screen.outTextXY(device.maxX / 2, promptRow, kContinuePrompt);

    screen.setTextStyle(TextFont::sansSerif, 4);
    screen.moveTo(device.maxX / 2, 10);
    int pass = 0;
    for (bool waiting = false; !waiting;) {
        screen.setColor(titleColor(state, pass));
        screen.outText(session.graphs.titles.graph);
        // Each colour is kept for up to 100 polls with delay(session, 50) between them. A key ends
        // the wait at the next poll and stays waiting for readGraphKey.
        for (int poll = 0; poll < 100; ++poll) {
            if (peekGraphKey(session, state) != 0) {
                waiting = true;
                break;
            }
            delay(session, 50);
        }
    }

    const KeyCode key = readGraphKey(session, state);
    // Any other key just returns, and runGraph then leaves graphics.
    if (key != Key::F2) return;
    screen.setTextStyle(TextFont::defaultFont, 1);
    screen.setTextJustify(TextJustify::center, TextJustify::center);
    // The prompt is erased by drawing it again in the background colour, with the same font and
    // justification, before the picture is saved.
    screen.setColor(state.colors.background);
    screen.outTextXY(device.maxX / 2, promptRow, kContinuePrompt);
    saveGraphDialog(session, state);
}

// The scale pass: counts the block's live records and finds the scale's ends
// (and keeps the spline's values). Returns 0 or ErrorCode 7.
int scanPlotData(Session& session, GraphKind kind, PlotData& plot) {
    // The reset keeps the count, scale and values of an earlier graph from carrying over.
    plot.pointCount = 0;
    plot.scaleMinimum = 0;
    plot.scaleMaximum = 0;
    plot.values.clear();
    const std::size_t fieldCount = plot.fields.size();
    return walkPlotRecords(session, plot, [&](const double* values) {
        double low = 0;
        double high = 0;
        switch (kind) {
            case GraphKind::stack:
                // Example record 3, -2, 5: high is 8 and low is -2, so the scale covers the
                // tallest column in both directions. Both sums start at 0, so a stacked scale
                // always includes 0.
                for (std::size_t j = 0; j < fieldCount; ++j) {
                    if (values[j] >= 0) {
                        high += values[j];
                    } else {
                        low += values[j];
                    }
                }
                break;
            case GraphKind::spline:
                // Only the first field is kept; the spline is limited to one field when the fields
                // are chosen.
                plot.values.push_back(values[0]);
                low = high = values[0];
                break;
            default:
                low = high = values[0];
                for (std::size_t j = 1; j < fieldCount; ++j) {
                    low = std::min(low, values[j]);
                    high = std::max(high, values[j]);
                }
                break;
        }
        // The first record sets the ends instead of being compared with the zeros above. So line,
        // bar and high-low values from 50 to 80 give a scale of 50 to 80, which does not include
        // 0.
        if (plot.pointCount == 0) {
            plot.scaleMinimum = low;
            plot.scaleMaximum = high;
        } else {
            plot.scaleMinimum = std::min(plot.scaleMinimum, low);
            plot.scaleMaximum = std::max(plot.scaleMaximum, high);
        }
        ++plot.pointCount;
    });
}

}  // namespace

// Pixels far off the screen stay far off; an infinite scale's values, which
// are no numbers, land on the screen's edge.
int pixelOf(double value) {
    // std::clamp passes NaN through unchanged, and converting NaN to int has no defined result, so
    // NaN is handled first.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
}

int plotColumn(const GraphState& state, double a) {
    // Worked example with marginX 0.125 and maxX 639: a 0 gives pixel 79 and a 1 gives 559. Values
    // outside 0..1 land outside the margins.
    return pixelOf(state.device.maxX * (state.marginX + (1 - 2 * state.marginX) * a));
}

int plotRow(const GraphState& state, double b) {
    // Screen rows grow downward, so b 1 is at the top. With marginY 0.1875 and maxY 479, b 0 is
    // row 389 and b 1 is row 89.
    return pixelOf(state.device.maxY * ((1 - state.marginY) - (1 - 2 * state.marginY) * b));
}

double plotHeight(const PlotData& plot, double value) {
    const double span = plot.scaleMaximum - plot.scaleMinimum;
    // When every value is the same, all of them are drawn halfway up.
    if (span == 0) return 0.5;
    return (value - plot.scaleMinimum) / span;
}

void moveToPlot(GraphState& state, double a, double b) { state.screen.moveTo(plotColumn(state, a), plotRow(state, b)); }

void lineToPlot(GraphState& state, double a, double b) { state.screen.lineTo(plotColumn(state, a), plotRow(state, b)); }

void textAtPlot(GraphState& state, std::string_view text, double a, double b, int color) {
    GraphicsDevice& screen = state.screen;
    // Only the drawing colour is put back. The text style and justification set here stay in
    // effect afterwards.
    const int saved = screen.getColor();
    screen.setColor(color);
    screen.setTextStyle(TextFont::defaultFont, 1);
    screen.setTextJustify(TextJustify::left, TextJustify::top);
    screen.outTextXY(plotColumn(state, a), plotRow(state, b), text);
    screen.setColor(saved);
}

void drawMarker(GraphState& state, int shape, double a, double b, int color) {
    // A shape outside 1..8 draws nothing.
    if (shape < 1 || shape > 8) return;
    GraphicsDevice& screen = state.screen;
    const int saved = screen.getColor();
    const int x = plotColumn(state, a);
    const int y = plotRow(state, b);
    // l is the vertical half-size, 1% of the data width. With maxX 639 and marginX 0.1875 it is
    // 3.99, so 3. m is the horizontal half-size, l scaled by the device's aspect.
    int l = pixelOf((1 - 2 * state.marginX) * 0.01 * state.device.maxX);
    int m = pixelOf(l * state.device.aspect);
    if (shape == 8) {
        m /= 2;
        l /= 2;
    }
    screen.setColor(color);
    std::vector<GraphPoint> points;
    switch (shape) {
        case 1:
        case 7:
        // Shapes 1, 7 and 8 are squares; 2 is a right-angled triangle; 3 is a diamond; 4 and 6 are
        // triangles pointing up and down; 5 is a triangle with its right angle at the right.
        case 8: points = {{x - m, y + l}, {x + m, y + l}, {x + m, y - l}, {x - m, y - l}}; break;
        case 2: points = {{x - m, y + l}, {x + m, y + l}, {x - m, y - l}}; break;
        case 3: points = {{x - m, y}, {x, y + l}, {x + m, y}, {x, y - l}}; break;
        case 4: points = {{x - m, y + l}, {x + m, y + l}, {x, y - l}}; break;
        case 5: points = {{x + m, y + l}, {x + m, y - l}, {x - m, y - l}}; break;
        case 6: points = {{x - m, y - l}, {x + m, y - l}, {x, y + l}}; break;
        default: break;
    }
    // Shape 7 is only outlined. Every other shape is filled solid and leaves the fill style set to
    // the marker's colour.
    if (shape == 7) {
        screen.moveTo(points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i) screen.lineTo(points[i].x, points[i].y);
        screen.lineTo(points[0].x, points[0].y);
    } else {
        screen.setFillStyle(FillStyle::solid, color);
        screen.fillPoly(points);
    }
    screen.setColor(saved);
}

void drawPlotFrame(GraphState& state, const GraphTitles& titles, GraphKind kind) {
    GraphicsDevice& screen = state.screen;
    const GraphDevice& device = state.device;
    const GraphColors& colors = state.colors;
    const PlotData& plot = state.plot;
    const int maxX = device.maxX;
    const int maxY = device.maxY;

    screen.clearDevice();
    // The polygon covers the whole screen from pixel 1 and fills it with the background colour.
    const GraphPoint whole[] = {{1, 1}, {maxX, 1}, {maxX, maxY}, {1, maxY}};
    screen.setFillStyle(FillStyle::solid, colors.background);
    screen.setColor(colors.background);
    screen.fillPoly(whole);

    state.marginX = 0.125;
    state.marginY = 0.125;
    // The plotting rectangle covers 1/8 to 7/8 of the screen in both directions. It is filled in
    // the plot-area colour and outlined in the frame colour.
    const int left = pixelOf(maxX * 0.125);
    const int right = pixelOf(maxX * 0.875);
    const int top = pixelOf(maxY * 0.125);
    const int bottom = pixelOf(maxY * 0.875);
    const GraphPoint area[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    screen.setFillStyle(FillStyle::solid, colors.plotArea);
    screen.setColor(colors.frame);
    screen.fillPoly(area);
    screen.moveTo(left, top);
    screen.lineTo(right, top);
    screen.lineTo(right, bottom);
    screen.lineTo(left, bottom);
    screen.lineTo(left, top);

    // At marginX 0.1875, tick i lines up with pointAcross for line, high-low and spline graphs. It
    // lines up with groupAcross boundaries when bar and stacked graphs have raised pointCount by
    // one.
    state.marginX = 0.1875;
    const int ticks = plot.pointCount;
    for (int i = 0; i < ticks; ++i) {
        const double a = ticks > 1 ? static_cast<double>(i) / (ticks - 1) : 0;
        moveToPlot(state, a, 0);
        // With marginY still 0.125, b 0 is the frame's bottom side, and each tick rises 2% of the
        // frame's height.
        lineToPlot(state, a, 0.02);
    }

    state.marginX = 0.125;
    // The titles are placed relative to the frame: the x-axis title below its bottom side, the
    // y-axis title above its top-left corner.
    textAtPlot(state, titles.xAxis, 0.5, -0.05, colors.text);
    textAtPlot(state, titles.yAxis, -0.1, 1.05, colors.text);

    state.marginY = 0.1875;
    const int fieldCount = static_cast<int>(plot.fields.size());
    // Ten labels run from u 1 down to u 0. j counts 0..9 from the top, so the first field's legend
    // entry is at the top.
    for (int n = 9; n >= 0; --n) {
        const double u = n / 9.0;
        const int j = 9 - n;
        char label[64];
        // Example: with a scale of -10 to 110, u = 1/9 gives -10 + 120/9 = 3.33, printed as "
        // 3.3".
        std::snprintf(label, sizeof label, "%8.1f",
                      plot.scaleMinimum + (plot.scaleMaximum - plot.scaleMinimum) * u);
        textAtPlot(state, label, -0.16, u, colors.text);
        moveToPlot(state, 0, u);
        lineToPlot(state, 0.02, u);
        // Legend entries are drawn only for fields that exist. The high-low graph gets none
        // because it draws every field in one colour.
        if (kind == GraphKind::hilo || j >= fieldCount) continue;
        const int color = colors.monochrome ? colors.text : colors.series[static_cast<std::size_t>(j + 1)];
        // These shapes match what the drawers use: j + 1 for lines, 8 for the spline and 1 for
        // bars and stacks.
        const int shape = kind == GraphKind::line ? j + 1 : kind == GraphKind::spline ? 8 : 1;
        drawMarker(state, shape, 1.02, u + 0.03, color);
        textAtPlot(state, plot.legendNames[static_cast<std::size_t>(j)], 1.02, u, color);
    }
}

int selectPlotFields(Session& session, PlotData& plot, int maximum) {
    plot.fields.clear();
    plot.legendNames.clear();
    const TableFile& table = session.currentTableWindow().table;
    std::vector<int> numeric;
    // The list's items in UTF-8: a check mark or a blank, a blank, the name.
    std::vector<std::string> names;
    for (int i = 0; i < table.fieldCount; ++i) {
        const FieldDescriptor& field = table.fields[static_cast<std::size_t>(i)];
        // Only fields shown as numeric are offered. numeric keeps their table indices in list
        // order.
        if (shownType(field) != 'N') continue;
        numeric.push_back(i);
        names.push_back(encodeUtf8(shownFieldName(table.codePage, field)));
    }
    if (numeric.empty()) {
        showError(session, Error::noNumericField, session.colors.errorMessage);
        return 1;
    }
    // Choosing this last item ends the selection.
    names.emplace_back("=PLOT=");
    // The code-page-437 check mark is converted to UTF-8, the form the list's items are drawn in.
    const std::string checkMark = encodeUtf8(std::u32string(1, cp437ToUnicode(kCheckMark)));
    std::vector<bool> marked(names.size(), false);
    std::vector<std::string> lines;
    for (const std::string& name : names) lines.push_back("  " + name);
    std::vector<const char*> items;
    for (const std::string& line : lines) items.push_back(line.c_str());
    // The list of items ends with a null pointer.
    items.push_back(nullptr);

    const int count = static_cast<int>(numeric.size());
    // The window's bottom row is count + 8, capped: 5 fields give row 13, while 16 fields give 24,
    // which is over 23, so the bottom row is 20.
    const int bottom = count + 8 > 23 ? 20 : count + 8;
    PopupHandle window = openPopup(session, {6, 31, bottom, 46}, listStyle(session.colors, 0, true));
    if (!window) return 1;
    setPopupTitle(session, *window, " Fields ");
    window->utf8Items = true;
    fillList(session, *window, items.data(), 0);
    int selection = 0;
    for (;;) {
        const int result = runList(session, *window, selection, [](KeyCode, int) { return -1; });
        // Escape leaves plot.fields empty, since it was cleared above.
        if (result == listResult(ListExit::escape)) return 1;
        // Selections outside the list are ignored and the list runs again.
        if (selection < 0 || selection > count) continue;
        if (selection == count) break;  // "=PLOT="
        const auto k = static_cast<std::size_t>(selection);
        marked[k] = !marked[k];
        // The line changes its length in bytes: the list is pointed at the
        // new text, which it draws when it runs again.
        lines[k] = (marked[k] ? checkMark : std::string(" ")) + " " + names[k];
        items[k] = lines[k].c_str();
    }

    // Fields are taken in table order, not in the order they were marked.
    for (int i = 0; i < count; ++i) {
        if (!marked[static_cast<std::size_t>(i)]) continue;
        // maximum is 1 for a spline and 7 otherwise. After the error, the fields already taken are
        // kept and the rest are dropped.
        if (static_cast<int>(plot.fields.size()) >= maximum) {
            showError(session, Error::tooManyPlotFields, session.colors.errorMessage);
            break;
        }
        const int field = numeric[static_cast<std::size_t>(i)];
        plot.fields.push_back(field);
        // The legend is drawn in the 8x8 font's code page 437.
        plot.legendNames.push_back(screenFieldName(table, table.fields[static_cast<std::size_t>(field)]));
    }
    closePopup(window);
    // If no field was chosen, runGraph stops without any further message.
    return plot.fields.empty() ? 1 : 0;
}

int walkPlotRecords(Session& session, const PlotData& plot, const std::function<void(const double* values)>& visit) {
    TableWindow& window = session.currentTableWindow();
    TableFile& table = window.table;
    // With no valid block, nothing is visited and 0 is returned, so the scale pass finds no
    // records.
    if (window.blockBegin < 0 || window.blockEnd < window.blockBegin) return 0;
    const std::uint32_t from = static_cast<std::uint32_t>(window.blockBegin);
    // blockEnd is inclusive, so the walk's end is one past it.
    const std::uint32_t to = static_cast<std::uint32_t>(window.blockEnd) + 1;
    // One buffer is reused for every record, so a visitor sees the values only during its call.
    std::vector<double> values(plot.fields.size());
    Interrupt never;
    const WalkOutcome outcome =
        walkRecords(table, window.cache, from, to, never, [&](const char* records, std::uint32_t, std::uint32_t count) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const char* record = records + static_cast<std::size_t>(i) * window.cache.recordLength;
                // Records whose first byte is '*' are skipped and neither counted nor drawn.
                if (record[0] == '*') continue;
                for (std::size_t j = 0; j < values.size(); ++j) {
                    values[j] = fieldNumber(fieldText(table, record, plot.fields[j] + 1));
                }
                visit(values.data());
            }
            return count;
        });
    // Only a read failure becomes an error number; every other outcome returns 0.
    return outcome.status == WalkStatus::readFailed ? errorNumber(Error::tableRead) : 0;
}

void runGraph(Session& session, GraphKind kind) {
    const TableWindow& window = session.currentTableWindow();
    // A graph needs a marked block that is both valid and shown.
    if (window.blockValid == 0 || window.blockShown == 0) {
        showError(session, Error::noRange, session.colors.errorMessage);
        return;
    }
    GraphState* found = nullptr;
    try {
        found = &graphState(session);
        if (kind == GraphKind::spline && window.blockEnd >= window.blockBegin) {
            // Room for the block's values is reserved before any dialog. Running out of memory
            // here, or while making the state, returns with no message.
            found->plot.values.reserve(static_cast<std::size_t>(window.blockEnd - window.blockBegin) + 2);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    GraphState& state = *found;
    PlotData& plot = state.plot;
    if (selectPlotFields(session, plot, kind == GraphKind::spline ? 1 : 7) != 0) return;

    const int read = scanPlotData(session, kind, plot);
    if (read != 0) {
        showError(session, errorCodeOf(read), session.colors.errorMessage);
        return;
    }
    // The block held no live record at all.
    if (plot.pointCount == 0) {
        showError(session, Error::noRecordInRange, session.colors.errorMessage);
        return;
    }
    // A single record is refused too, since a graph needs at least two.
    if (plot.pointCount == 1) {
        showError(session, Error::tooFewRecords, session.colors.errorMessage);
        return;
    }

    const GraphicsEntry started = enterGraphics(session, state);
    if (!started.ready()) {
        reportGraphicsStartup(session, started);
        return;
    }
    // A drawer that fails has already gone back to text mode and shown its error.
    if (drawGraphOfKind(session, state, kind) != 0) return;
    showFinishedGraph(session, state);
    // leaveGraphics saves the mode, so the next graph only enters it again.
    leaveGraphics(session, state);
}

void graphCommand(Session& session, GraphKind kind) {
    // Without a saved screen there is nothing to restore: the graph is not
    // drawn rather than taking another saved screen off the stack.
    if (pushScreen(session) != 0) return;
    runGraph(session, kind);
    // The saved screen is restored whether runGraph drew a graph or stopped early.
    restoreScreen(session, true);
    hideCursor(session);
}

void changeGraphTitles(Session& session) {
    GraphTitles& titles = session.graphs.titles;
    const std::string labels[] = {"Enter new graph  title", "Enter new x-axis title", "Enter new y-axis title"};
    std::string* current[] = {&titles.graph, &titles.xAxis, &titles.yAxis};
    std::string values[3];
    for (int i = 0; i < 3; ++i) {
        // Each title is cut to 30 characters and padded with blanks to fill the form's fixed-width
        // entry.
        values[i] = current[i]->substr(0, kTitleLength);
        values[i].resize(kTitleLength, ' ');
    }
    const ColorScheme& colors = session.colors;
    // A non-zero result means the form was cancelled, and the titles stay as they were.
    if (editForm(session, {labels, values}, 12, " Change Graph Title ",
                 {attr(colors.promptLine), attr(colors.promptFrame), attr(colors.promptFrame), 1},
                 attr(colors.entryLine)) != 0) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // The padding blanks are trimmed before the titles are stored.
        trimRight(values[i]);
        *current[i] = values[i];
    }
}
