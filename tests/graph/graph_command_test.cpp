// The graph command on a headless console and presenter: the five kinds by
// the pixels they draw, the checks before and during drawing, graphics
// start-up failures, re-entry, and the text screen given back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "browse/graph_state.h"
#include "graph/graphics_startup.h"
#include "graph/plot_setup.h"
#include "graph_test_support.h"
#include "ui/messages.h"

namespace {

using graphtest::colourNear;
using graphtest::dataColumn;
using graphtest::dataRow;
using graphtest::GraphFixture;
using graphtest::pickFields;
using graphtest::pixelAt;

// Colours of the colour set.
constexpr int kFrame = 0;
// The colour left inside the plotting rectangle where nothing is drawn; a check that expects it
// shows that a pixel stayed empty.
constexpr int kPlotArea = 11;
// The colour outside the rectangle's frame, as the bar test finds one row below the bottom side.
constexpr int kBackground = 15;
// Series colours in field order: the first marked field draws in kSeries1, the second in kSeries2,
// the third in kSeries3.
constexpr int kSeries1 = 4;
constexpr int kSeries2 = 9;
constexpr int kSeries3 = 2;

// Each test opens a numeric table with openNumbers, queues the dialog keys on the console, then
// runs graphCommand. The headless presenter keeps every picture it was shown, so lastPicture reads
// the final screen.
class GraphCommand : public GraphFixture {};

TEST_F(GraphCommand, LineGraphDrawsSegmentsAndAMarkerAtEveryPoint) {
    // Two fields over three records, scale 0 to 10; no segment's midpoint
    // lies on the other field's lines.
    openNumbers(2, {{0, 4}, {10, 2}, {5, 8}});
    // The keys must be queued before the command, which reads them as it goes; pickFields(2, 2)
    // marks both fields and picks "=PLOT=", and Esc then leaves the graph.
    console.addKeys(pickFields(2, 2) + "<Esc>");
    graphCommand(session, GraphKind::line);
    ASSERT_FALSE(presenter.shown.empty());
    const GraphPicture& picture = lastPicture();

    // The records lie at equal steps across the x range, so with three records record k sits at k
    // / 2; the f arrays are the values scaled to 0..10, e.g. 4 becomes 0.4.
    const double a[] = {0, 0.5, 1};
    const double f1[] = {0, 1, 0.5};
    const double f2[] = {0.4, 0.2, 0.8};
    for (int k = 0; k < 3; ++k) {
        // dataColumn(0.5) is int(639 * 0.5) = 319, the middle column of the data area.
        const int x = dataColumn(a[k]);
        // Field 1: a filled square 5 wide and 7 high (half sizes 2 and 3).
        const int y1 = dataRow(f1[k]);
        // Four corners and the centre of field 1's square; y grows downward, so -3 is the top
        // edge.
        for (const auto& [dx, dy] : {std::pair{-2, -3}, {2, -3}, {-2, 3}, {2, 3}, {0, 0}}) {
            EXPECT_EQ(pixelAt(picture, x + dx, y1 + dy), kSeries1) << "record " << k << " corner " << dx << "," << dy;
        }
        // Field 2: a triangle with its right angle at the lower left.
        const int y2 = dataRow(f2[k]);
        // Lower left, lower right and upper left: a filled triangle whose upper right corner stays
        // empty.
        for (const auto& [dx, dy] : {std::pair{-2, 3}, {2, 3}, {-2, -3}}) {
            EXPECT_EQ(pixelAt(picture, x + dx, y2 + dy), kSeries2) << "record " << k << " corner " << dx << "," << dy;
        }
        // The first record has no earlier point, so it has no segment to check.
        if (k == 0) continue;
        // The segments from the previous points, through their midpoints.
        const int midX = (dataColumn(a[k - 1]) + x) / 2;
        // colourNear searches the 3x3 pixels because a rounded midpoint can sit a pixel off the
        // drawn line.
        EXPECT_TRUE(colourNear(picture, midX, (dataRow(f1[k - 1]) + y1) / 2, kSeries1)) << "segment " << k;
        EXPECT_TRUE(colourNear(picture, midX, (dataRow(f2[k - 1]) + y2) / 2, kSeries2)) << "segment " << k;
    }
    // Nothing of the data beyond the last record.
    EXPECT_EQ(pixelAt(picture, dataColumn(1) + 8, dataRow(0.5)), kPlotArea);
    // One graph command ends graphics exactly once on the presenter.
    EXPECT_EQ(presenter.ends, 1);
}

// With no spread in the values the scale has zero span, and the test expects every point on the
// middle row.
TEST_F(GraphCommand, EqualValuesLieOnTheMiddleLine) {
    openNumbers(1, {{5}, {5}, {5}});
    console.addKeys(pickFields(1, 1) + "<Esc>");
    graphCommand(session, GraphKind::line);
    ASSERT_FALSE(presenter.shown.empty());
    // dataRow(0.5) is int(349 * 0.5) = 174.
    EXPECT_EQ(pixelAt(lastPicture(), dataColumn(0.25), dataRow(0.5)), kSeries1);
    // A marker reaches only three rows above its centre, so five rows up is still empty plot area.
    EXPECT_EQ(pixelAt(lastPicture(), dataColumn(0.25), dataRow(0.5) - 5), kPlotArea);
}

TEST_F(GraphCommand, BarGraphRisesFromTheBottomOrFromTheZeroLine) {
    struct Check {
        // One expected colour index at pixel (x, y) of the last picture.
        int x, y, colour;
    };
    struct Case {
        std::vector<std::vector<double>> rows;
        std::vector<Check> checks;
    } cases[] = {
        // 2, 4: bars 149 wide from the rectangle's bottom side (row 305).
        {{{2}, {4}},
         {{180, 300, kSeries1}, {180, 305, kFrame}, {180, 306, kBackground},  // bar 1 stands on row 305
          {180, dataRow(0) - 2, kPlotArea}, {180, dataRow(0) + 1, kSeries1},   // the smallest value still has height
          {119, 295, kFrame}, {268, 295, kFrame},                               // its outline
          {290, 250, kPlotArea},                                                // the gap to bar 2 (from 319)
          {400, dataRow(1) + 2, kSeries1}}},
        // 2, -1, 4: zero at row 239; bar 2 (columns 252-351) hangs to row 283.
        {{{2}, {-1}, {4}},
         {{168, 200, kSeries1}, {168, 150, kPlotArea}, {300, 260, kSeries1}, {300, 230, kPlotArea},
          {300, 283, kFrame}, {300, 284, kPlotArea}, {235, 239, kFrame}, {235, 240, kPlotArea},
          {436, 100, kSeries1}}},
    };
    // Each case starts from an empty picture list, so lastPicture belongs to that case.
    for (const Case& c : cases) {
        presenter.shown.clear();
        openNumbers(1, c.rows);
        console.addKeys(pickFields(1, 1) + "<Esc>");
        graphCommand(session, GraphKind::bar);
        ASSERT_FALSE(presenter.shown.empty());
        for (const Check& check : c.checks) {
            EXPECT_EQ(pixelAt(lastPicture(), check.x, check.y), check.colour)
                << c.rows.size() << " records, at " << check.x << "," << check.y;
        }
        // Closing the windows lets the next case's openNumbers open its table again as window 0.
        closeAllWindows(session);
    }
}

// Fields of one record stack in field order: positive parts upward from zero, negative parts
// downward.
TEST_F(GraphCommand, StackGraphOfThreeMinusTwoAndFour) {
    // Sums 7 above and -2 below zero: span 9 over 218 rows, zero at row 235.
    // The column of record 1 runs over columns 119-268.
    openNumbers(3, {{3, -2, 4}, {1, 1, 1}});
    console.addKeys(pickFields(3, 3) + "<Esc>");
    graphCommand(session, GraphKind::stack);
    ASSERT_FALSE(presenter.shown.empty());
    const GraphPicture& picture = lastPicture();
    struct Band {
        int from, to, colour;
    } bands[] = {
        {62, 62, kPlotArea}, {63, 63, kFrame},       // above the outline
        {64, 161, kSeries3},                         // 4, stacked on 3
        {162, 234, kSeries1},                        // 3, from zero up
        {235, 283, kSeries2},                        // -2, from zero down
        {284, 284, kFrame}, {285, 285, kPlotArea},  // the outline's bottom
    };
    for (const Band& band : bands) {
        // Column 189 lies inside record 1's column, 119 to 268, so each row down it shows one
        // band.
        for (int y = band.from; y <= band.to; ++y) EXPECT_EQ(pixelAt(picture, 189, y), band.colour) << "row " << y;
    }
    // Column 290 lies in the gap between the two columns, where only the zero line is drawn.
    EXPECT_EQ(pixelAt(picture, 290, 235), kFrame);  // the zero line between the columns
    EXPECT_EQ(pixelAt(picture, 290, 236), kPlotArea);
}

TEST_F(GraphCommand, StackGraphWithoutNegativeValuesLabelsFromAnEleventh) {
    // Record sums are 22 and 11; with no negative part the axis labels start at 22 / 11 = 2.0.
    openNumbers(2, {{11, 11}, {5, 6}});
    console.addKeys(pickFields(2, 2) + "<Esc>");
    graphCommand(session, GraphKind::stack);
    ASSERT_FALSE(presenter.shown.empty());
    // The bottom label at plot point (-0.16, 0): pixel (3, 283); the top one (3, 65).
    EXPECT_TRUE(graphtest::showsText(lastPicture(), "     2.0", 3, 283, 0, 2, 0));
    EXPECT_TRUE(graphtest::showsText(lastPicture(), "    22.0", 3, 65, 0, 2, 0));
    // Zero on the rectangle's bottom side (row 305); 11 of 22 takes half of
    // the 239 rows.
    EXPECT_EQ(pixelAt(lastPicture(), 189, 304), kSeries1);
    EXPECT_EQ(pixelAt(lastPicture(), 189, 186), kSeries1);
    // The checks step over row 185, where field 1's part meets field 2's.
    EXPECT_EQ(pixelAt(lastPicture(), 189, 184), kSeries2);
    EXPECT_EQ(pixelAt(lastPicture(), 189, 64), kSeries2);
}

TEST_F(GraphCommand, HiloGraphDrawsALineFromLowToHighPerRecord) {
    // Record 1 holds 4 then 2, so the line spans both values whichever field holds the larger.
    openNumbers(2, {{1, 5}, {4, 2}, {3, 3}});
    console.addKeys(pickFields(2, 2) + "<Esc>");
    graphCommand(session, GraphKind::hilo);
    ASSERT_FALSE(presenter.shown.empty());
    const GraphPicture& picture = lastPicture();
    // Scale 1 to 5.
    EXPECT_EQ(pixelAt(picture, dataColumn(0), dataRow(0.5)), kSeries1);
    // Record 1 runs from 2 to 4 on the scale 1 to 5, that is 0.25 to 0.75: 0.3 lies on it, 0.8
    // above it.
    EXPECT_EQ(pixelAt(picture, dataColumn(0.5), dataRow(0.3)), kSeries1);
    EXPECT_EQ(pixelAt(picture, dataColumn(0.5), dataRow(0.8)), kPlotArea);
    // Equal low and high: a single dot.
    EXPECT_EQ(pixelAt(picture, dataColumn(1), dataRow(0.5)), kSeries1);
    // Two rows above and below the dot are empty, so no marker is drawn for hilo.
    EXPECT_EQ(pixelAt(picture, dataColumn(1), dataRow(0.5) - 2), kPlotArea);
    EXPECT_EQ(pixelAt(picture, dataColumn(1), dataRow(0.5) + 2), kPlotArea);
}

TEST_F(GraphCommand, SplinePassesThroughEveryMarker) {
    openNumbers(1, {{0}, {1}, {0}, {1}, {0}});
    console.addKeys(pickFields(1, 1) + "<Esc>");
    graphCommand(session, GraphKind::spline);
    ASSERT_FALSE(presenter.shown.empty());
    const GraphPicture& picture = lastPicture();
    // The scale widened by a tenth on each side: -0.1 to 1.1.
    for (int i = 0; i < 5; ++i) {
        const int x = dataColumn(i / 4.0);
        // A value v maps to (v + 0.1) / 1.2 on the widened scale; 1 gives 0.9167 and 0 gives
        // 0.0833.
        const int y = dataRow(((i % 2) + 0.1) / 1.2);
        EXPECT_TRUE(colourNear(picture, x, y, kSeries1)) << "marker " << i;
        // The curve is drawn in the second colour and must pass within a pixel of each node.
        EXPECT_TRUE(colourNear(picture, x, y, kSeries2)) << "curve at node " << i;
    }
}

TEST_F(GraphCommand, TooManyRecordsForTheScreen) {
    struct Case {
        GraphKind kind;
        int fields;
        int records;
        bool refused;
    } cases[] = {
        {GraphKind::line, 1, 399, false},
        {GraphKind::line, 1, 400, true},
        {GraphKind::hilo, 1, 400, true},
        {GraphKind::spline, 1, 400, true},
        {GraphKind::bar, 7, 27, false},
        {GraphKind::bar, 7, 28, true},
        {GraphKind::stack, 1, 149, false},
        {GraphKind::stack, 1, 150, true},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> rows;
        // Every field of record i holds i % 7, so the values vary without growing with the record
        // count.
        for (int i = 0; i < c.records; ++i) rows.push_back(std::vector<double>(static_cast<std::size_t>(c.fields), i % 7));
        presenter.shown.clear();
        console.screens.clear();
        openNumbers(c.fields, rows);
        console.addKeys(pickFields(c.fields, c.fields) + "<Esc>");
        console.keeping = true;
        graphCommand(session, c.kind);
        console.keeping = false;
        // The kind is printed as its number in failure messages.
        const std::string what = std::to_string(static_cast<int>(c.kind)) + " with " + std::to_string(c.records);
        EXPECT_EQ(screenShowed("Too many record to plot"), c.refused) << what;
        EXPECT_EQ(presenter.shown.empty(), c.refused) << what;
        // Whether the graph is drawn or refused, every queued key is consumed, including the final
        // Esc.
        EXPECT_EQ(console.keysLeft(), 0u) << what;
        closeAllWindows(session);
    }
}

TEST_F(GraphCommand, ChecksBeforeGraphics) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> rows;
        std::set<int> deleted;
        bool block;
        std::string keys;
        const char* message;  // null: a graph is drawn
    } cases[] = {
        {"no block", {{1}, {2}}, {}, false, "<Esc>", "No range is specified"},
        {"all deleted", {{1}, {2}}, {1, 2}, true, pickFields(1, 1) + "<Esc>", "No record in the specified range"},
        {"one live record", {{1}, {2}}, {2}, true, pickFields(1, 1) + "<Esc>", "Not enough record to do the function"},
        {"escaped", {{1}, {2}}, {}, true, "<Esc>", nullptr},
        {"eight fields", {{1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6, 7, 8, 9}}, {}, true, pickFields(8, 8) + "<Esc><Esc>",
         "Too many fields to plot"},
    };
    for (const Case& c : cases) {
        presenter.shown.clear();
        console.screens.clear();
        // The field count comes from the first row; every row in a case has that width.
        openNumbers(static_cast<int>(c.rows[0].size()), c.rows, c.deleted);
        // Clearing blockValid leaves the window with no marked range.
        if (!c.block) session.currentTableWindow().blockValid = 0;
        console.addKeys(c.keys);
        console.keeping = true;
        graphCommand(session, GraphKind::line);
        console.keeping = false;
        // The escaped case has no message to find; it only checks that the keys were used up.
        if (c.message != nullptr) {
            EXPECT_TRUE(screenShowed(c.message)) << c.name;
        }
        EXPECT_EQ(console.keysLeft(), 0u) << c.name;
        closeAllWindows(session);
    }
    // The eight marked fields were drawn as seven: F8 has no legend entry.
    EXPECT_EQ(session.graphs.state->plot.fields.size(), 7u);
}

