// The state of the graphs for a whole run: the graphics screen, what start-up
// learnt about it, the colour set, the plot margins and the data of the last
// plot. The session holds it (made by the first graph command); every graph
// function works on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/graphics_device.h"

// The numbers with which the command table starts a graph.
enum class GraphKind {
    line = 1,
    bar = 2,
    stack = 3,
    hilo = 4,
    spline = 5,
};

// What start-up found out about the graphics screen; kept for the rest of the
// run.
struct GraphDevice {
    // 0: detect at the next start-up; then the driver number (GraphDriver),
    // 5 for any adapter drawn in the monochrome set; negative after a failed
    // detection.
    int driver = 0;
    // The graphics mode to re-enter; -1 until a graph has been shown to its end.
    int savedMode = -1;
    // Graphics started, to be closed at the end of the run.
    bool isOpen = false;
    int maxX = 0;
    int maxY = 0;  // 2 less than the screen's on CGA
    int maxColor = 0;
    int bitsPerPixel = 0;
    double aspect = 0;  // width over height of a pixel
    std::uint16_t displaySegment = 0;
};

// The colours of every graph. series[1..7] are the colours of the plotted
// fields (series[0] is not used).
struct GraphColors {
    int monochrome = 0;  // 1: legends take the text colour; bars take patterns
    int frame = 0;
    int background = 15;
    int plotArea = 11;
    std::array<int, 8> series = {0, 4, 9, 2, 7, 1, 5, 0};
    int text = 0;

    static GraphColors colourSet() { return {}; }
    static GraphColors monochromeSet() {
        GraphColors set;
        set.monochrome = 1;
        set.frame = 0;
        set.background = 0;
        set.plotArea = 15;
        set.series = {0, 0, 0, 0, 0, 0, 0, 0};
        set.text = 15;
        return set;
    }
};

// The data of one plot, made again by every graph command.
struct PlotData {
    std::vector<int> fields;               // field indexes from 0, in table order
    std::vector<std::string> legendNames;  // each field's name
    std::int32_t pointCount = 0;           // records counted (bar and stack add 1 for their ticks)
    double scaleMinimum = 0;               // drawn at the bottom of the vertical axis
    double scaleMaximum = 0;               // drawn at the top
    std::vector<double> values;            // the spline's field, one value per counted record
};

struct GraphState {
    explicit GraphState(const char* adapterVariable) : screen(adapterVariable) {}

    GraphicsDevice screen;
    GraphDevice device;
    GraphColors colors;
    PlotData plot;
    // The fraction of the screen's width (height) left free on each side of
    // the plotting rectangle.
    double marginX = 0.125;
    double marginY = 0.125;
    // The pixel row of the save dialog's progress line.
    int progressRow = 0;

    // What the presenter shows: whether it has a picture, the screen's
    // revision it was made from, and its pixels and colours.
    bool pictureShown = false;
    std::uint64_t shownRevision = 0;
    std::vector<std::uint8_t> shownPixels;
    std::vector<Rgb> shownPalette;
};