TEST_F(GraphCommand, NoNumericField) {
    const std::string path = table("TEXT.DBF", 3);
    // openNumbers only builds numeric tables, so the block is set here by hand on a text table.
    openFirst(path);
    TableWindow& window = session.currentTableWindow();
    window.blockBegin = 0;
    window.blockEnd = 2;
    window.blockValid = window.blockShown = 1;
    console.addKeys("<Esc>");
    console.keeping = true;
    graphCommand(session, GraphKind::bar);
    EXPECT_TRUE(screenShowed("No numeric field in the database"));
}

TEST_F(GraphCommand, FieldListMarksWithACheck) {
    openNumbers(2, {{1, 2}, {3, 4}});
    // Enter marks the first field and Esc leaves the dialog, giving one screen for each of the two
    // key waits.
    console.addKeys("<Enter><Esc>");
    console.keeping = true;
    graphCommand(session, GraphKind::line);
    ASSERT_EQ(console.seen.size(), 2u);
    // The items on rows 7-9 from column 33: two blanks and the name.
    EXPECT_EQ(console.seen[0].character(7, 33), ' ');
    EXPECT_EQ(console.seen[0].character(7, 35), 'F');
    EXPECT_EQ(console.seen[1].character(7, 33), U'\u221A');  // the check mark, CP437 0xFB
    // Row 9 holds "=PLOT=", after the two field names on rows 7 and 8.
    EXPECT_EQ(console.seen[1].character(9, 35), '=');
}

TEST_F(GraphCommand, StartUpFailures) {
    struct Case {
        std::optional<std::string> adapter;
        bool font;
        const char* first;
        const char* second;
    } cases[] = {
        {std::nullopt, false, "Cannot find the BGI driver", "Cannot find the BGI driver"},
        {"none", true, "No graphics device can be detected", "Requested graphics device is not supported"},
        {"pc98", true, "Requested graphics device is not supported", "Requested graphics device is not supported"},
    };
    openNumbers(1, {{1}, {2}});
    for (const Case& c : cases) {
        // Resetting the state makes each adapter case start as a first graph command.
        session.graphs.state.reset();
        session.graphs.adapterVariable = c.adapter;
        // A null font makes start-up fail before any device is chosen, as the first case expects.
        session.graphs.font = c.font ? &font : nullptr;
        presenter.shown.clear();
        // The command runs twice on one state: the second start meets what the first left behind
        // and can report a different error.
        for (const char* expected : {c.first, c.second}) {
            console.screens.clear();
            console.addKeys(pickFields(1, 1) + "<Esc>");
            console.keeping = true;
            graphCommand(session, GraphKind::line);
            console.keeping = false;
            EXPECT_TRUE(screenShowed(expected)) << (c.adapter ? *c.adapter : "unset") << ": " << expected;
        }
        // No start-up failure shows a picture, and no mode is ever saved (savedMode stays -1).
        EXPECT_TRUE(presenter.shown.empty());
        EXPECT_EQ(session.graphs.state->device.savedMode, -1);
    }
}

TEST_F(GraphCommand, SecondGraphStartsFromTheDefaults) {
    openNumbers(2, {{1, 2}, {3, 4}, {2, 2}});
    // The first graph is saved (which leaves a thick line style and other
    // justifications behind); the second must come out the same.
    graphtest::WorkingFolder inside(dir.path());
    // F2 saves the first graph as FIRST.GIF in the working folder set above.
    console.addKeys(pickFields(2, 2) + "<F2>first<Enter>");
    graphCommand(session, GraphKind::line);
    ASSERT_FALSE(presenter.shown.empty());
    const GraphPicture first = presenter.shown.front();
    // A mode was saved when the first graph ended; the second graph still enters graphics again.
    EXPECT_EQ(session.graphs.state->device.savedMode, 1);
    presenter.shown.clear();
    console.addKeys(pickFields(2, 2) + "<Esc>");
    graphCommand(session, GraphKind::line);
    ASSERT_FALSE(presenter.shown.empty());
    // The two pictures match only if the line style and justification left by saving are reset.
    EXPECT_TRUE(presenter.shown.front().pixels == first.pixels);
    EXPECT_EQ(presenter.ends, 2);

    closeGraphics(session);
    // closeGraphics closes both the device and the screen it drew on.
    EXPECT_FALSE(session.graphs.state->device.isOpen);
    EXPECT_FALSE(session.graphs.state->screen.isOpen());
}

// Entering the saved mode again can fail too (graphics closed meanwhile):
// that is a failed start, not a ready screen that is not in graphics.
TEST_F(GraphCommand, ReEntryIntoClosedGraphicsFails) {
    GraphState& state = graphState(session);
    ASSERT_TRUE(enterGraphics(session, state).ready());
    leaveGraphics(session, state);
    // A saved mode is what enterGraphics tries again after the close below.
    ASSERT_NE(state.device.savedMode, -1);
    closeGraphics(session);

    const GraphicsEntry again = enterGraphics(session, state);
    EXPECT_EQ(again.startup, GraphStartup::failed);
    EXPECT_EQ(again.error, GraphError::noInitGraph);
    // The screen stays out of graphics mode after the failed entry.
    EXPECT_FALSE(state.screen.inGraphicsMode());
}

TEST_F(GraphCommand, EscapeGivesBackTheTextScreen) {
    openNumbers(1, {{1}, {2}, {3}});
    // A copy of the text screen before the command, compared cell by cell afterwards.
    const TextScreen before = console.videoMemory();
    console.addKeys(pickFields(1, 1) + "<Esc>");
    // Alt+G goes through the command loop's dispatch rather than calling graphCommand directly.
    dispatchCommand(session, altKey('G'));
    EXPECT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.ends, 1);
    EXPECT_TRUE(console.videoMemory().cells == before.cells);
    // Every saved screen is popped once the graph is left.
    EXPECT_EQ(screenStackDepth(session), 0);
}

TEST(GraphColours, WrapColorFoldsIntoOneToMaxColor) {
    GraphState state(nullptr);
    // The device must start for getColor to read the colour that wrapColor set.
    ASSERT_EQ(state.screen.initGraph(GraphDriver::vga, 1), GraphError::ok);
    state.device.maxColor = 15;
    struct Case {
        int color, expected;
    } cases[] = {{3, 3}, {14, 14}, {15, 1}, {16, 2}, {29, 15}, {0, 0}};
    for (const Case& c : cases) {
        wrapColor(state, c.color);
        EXPECT_EQ(state.screen.getColor(), c.expected) << c.color;
    }
}

TEST_F(GraphCommand, ChangeGraphTitles) {
    // The blanks typed after each title never reach the stored title, so trailing blanks are
    // dropped.
    const std::string blanks(24, ' ');
    struct Case {
        std::string keys;
        const char* graph;
        const char* xAxis;
    } cases[] = {
        {"Sales" + blanks + "<Enter>Month" + blanks + "<F10>", "Sales", "Month"},
        {"Sales" + blanks + "<Enter>Month" + blanks + "<Esc>", "Tabulon Version 1.2", "X-AXIS"},
    };
    for (const Case& c : cases) {
        // Each case starts from the default titles, which the Esc case expects to find unchanged.
        session.graphs.titles = GraphTitles{};
        console.addKeys(c.keys);
        changeGraphTitles(session);
        EXPECT_EQ(session.graphs.titles.graph, c.graph) << c.keys;
        EXPECT_EQ(session.graphs.titles.xAxis, c.xAxis) << c.keys;
        // Only two titles are typed, so the y-axis title keeps its default in both cases.
        EXPECT_EQ(session.graphs.titles.yAxis, "Y-AXIS") << c.keys;
        EXPECT_EQ(console.keysLeft(), 0u);
    }
}

}  // namespace
