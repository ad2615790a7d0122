/*
 * Tests GraphicsDevice, which emulates a graphics adapter picked by an adapter name or by
 * detection. Each test draws through the device's calls and reads pixels back with getPixel. Most
 * tests build a fresh Vga, whose constructor asserts that initGraph succeeded, because drawing
 * state such as colour, styles, justification and current position persists on a device between
 * calls. litPixels, sorted, boundsOf and the show overloads turn screens into comparable strings,
 * so a failure prints the whole shape. FakeFont is registered through registerFont as the outline
 * font; it answers each glyph request with a block and records the request, so tests can check the
 * sizes asked for.
 */
#include "screen/graphics_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "screen/bitmap_font.h"

namespace {

using Pixels = std::vector<std::pair<int, int>>;  // (x, y), sorted by row then column

// Every pixel that is not colour 0, row by row.
Pixels litPixels(const GraphicsDevice& device) {
    // Scanning rows in the outer loop and columns in the inner one yields pixels already ordered
    // by y then x, the same order that sorted gives expected lists.
    Pixels lit;
    for (int y = 0; y <= device.getMaxY(); ++y) {
        for (int x = 0; x <= device.getMaxX(); ++x) {
            if (device.getPixel(x, y) != 0) lit.emplace_back(x, y);
        }
    }
    return lit;
}

Pixels sorted(Pixels pixels) {
    // Orders by row, then by column, to match litPixels.
    std::sort(pixels.begin(), pixels.end(), [](const auto& a, const auto& b) {
        return std::tie(a.second, a.first) < std::tie(b.second, b.first);
    });
    return pixels;
}

std::string show(const Pixels& pixels) {
    // Printing pixels as "(x,y)" text lets EXPECT_EQ show both lists in full on failure.
    std::string text;
    for (const auto& [x, y] : pixels) text += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return text;
}

struct Box {
    // Bounds start inverted so that the first pixel sets all four sides. An empty list keeps these
    // values, which equal a default Box, as the off-screen bar case expects.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool operator==(const Box&) const = default;
};

Box boundsOf(const Pixels& pixels) {
    Box box;
    for (const auto& [x, y] : pixels) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
    }
    return box;
}

std::string show(const Box& b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + " .. " + std::to_string(b.right) + "," +
           std::to_string(b.bottom);
}

// A VGA screen in graphics mode.
struct Vga {
    GraphicsDevice device;
    // With no adapter name, detection finds a VGA: mode 1, 640 x 350 pixels, 16 colours.
    Vga() { EXPECT_EQ(device.initGraph(GraphDriver::detect, 0), GraphError::ok); }
};

// Glyphs as plain blocks whose sizes follow the pixel size, with coverage just
// below and at the threshold in their last and first columns.
class FakeFont : public OutlineFont {
public:
    GlyphBitmap renderGlyph(std::uint8_t character, int pixelSize) override {
        requests.emplace_back(character, pixelSize);
        GlyphBitmap glyph;
        // Glyph sizes follow pixelSize: for 22 pixels a glyph is 11 wide, with capital height 16,
        // 18 rows and an advance of 13.
        glyph.width = pixelSize / 2;
        glyph.rows = capHeight(pixelSize) + 2;  // two rows below the baseline
        // There is one blank column left of the ink, and the glyph's top sits at capital height
        // above the baseline.
        glyph.left = 1;
        glyph.top = capHeight(pixelSize);
        glyph.advance = glyph.width + 2;
        glyph.coverage.assign(static_cast<std::size_t>(glyph.width * glyph.rows), 255);
        for (int row = 0; row < glyph.rows; ++row) {
            // Coverage 128 in the first column and 127 in the last sit on either side of the
            // drawing threshold. 128 inks and 127 does not, leaving ten inked columns out of
            // eleven.
            glyph.coverage[static_cast<std::size_t>(row * glyph.width)] = 128;
            glyph.coverage[static_cast<std::size_t>(row * glyph.width + glyph.width - 1)] = 127;
        }
        return glyph;
    }
    // Three quarters, rounded down: 22 gives 16 and 11 gives 8.
    int capHeight(int pixelSize) override { return pixelSize * 3 / 4; }
    // Each request is stored as (character, pixelSize), in call order.
    std::vector<std::pair<int, int>> requests;
};

}  // namespace

TEST(GraphicsDevice, AdapterFromVariableAndDetection) {
    struct Case {
        const char* variable;
        int driver, mode, maxX, maxY, maxColor, biosMode, xAspect;
    } cases[] = {
        {nullptr,   GraphDriver::vga,      1, 639, 349, 15, 0x10, 7292},  // detection finds the VGA
        {"",        GraphDriver::vga,      1, 639, 349, 15, 0x10, 7292},
        {"vga",     GraphDriver::vga,      1, 639, 349, 15, 0x10, 7292},
        {"VGA",     GraphDriver::vga,      1, 639, 349, 15, 0x10, 7292},
        {"ega",     GraphDriver::ega,      1, 639, 349, 15, 0x10, 7292},
        {"ega64",   GraphDriver::ega64,    1, 639, 349, 3,  0x10, 7292},
        {"egamono", GraphDriver::egaMono,  0, 639, 349, 1,  0x0F, 7292},
        {"herc",    GraphDriver::hercMono, 0, 719, 347, 1,  7,    6444},
        {"cga",     GraphDriver::cga,      4, 639, 199, 1,  6,    4167},
    };
    for (const Case& c : cases) {
        // A null variable is the unset case, in which detection finds the VGA; names match in
        // either letter case.
        const std::string name = c.variable ? c.variable : "(unset)";
        // Detection alone and a device built from the same variable must agree.
        const GraphDetection found = detectAdapter(c.variable);
        EXPECT_EQ(found.driver, c.driver) << name;
        EXPECT_EQ(found.mode, c.mode) << name;

        GraphicsDevice device(c.variable);
        ASSERT_EQ(device.initGraph(GraphDriver::detect, 0), GraphError::ok) << name;
        EXPECT_EQ(device.getDriver(), c.driver) << name;
        EXPECT_EQ(device.getGraphMode(), c.mode) << name;
        EXPECT_EQ(device.getMaxX(), c.maxX) << name;
        EXPECT_EQ(device.getMaxY(), c.maxY) << name;
        EXPECT_EQ(device.getMaxColor(), c.maxColor) << name;
        EXPECT_EQ(device.biosVideoMode(), c.biosMode) << name;
        // The palette has one entry per colour value.
        EXPECT_EQ(device.palette().size(), static_cast<std::size_t>(c.maxColor + 1)) << name;
        int xAspect = 0, yAspect = 0;
        device.getAspectRatio(xAspect, yAspect);
        // xAspect is reported against a fixed yAspect of 10000.
        EXPECT_EQ(xAspect, c.xAspect) << name;
        EXPECT_EQ(yAspect, 10000) << name;
        EXPECT_TRUE(device.isOpen() && device.inGraphicsMode()) << name;
    }
}

TEST(GraphicsDevice, StartUpFailures) {
    // Unknown names are unsupported and refused as invalidDriver, and none reports no adapter.
    // With the detected VGA, an explicit driver 2 or -2 is refused as invalidDriver, while VGA
    // mode 2 or a CGA request is refused as invalidMode.
    struct Case { const char* variable; int driver; int mode; int detected; GraphError result; } cases[] = {
        {"none",  GraphDriver::detect, 0, GraphDriver::notDetected, GraphError::notDetected},
        {"NONE",  GraphDriver::detect, 0, GraphDriver::notDetected, GraphError::notDetected},
        {"mcga",  GraphDriver::detect, 0, GraphDriver::unsupported, GraphError::invalidDriver},
        {"vga2",  GraphDriver::detect, 0, GraphDriver::unsupported, GraphError::invalidDriver},
        {nullptr, 2,                   0, GraphDriver::vga,         GraphError::invalidDriver},
        {nullptr, GraphDriver::vga,    2, GraphDriver::vga,         GraphError::invalidMode},
        {nullptr, GraphDriver::cga,    0, GraphDriver::vga,         GraphError::invalidMode},
        {nullptr, -2,                  0, GraphDriver::vga,         GraphError::invalidDriver},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.variable ? c.variable : "(unset)") + " driver " + std::to_string(c.driver);
        GraphicsDevice device(c.variable);
        EXPECT_EQ(device.detectGraph().driver, c.detected) << name;
        EXPECT_EQ(device.initGraph(c.driver, c.mode), c.result) << name;
        EXPECT_EQ(device.graphResult(), c.result) << name;
        EXPECT_EQ(device.graphResult(), GraphError::ok) << name;  // read once
        EXPECT_FALSE(device.isOpen()) << name;
        EXPECT_FALSE(device.inGraphicsMode()) << name;
        // After a failed initGraph the device is not open, so a mode switch is refused.
        EXPECT_EQ(device.setGraphMode(1), GraphError::noInitGraph) << name;
    }
}

TEST(GraphicsDevice, TextModeAndBackRestoresDefaults) {
    FakeFont font;
    Vga vga;
    GraphicsDevice& d = vga.device;
    // Non-default colour, line, fill, text and justification settings and a moved position are set
    // first, so each can be seen reset after the mode switch.
    ASSERT_EQ(d.registerFont(&font), GraphError::ok);
    EXPECT_EQ(d.getColor(), 15);  // the largest colour to begin with
    d.setColor(4);
    d.setLineStyle(LineStyle::solid, 0xFFFF, LineStyle::thickWidth);
    d.setFillStyle(FillStyle::hatch, 2);
    d.setTextStyle(TextFont::sansSerif, 4);
    d.setTextJustify(TextJustify::center, TextJustify::center);
    d.moveTo(100, 100);
    d.line(0, 0, 10, 0);

    // restoreCrtMode leaves the device open but in text mode: there is no BIOS graphics mode, the
    // picture is empty, pixels read 0 and drawing is ignored.
    d.restoreCrtMode();
    EXPECT_FALSE(d.inGraphicsMode());
    EXPECT_TRUE(d.isOpen());
    EXPECT_EQ(d.biosVideoMode(), -1);
    EXPECT_EQ(d.picture().width, 0);
    EXPECT_EQ(d.getPixel(0, 0), 0);
    d.line(0, 5, 10, 5);  // nothing to draw on

    // Mode 3 does not exist on the VGA. Mode 1 brings graphics back with a cleared screen and
    // every setting at its default.
    EXPECT_EQ(d.setGraphMode(3), GraphError::invalidMode);
    EXPECT_EQ(d.setGraphMode(1), GraphError::ok);
    EXPECT_TRUE(d.inGraphicsMode());
    EXPECT_TRUE(litPixels(d).empty());
    EXPECT_EQ(d.getColor(), 15);
    EXPECT_EQ(d.getX(), 0);
    EXPECT_EQ(d.getY(), 0);
    EXPECT_EQ(d.textHeight("P"), 8);  // default font, size 1
    d.outTextXY(0, 0, "I");            // left and top again
    // Ink in columns 2-4 from row 0 shows left and top justification; the centred justification
    // set before would have moved it.
    EXPECT_EQ(boundsOf(litPixels(d)), (Box{2, 0, 4, 6}));
    d.clearDevice();
    d.line(0, 20, 4, 20);              // thin again
    // Five pixels for x 0 to 4 on one row show that the thick width is gone.
    EXPECT_EQ(litPixels(d).size(), 5u);
    d.clearDevice();
    d.bar(0, 0, 3, 3);                 // solid fill in colour 15
    // A 4 x 4 bar of 16 pixels in colour 15 shows that the hatch fill was reset to solid.
    EXPECT_EQ(litPixels(d).size(), 16u);
    EXPECT_EQ(d.getPixel(1, 1), 15);

    d.closeGraph();
    EXPECT_FALSE(d.isOpen());
    // After closeGraph, mode switches are refused until initGraph runs again.
    EXPECT_EQ(d.setGraphMode(1), GraphError::noInitGraph);
    EXPECT_EQ(d.initGraph(GraphDriver::detect, 0), GraphError::ok);
}

TEST(GraphicsDevice, Lines) {
    // Both endpoints are drawn, and pixels off the 640 x 350 screen are dropped. In the shallow
    // case from 0,0 to 6,2 the slope is 1/3, so y rounds to 0 for x 0-1, to 1 for x 2-4 and to 2
    // for x 5-6. From 0,0 to 2,1, y at x 1 is exactly 0.5, and it rounds up in both directions.
    struct Case { const char* name; int x1, y1, x2, y2; Pixels expected; } cases[] = {
        {"horizontal", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {"vertical upwards", 4, 6, 4, 3, {{4, 3}, {4, 4}, {4, 5}, {4, 6}}},
        {"diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"anti-diagonal", 4, 1, 1, 4, {{4, 1}, {3, 2}, {2, 3}, {1, 4}}},
        {"shallow", 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {"shallow backwards", 6, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {"steep", 0, 0, 2, 6, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}},
        {"half way rounds the same both ways", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
        {"half way backwards", 2, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}}},
        {"a point", 5, 5, 5, 5, {{5, 5}}},
        {"into the left edge", -3, 2, 2, 2, {{0, 2}, {1, 2}, {2, 2}}},
        {"through the corner", -2, -2, 1, 1, {{0, 0}, {1, 1}}},
        {"off the screen", -5, -1, 5, -1, {}},
        {"along the bottom right", 637, 349, 700, 349, {{637, 349}, {638, 349}, {639, 349}}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh screen, so each line is checked alone.
        Vga vga;
        vga.device.line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(show(litPixels(vga.device)), show(sorted(c.expected))) << c.name;
    }
}

TEST(GraphicsDevice, LinesFarOffTheScreenAreClipped) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    // The span from INT_MIN to INT_MAX is larger than an int can hold, so this checks that
    // clipping copes with such endpoints: the row fills all 640 columns.
    d.line(INT_MIN, 7, INT_MAX, 7);
    EXPECT_EQ(litPixels(d).size(), 640u);
    d.clearDevice();
    d.line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // the main diagonal, nearly
    const Pixels lit = litPixels(d);
    ASSERT_FALSE(lit.empty());
    // The diagonal may round one pixel off x = y anywhere along it.
    for (const auto& [x, y] : lit) EXPECT_LE(std::abs(x - y), 1) << x << "," << y;
    d.clearDevice();
    d.line(INT_MIN, INT_MIN, INT_MIN, INT_MAX);
    // Both vertical lines lie left of column 0 and draw nothing.
    d.line(-1, INT_MIN, -1, INT_MAX);
    EXPECT_TRUE(litPixels(d).empty());
}

TEST(GraphicsDevice, ThickLines) {
    // The thick width adds one pixel on each side across the line's main direction: above and
    // below for horizontal and shallow lines, left and right for vertical ones. Pixels off the
    // screen are dropped, so at the top edge only the row below remains.
    struct Case { const char* name; int x1, y1, x2, y2; Pixels expected; } cases[] = {
        {"horizontal takes a row above and below", 2, 5, 4, 5,
         {{2, 4}, {3, 4}, {4, 4}, {2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}},
        {"vertical takes a column on each side", 5, 2, 5, 3, {{4, 2}, {5, 2}, {6, 2}, {4, 3}, {5, 3}, {6, 3}}},
        {"shallow is widened up and down", 1, 1, 3, 2,
         {{1, 0}, {2, 1}, {3, 1}, {1, 1}, {2, 2}, {3, 2}, {1, 2}, {2, 3}, {3, 3}}},
        {"at the top edge", 0, 0, 1, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        Vga vga;
        vga.device.setLineStyle(LineStyle::solid, 0xFFFF, LineStyle::thickWidth);
        vga.device.line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(show(litPixels(vga.device)), show(sorted(c.expected))) << c.name;
    }
}

TEST(GraphicsDevice, LineStyles) {
    // Pattern bits are used from the highest down, one per pixel, repeating every 16 pixels.
    // 0xF0F0 gives four on and four off, and 0x8001 lights x mod 16 equal to 0 and 15. A refused
    // style or thickness sets graphResult to error and keeps the solid thin line.
    struct Case { int style; std::uint16_t pattern; int thickness; GraphError result; std::function<bool(int)> lit; } cases[] = {
        {LineStyle::user, 0xF0F0, 1, GraphError::ok, [](int x) { return x % 8 < 4; }},
        {LineStyle::user, 0x8001, 1, GraphError::ok, [](int x) { return x % 16 == 0 || x % 16 == 15; }},
        {LineStyle::dashed, 0, 1, GraphError::ok, [](int x) { return x % 8 < 4; }},
        {LineStyle::solid, 0x0000, 1, GraphError::ok, [](int) { return true; }},  // the pattern is for user lines
        {LineStyle::solid, 0xFFFF, 2, GraphError::error, [](int) { return true; }},  // refused: stays solid
        {5, 0xFFFF, 1, GraphError::error, [](int) { return true; }},
    };
    for (const Case& c : cases) {
        Vga vga;
        vga.device.setLineStyle(c.style, c.pattern, c.thickness);
        EXPECT_EQ(vga.device.graphResult(), c.result) << c.style;
        vga.device.line(0, 0, 31, 0);
        for (int x = 0; x < 32; ++x) EXPECT_EQ(vga.device.getPixel(x, 0) != 0, c.lit(x)) << c.style << " x " << x;
        // The row below stays dark, showing that the line is one pixel thick.
        EXPECT_EQ(vga.device.getPixel(0, 1), 0) << c.style;
    }
    // The pattern runs from the line's first end, whichever way it goes.
    Vga vga;
    vga.device.setLineStyle(LineStyle::user, 0xC000, 1);
    // With pattern 0xC000 drawn leftwards from x 20, the two high bits light 20 and 19; the
    // pattern repeats 16 pixels later at 4 and 3.
    vga.device.line(20, 0, 0, 0);
    EXPECT_EQ(show(litPixels(vga.device)), show({{3, 0}, {4, 0}, {19, 0}, {20, 0}}));
}

TEST(GraphicsDevice, CurrentPosition) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    d.moveTo(10, 10);
    // lineTo and lineRel draw from the current position and move it to their end; moveRel moves it
    // without drawing.
    d.lineTo(14, 10);
    EXPECT_EQ(d.getX(), 14);
    d.lineRel(0, 2);
    EXPECT_EQ(d.getY(), 12);
    d.moveRel(-4, 1);
    EXPECT_EQ(d.getX(), 10);
    EXPECT_EQ(d.getY(), 13);
    d.rectangle(0, 0, 2, 2);
    d.line(30, 30, 31, 31);
    d.bar(40, 40, 41, 41);
    EXPECT_EQ(d.getX(), 10);  // none of these move it
    EXPECT_EQ(d.getY(), 13);
    // The count is 5 pixels for the lineTo, 2 new ones for the lineRel (its first is shared), 8
    // for the 3 x 3 rectangle outline, 2 for the line and 4 for the 2 x 2 bar.
    EXPECT_EQ(litPixels(d).size(), 5u + 2u + 8u + 2u + 4u);
    EXPECT_EQ(d.getPixel(14, 11), 15);
    EXPECT_EQ(d.getPixel(1, 1), 0);  // the rectangle is an outline
    d.clearDevice();
    // clearDevice also returns the current position to 0,0.
    EXPECT_EQ(d.getX(), 0);
    EXPECT_EQ(d.getY(), 0);
}

TEST(GraphicsDevice, ColoursAreMaskedToTheMode) {
    // The stored pixel is the colour masked to the mode's largest colour. On VGA 17 & 15 is 1, on
    // the four-colour EGA 11 & 3 is 3, and two-colour modes keep only the low bit. getColor keeps
    // the value as it was set.
    struct Case { const char* adapter; int color; int stored; } cases[] = {
        {"vga", 15, 15}, {"vga", 16, 0}, {"vga", 17, 1}, {"ega64", 5, 1}, {"ega64", 11, 3},
        {"cga", 15, 1},  {"cga", 4, 0},  {"egamono", 15, 1}, {"herc", 11, 1}, {"herc", 4, 0},
    };
    for (const Case& c : cases) {
        GraphicsDevice d(c.adapter);
        ASSERT_EQ(d.initGraph(GraphDriver::detect, 0), GraphError::ok);
        d.setColor(c.color);
        EXPECT_EQ(d.getColor(), c.color);
        d.putPixel(3, 3, c.color);
        d.line(5, 5, 5, 5);
        d.setFillStyle(FillStyle::solid, c.color);
        d.bar(7, 7, 7, 7);
        // Pixels set by putPixel, by line and by a solid bar are checked alike.
        for (int xy : {3, 5, 7}) EXPECT_EQ(d.getPixel(xy, xy), c.stored) << c.adapter << " " << c.color << " at " << xy;
    }
}

TEST(GraphicsDevice, Palettes) {
    struct Case { const char* adapter; std::vector<Rgb> expected; } cases[] = {
        {"cga", {{0, 0, 0}, {0x55, 0xFF, 0xFF}}},
        {"ega64", {{0, 0, 0}, {0, 0, 0xAA}, {0, 0xAA, 0}, {0, 0xAA, 0xAA}}},
        {"egamono", {{0, 0, 0}, {0xFF, 0xFF, 0xFF}}},
        {"herc", {{0, 0, 0}, {0xFF, 0xFF, 0xFF}}},
    };
    for (const Case& c : cases) {
        GraphicsDevice d(c.adapter);
        ASSERT_EQ(d.initGraph(GraphDriver::detect, 0), GraphError::ok);
        EXPECT_EQ(d.palette(), c.expected) << c.adapter;
    }
    Vga vga;
    std::vector<Rgb> colours = vga.device.palette();
    ASSERT_EQ(colours.size(), 16u);
    EXPECT_EQ(colours[6], (Rgb{0xAA, 0x55, 0x00}));  // brown
    EXPECT_EQ(colours[11], (Rgb{0x55, 0xFF, 0xFF}));
    // The background colour changes which colour palette entry 0 shows, not the pixels.
    vga.device.setBkColor(1);  // colour 0 shows blue; the pixels stay 0
    EXPECT_EQ(vga.device.palette()[0], (Rgb{0, 0, 0xAA}));
    EXPECT_EQ(vga.device.getPixel(0, 0), 0);
    EXPECT_EQ(vga.device.getBkColor(), 1);
}

TEST(GraphicsDevice, Bars) {
    // Corners are put in order before filling. Over the edges, x -10 to 3 and y 345 to 400 clip to
    // 4 columns by 5 rows, which is 20 pixels.
    struct Case { const char* name; int left, top, right, bottom; Box expected; int count; } cases[] = {
        {"corners in order", 2, 3, 5, 6, {2, 3, 5, 6}, 16},
        {"corners swapped (a bar hanging below its base)", 5, 6, 2, 3, {2, 3, 5, 6}, 16},
        {"one pixel", 9, 9, 9, 9, {9, 9, 9, 9}, 1},
        {"over the edges", -10, 345, 3, 400, {0, 345, 3, 349}, 20},
        {"off the screen", 640, 0, 700, 10, {}, 0},
    };
    for (const Case& c : cases) {
        Vga vga;
        vga.device.setColor(2);  // bars have no outline: the drawing colour is unused
        vga.device.setFillStyle(FillStyle::solid, 4);
        vga.device.bar(c.left, c.top, c.right, c.bottom);
        const Pixels lit = litPixels(vga.device);
        EXPECT_EQ(lit.size(), static_cast<std::size_t>(c.count)) << c.name;
        EXPECT_EQ(show(boundsOf(lit)), show(c.expected)) << c.name;
        for (const auto& [x, y] : lit) EXPECT_EQ(vga.device.getPixel(x, y), 4) << c.name;
    }
}

// The patterns are tied to the screen, not to the area filled, so the
// predicates take screen coordinates.
TEST(GraphicsDevice, PatternFills) {
    // Expected bits are given in screen coordinates. While the 32 x 32 corner is scanned, pixels
    // outside the bar from 3,5 to 26,28 must stay 0.
    struct Case { int style; const char* look; std::function<bool(int, int)> lit; } cases[] = {
        {FillStyle::ltSlash, "thin slashes", [](int x, int y) { return (x + y) % 4 == 3; }},
        {FillStyle::slash, "thick slashes", [](int x, int y) { return (x + y) % 8 >= 5; }},
        {FillStyle::bkSlash, "thick backslashes", [](int x, int y) { return (x - y + 64) % 8 <= 2; }},
        {FillStyle::ltBkSlash, "thin backslashes", [](int x, int y) { return (x - y + 64) % 4 == 0; }},
        {FillStyle::hatch, "grid", [](int x, int y) { return x % 8 == 0 || y % 8 == 0; }},
        {FillStyle::xHatch, "cross hatch", [](int x, int y) { return x % 8 == y % 8 || x % 8 == 7 - y % 8; }},
        {FillStyle::interleave, "interleave", [](int x, int y) { return (x / 2 + y) % 2 == 0; }},
        {FillStyle::solid, "solid", [](int, int) { return true; }},
        {FillStyle::line, "lines", [](int, int y) { return y % 4 == 0; }},
    };
    for (const Case& c : cases) {
        Vga vga;
        vga.device.setFillStyle(c.style, 9);
        vga.device.bar(3, 5, 26, 28);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool inside = x >= 3 && x <= 26 && y >= 5 && y <= 28;
                EXPECT_EQ(vga.device.getPixel(x, y), inside && c.lit(x, y) ? 9 : 0) << c.look << " at " << x << "," << y;
            }
        }
    }
}

TEST(GraphicsDevice, PatternsLeaveTheirGapsAlone) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    // A white area is drawn first, so pattern gaps can be told apart from pattern bits.
    d.setFillStyle(FillStyle::solid, 15);
    d.bar(0, 0, 15, 15);
    // A black patterned bar on a white area, as the monochrome bars are.
    d.setFillStyle(FillStyle::xHatch, 0);
    d.bar(0, 0, 15, 15);
    // With the cross hatch, 0,0 and 1,1 lie on its diagonal and turn 0, while 1,0 and 3,5 fall in
    // gaps and keep 15.
    EXPECT_EQ(d.getPixel(0, 0), 0);
    EXPECT_EQ(d.getPixel(1, 1), 0);
    EXPECT_EQ(d.getPixel(1, 0), 15);
    EXPECT_EQ(d.getPixel(3, 5), 15);
    // The empty style clears to colour 0.
    d.setFillStyle(FillStyle::empty, 7);
    d.bar(0, 0, 15, 15);
    EXPECT_TRUE(litPixels(d).empty());
    // A user pattern.
    const std::uint8_t checks[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    // The checkerboard in colour 2 lights half of an 8 x 8 bar, 32 pixels, and the high bit of
    // 0xAA lights x 0.
    d.setFillPattern(checks, 2);
    d.bar(0, 0, 7, 7);
    EXPECT_EQ(litPixels(d).size(), 32u);
    EXPECT_EQ(d.getPixel(0, 0), 2);
    EXPECT_EQ(d.getPixel(1, 0), 0);
    // Out of range styles change nothing.
    d.setFillStyle(13, 4);
    EXPECT_EQ(d.graphResult(), GraphError::error);
    // The refused style leaves the user pattern in place. At x 20, 20 mod 8 is 4, whose bit in
    // 0xAA is set, while x 21's bit is not, so the pattern is aligned to the screen.
    d.bar(20, 0, 27, 7);
    EXPECT_EQ(d.getPixel(20, 0), 2);
    EXPECT_EQ(d.getPixel(21, 0), 0);
}

TEST(GraphicsDevice, Polygons) {
    // fillPoly fills in the fill colour and outlines in the drawing colour, and this check accepts
    // any non-zero colour. A single point and a two-point flat shape still draw, and a shape
    // crossing the corner is clipped.
    struct Case {
        const char* name;
        std::vector<GraphPoint> points;
        std::function<bool(int, int)> inside;  // fill or outline
    } cases[] = {
        {"triangle", {{0, 0}, {8, 0}, {0, 8}}, [](int x, int y) { return x + y <= 8; }},
        {"square", {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, [](int x, int y) { return x >= 2 && x <= 6 && y >= 2 && y <= 6; }},
        {"diamond", {{5, 1}, {9, 5}, {5, 9}, {1, 5}}, [](int x, int y) { return std::abs(x - 5) + std::abs(y - 5) <= 4; }},
        {"concave: a notch from below", {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}},
         [](int x, int y) { return x >= 0 && x <= 10 && y >= 0 && y <= 10 && (y <= 5 || std::abs(x - 5) >= y - 5); }},
        {"one point", {{4, 4}}, [](int x, int y) { return x == 4 && y == 4; }},
        {"flat", {{1, 3}, {7, 3}}, [](int x, int y) { return y == 3 && x >= 1 && x <= 7; }},
        {"over the top left corner", {{-20, -20}, {5, -20}, {5, 5}, {-20, 5}},
         [](int x, int y) { return x <= 5 && y <= 5; }},
    };
    for (const Case& c : cases) {
        Vga vga;
        vga.device.setColor(2);
        vga.device.setFillStyle(FillStyle::solid, 4);
        vga.device.fillPoly(c.points);
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 14; ++x) {
                EXPECT_EQ(vga.device.getPixel(x, y) != 0, c.inside(x, y)) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(GraphicsDevice, PolygonOutlineAndFillColours) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    const GraphPoint triangle[] = {{0, 0}, {8, 0}, {0, 8}};
    d.setColor(2);
    d.setFillStyle(FillStyle::solid, 4);
    d.fillPoly(triangle);
    // Inside points take fill colour 4. Points on the edges, such as 0,3 on the left, 4,4 on the
    // slope and 5,0 on the top, take outline colour 2.
    EXPECT_EQ(d.getPixel(1, 1), 4);
    EXPECT_EQ(d.getPixel(3, 4), 4);
    EXPECT_EQ(d.getPixel(0, 3), 2);
    EXPECT_EQ(d.getPixel(4, 4), 2);
    EXPECT_EQ(d.getPixel(5, 0), 2);
    // drawPoly does not close the shape.
    d.clearDevice();
    // drawPoly joins the points in order only, so 0,4 on the closing edge from 0,8 back to 0,0
    // stays dark.
    d.drawPoly(triangle);
    EXPECT_EQ(d.getPixel(4, 0), 2);
    EXPECT_EQ(d.getPixel(4, 4), 2);
    EXPECT_EQ(d.getPixel(0, 4), 0);
    EXPECT_EQ(d.getPixel(1, 1), 0);
}

// The frame's first step: the screen but its top row and left column.
TEST(GraphicsDevice, ScreenSizedPolygon) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    const int maxX = d.getMaxX(), maxY = d.getMaxY();
    const GraphPoint screen[] = {{1, 1}, {maxX, 1}, {maxX, maxY}, {1, maxY}};
    d.setColor(15);
    d.setFillStyle(FillStyle::solid, 15);
    d.fillPoly(screen);
    // Filling from 1,1 to maxX,maxY leaves row 0 and column 0 dark, lighting 639 x 349 pixels.
    EXPECT_EQ(litPixels(d).size(), static_cast<std::size_t>(maxX * maxY));
    EXPECT_EQ(d.getPixel(0, 5), 0);
    EXPECT_EQ(d.getPixel(5, 0), 0);
    EXPECT_EQ(d.getPixel(maxX, maxY), 15);
    // Coordinates far outside fill the whole screen without running through them.
    d.clearDevice();
    const GraphPoint huge[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    // Corners at the int limits must be clipped rather than walked, covering all 640 x 350 pixels.
    d.fillPoly(huge);
    EXPECT_EQ(litPixels(d).size(), static_cast<std::size_t>((maxX + 1) * (maxY + 1)));
}

TEST(GraphicsDevice, BitmapTextExtentsAndJustification) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    // Each character is an 8 x 8 cell times the size, so Press at size 2 is 80 x 16. An empty text
    // still has height 8, and size 12 measures 80 x 80, ten cells a side.
    struct Extent { int size; const char* text; int width, height; } extents[] = {
        {1, "P", 8, 8}, {1, "Press", 40, 8}, {2, "Press", 80, 16}, {4, "AB", 64, 32}, {1, "", 0, 8}, {12, "A", 80, 80},
    };
    for (const Extent& e : extents) {
        d.setTextStyle(TextFont::defaultFont, e.size);
        EXPECT_EQ(d.textWidth(e.text), e.width) << e.size << " " << e.text;
        EXPECT_EQ(d.textHeight(e.text), e.height) << e.size << " " << e.text;
    }

    // "AB": ink in columns 1-13 and rows 0-6 of its 16 x 8 box.
    struct Case { int h, v; Box box; } cases[] = {
        {TextJustify::left, TextJustify::top, {101, 50, 113, 56}},
        {TextJustify::center, TextJustify::top, {93, 50, 105, 56}},
        {TextJustify::right, TextJustify::top, {86, 50, 98, 56}},
        {TextJustify::left, TextJustify::center, {101, 46, 113, 52}},
        {TextJustify::left, TextJustify::bottom, {101, 43, 113, 49}},
        {TextJustify::center, TextJustify::center, {93, 46, 105, 52}},
        {TextJustify::right, TextJustify::bottom, {86, 43, 98, 49}},
    };
    // AB's 16 x 8 box is placed from 100,50. Centred, it starts at x 92; right-justified, it ends
    // at 100 and so starts at 85. Vertically centred, it starts at row 46; bottom-justified, it
    // ends at row 50 and starts at 43. The ink then adds column 1 and rows 0-6.
    for (const Case& c : cases) {
        // Each case gets a fresh device, since justification persists.
        Vga fresh;
        fresh.device.setTextJustify(c.h, c.v);
        fresh.device.outTextXY(100, 50, "AB");
        EXPECT_EQ(show(boundsOf(litPixels(fresh.device))), show(c.box)) << c.h << "/" << c.v;
    }
}

TEST(GraphicsDevice, BitmapTextMagnified) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    d.setColor(14);
    d.setTextStyle(TextFont::defaultFont, 3);
    d.outTextXY(10, 20, "g");
    const BitmapGlyph& glyph = bitmapGlyph('g');
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Each glyph bit, leftmost being bit 7, becomes a 3 x 3 block in colour 14, and blank
            // bits leave 0.
            const bool bit = (glyph[static_cast<std::size_t>(y / 3)] >> (7 - x / 3)) & 1;
            EXPECT_EQ(d.getPixel(10 + x, 20 + y), bit ? 14 : 0) << x << "," << y;
        }
    }
}

TEST(GraphicsDevice, TextAtTheEdgesIsClipped) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    d.outTextXY(-4, -3, "H");  // H: columns 1 and 5 full height, row 3 across
    // Drawn from -4,-3, column 1 lands at x -3, column 5 at x 1 and row 3 at y 0. Only x 0-1 of
    // the crossbar and the right stroke at x 1 down to row 3 remain.
    EXPECT_EQ(show(boundsOf(litPixels(d))), show(Box{0, 0, 1, 3}));
    d.clearDevice();
    d.setTextJustify(TextJustify::right, TextJustify::bottom);
    // Right- and bottom-justified at maxX+3, maxY+1, the cell spans x 635-642 and y 343-350. The
    // ink in columns 1-5 and rows 0-6 clips to x 636-639 and y 343-349.
    d.outTextXY(d.getMaxX() + 3, d.getMaxY() + 1, "H");
    EXPECT_EQ(show(boundsOf(litPixels(d))), show(Box{636, 343, 639, 349}));
}

TEST(GraphicsDevice, OutTextMovesOnOnlyWhenLeftJustified) {
    // Left-justified outText advances by the text width, 3 x 8 = 24; centred and right-justified
    // text leave the position alone.
    struct Case { int h; int x; } cases[] = {
        {TextJustify::left, 30 + 24}, {TextJustify::center, 30}, {TextJustify::right, 30},
    };
    for (const Case& c : cases) {
        Vga vga;
        vga.device.setTextJustify(c.h, TextJustify::top);
        vga.device.moveTo(30, 40);
        vga.device.outText("abc");
        EXPECT_EQ(vga.device.getX(), c.x) << c.h;
        EXPECT_EQ(vga.device.getY(), 40) << c.h;
    }
    // Left justified pieces join up into one line.
    Vga whole, pieces;
    whole.device.outTextXY(0, 0, "Tabulon");
    pieces.device.outText("Tab");
    pieces.device.outText("ulon");
    // Drawing in pieces from the moved position gives the same pixels as one call.
    EXPECT_EQ(litPixels(whole.device), litPixels(pieces.device));
}

TEST(GraphicsDevice, UnknownCharactersShowABox) {
    Vga vga;
    vga.device.outTextXY(0, 0, "\xFB");
    // Byte 0xFB has no glyph, so it draws the hollow box in columns 1-5 and rows 0-6.
    EXPECT_EQ(show(boundsOf(litPixels(vga.device))), show(Box{1, 0, 5, 6}));
    EXPECT_EQ(vga.device.getPixel(3, 3), 0);
    EXPECT_EQ(vga.device.getPixel(1, 3), 15);
}

TEST(GraphicsDevice, SansSerifThroughTheFontDoor) {
    FakeFont font;
    Vga vga;
    GraphicsDevice& d = vga.device;
    EXPECT_EQ(d.registerFont(&font), GraphError::ok);
    d.setTextStyle(TextFont::sansSerif, 4);
    EXPECT_EQ(d.graphResult(), GraphError::ok);
    // Size 4 is 22 pixels: glyphs 11 wide advancing 13, capitals 16 high.
    EXPECT_EQ(d.textWidth("AB"), 26);
    // The height is the capital height and leaves out the rows below the baseline.
    EXPECT_EQ(d.textHeight("AB"), 16);
    ASSERT_FALSE(font.requests.empty());
    // Size 4 asks the font for 22-pixel glyphs.
    EXPECT_EQ(font.requests.front(), std::make_pair(int('A'), 22));

    // Ink: the columns covered at least half (the first ten of each glyph),
    // the capital height above the baseline and two rows below it.
    struct Case { int h, v; Box box; } cases[] = {
        {TextJustify::left, TextJustify::top, {101, 50, 123, 67}},
        {TextJustify::center, TextJustify::center, {88, 42, 110, 59}},
        {TextJustify::right, TextJustify::bottom, {76, 35, 98, 52}},
    };
    for (const Case& c : cases) {
        d.clearDevice();
        d.setColor(5);
        d.setTextJustify(c.h, c.v);
        d.outTextXY(100, 50, "AB");
        const Pixels lit = litPixels(d);
        EXPECT_EQ(show(boundsOf(lit)), show(c.box)) << c.h << "/" << c.v;
        // Each glyph has ten inked columns and 18 rows, so two make 360 pixels whatever the
        // justification. Left-top at 100,50, A inks x 101-110 and B starts at 100 + 13 + 1, inking
        // 114-123, rows 50-67. Centred, the 26 x 16 extent starts at 87,42; right-bottom, it ends
        // at 100,50 and starts at 75,35.
        EXPECT_EQ(lit.size(), 2u * 10u * 18u) << c.h << "/" << c.v;
        EXPECT_EQ(d.getPixel(c.box.left, c.box.top), 5);
    }
    // The gap between the glyphs: the under-covered column, the advance.
    d.clearDevice();
    d.setTextJustify(TextJustify::left, TextJustify::top);
    d.outTextXY(100, 50, "AB");
    // Column 110 is A's last inked column. Column 111 is its 127-coverage column, and 112-113 are
    // the advance's gap.
    EXPECT_EQ(d.getPixel(110, 55), 5);
    for (int x = 111; x <= 113; ++x) EXPECT_EQ(d.getPixel(x, 55), 0) << x;
    EXPECT_EQ(d.getPixel(114, 55), 5);

    // Sizes scale the em.
    font.requests.clear();
    d.setTextStyle(TextFont::sansSerif, 2);
    d.textWidth("A");
    // Size 2 asks the font for 11 pixels.
    EXPECT_EQ(font.requests.back(), std::make_pair(int('A'), 11));
    d.setTextStyle(TextFont::defaultFont, 1);
    // Switching back to the default font measures with 8 x 8 cells again.
    EXPECT_EQ(d.textWidth("AB"), 16);
}

TEST(GraphicsDevice, SansSerifWithoutAFont) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    // Without a registered font, the sans serif request fails and text falls back to the 8 x 8
    // font at the given size.
    EXPECT_EQ(d.registerFont(nullptr), GraphError::invalidFontNum);
    d.setTextStyle(TextFont::sansSerif, 4);
    EXPECT_EQ(d.graphResult(), GraphError::invalidFontNum);
    EXPECT_EQ(d.textWidth("AB"), 64);  // the 8x8 font at that size
    EXPECT_EQ(d.textHeight("AB"), 32);
    d.setTextStyle(1, 1);  // no such font here either
    EXPECT_EQ(d.graphResult(), GraphError::invalidFontNum);
}

TEST(GraphicsDevice, HerculesDisplayMemory) {
    // Hercules memory is four banks of 8192 bytes. Row y goes to bank y mod 4 at byte (y / 4) * 90
    // + x / 8, bit 0x80 >> (x mod 8). For 13,5 that is bank 1, row 1 giving 90, byte 1 and bit
    // 0x04; 719,347 gives bank 3, byte 86 * 90 + 89 and bit 0x01.
    struct Case { int x, y; std::size_t offset; std::uint8_t bit; } cases[] = {
        {0, 0, 0, 0x80},        {7, 0, 0, 0x01},           {8, 0, 1, 0x80},
        {0, 1, 8192, 0x80},     {0, 2, 16384, 0x80},       {0, 3, 24576, 0x80},
        {0, 4, 90, 0x80},       {13, 5, 8192 + 90 + 1, 0x04},
        {719, 347, 3 * 8192 + 86 * 90 + 89, 0x01},
    };
    for (const Case& c : cases) {
        GraphicsDevice d("herc");
        ASSERT_EQ(d.initGraph(GraphDriver::detect, 0), GraphError::ok);
        d.putPixel(c.x, c.y, 1);
        const std::span<const std::uint8_t> memory = d.displayMemory();
        ASSERT_EQ(memory.size(), 32768u);
        for (std::size_t i = 0; i < memory.size(); ++i) {
            // Exactly one byte changes, so no other bank or bit is touched.
            EXPECT_EQ(memory[i], i == c.offset ? c.bit : 0) << c.x << "," << c.y << " byte " << i;
        }
        EXPECT_EQ(d.getPixel(c.x, c.y), 1);
        EXPECT_EQ(show(litPixels(d)), show({{c.x, c.y}}));
        const GraphPicture picture = d.picture();
        EXPECT_EQ(picture.pixels[static_cast<std::size_t>(c.y * 720 + c.x)], 1);
        // Clearing the pixel clears its bit in the memory the span views.
        d.putPixel(c.x, c.y, 0);
        EXPECT_EQ(memory[c.offset], 0) << c.x << "," << c.y;
    }
    // Drawing reaches the memory too, and a row reads back across the banks.
    GraphicsDevice d("herc");
    ASSERT_EQ(d.initGraph(GraphDriver::detect, 0), GraphError::ok);
    d.line(0, 6, 719, 6);
    const std::span<const std::uint8_t> memory = d.displayMemory();
    // Row 6 is the second row in bank 2, so bytes 2 * 8192 + 90 onward all turn 0xFF.
    for (int i = 0; i < 90; ++i) EXPECT_EQ(memory[static_cast<std::size_t>(2 * 8192 + 90 + i)], 0xFF) << i;
    d.restoreCrtMode();
    // In text mode there is no display memory.
    EXPECT_TRUE(d.displayMemory().empty());
}

TEST(GraphicsDevice, PictureForShowing) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    // The VGA offers no display memory; its pixels come only through picture.
    EXPECT_TRUE(d.displayMemory().empty());
    const std::uint64_t before = d.revision();
    d.putPixel(3, 2, 12);
    d.putPixel(639, 349, 1);
    // revision grows with drawing and stays put for reads such as getPixel, textWidth and picture.
    EXPECT_GT(d.revision(), before);
    const std::uint64_t drawn = d.revision();
    d.getPixel(3, 2);
    d.textWidth("x");
    d.picture();
    EXPECT_EQ(d.revision(), drawn);

    const GraphPicture picture = d.picture();
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 350);
    ASSERT_EQ(picture.pixels.size(), 640u * 350u);
    // Pixels are stored row by row, at index y * 640 + x.
    EXPECT_EQ(picture.pixels[2 * 640 + 3], 12);
    EXPECT_EQ(picture.pixels.back(), 1);
    EXPECT_EQ(picture.palette, d.palette());
}

// The texts still to be seen go with the picture: in the order drawn, with
// their boxes and colours; drawn again in the colour behind them (erased),
// drawn over by a bar, or the screen cleared, they are gone; drawn again in
// another colour, they take the new colour in their old place.
TEST(GraphicsDevice, PictureKeepsTheTextsToBeSeen) {
    Vga vga;
    GraphicsDevice& d = vga.device;
    d.setFillStyle(FillStyle::solid, 15);
    d.bar(0, 0, 639, 349);
    // Each text is printed with its box, colour, background and justification; the justification
    // reads j0 for left and j1 for centred in these strings.
    auto texts = [&d] {
        std::vector<std::string> shown;
        for (const GraphText& t : d.picture().texts) {
            shown.push_back(t.text + "@" + std::to_string(t.left) + "," + std::to_string(t.top) + "-" +
                            std::to_string(t.right) + "," + std::to_string(t.bottom) + " " + std::to_string(t.color) +
                            "/" + std::to_string(t.background) + " j" + std::to_string(t.justify));
        }
        return shown;
    };
    d.setColor(0);
    d.setTextJustify(TextJustify::center, TextJustify::center);
    d.outTextXY(320, 341, "Press");
    d.setTextJustify(TextJustify::left, TextJustify::top);
    d.outTextXY(10, 20, "Title");
    // Press centred at 320,341 is 40 x 8, so its box spans x 300-339 and y 337-344. Its background
    // of 15 comes from the white bar beneath it.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Press@300,337-339,344 0/15 j1", "Title@10,20-49,27 0/15 j0"}));

    // The title in another colour, then the prompt erased in the background's.
    d.setColor(4);
    // Redrawing Title in colour 4 changes its entry in place. Press drawn in colour 15, its
    // background, is erased.
    d.outTextXY(10, 20, "Title");
    d.setColor(15);
    d.setTextJustify(TextJustify::center, TextJustify::center);
    d.outTextXY(320, 341, "Press");
    EXPECT_EQ(texts(), (std::vector<std::string>{"Title@10,20-49,27 4/15 j0"}));

    // A bar over part of the title leaves it; one over all of it removes it.
    d.setFillStyle(FillStyle::solid, 2);
    // The bar to x 30 covers only part of Title's span of 10-49, so the text stays; the bar to 60
    // covers all of it.
    d.bar(0, 0, 30, 30);
    EXPECT_EQ(texts().size(), 1u);
    d.bar(0, 0, 60, 30);
    EXPECT_TRUE(texts().empty());

    d.setColor(1);
    d.outTextXY(100, 100, "again");
    EXPECT_EQ(texts().size(), 1u);
    d.clearDevice();
    EXPECT_TRUE(texts().empty());
    d.outTextXY(100, 100, "again");
    EXPECT_EQ(texts().size(), 1u);
    // setGraphMode also clears the list of texts.
    EXPECT_EQ(d.setGraphMode(1), GraphError::ok);
    EXPECT_TRUE(texts().empty());
}

TEST(GraphicsDevice, ErrorMessages) {
    // Each failure has a message of its own, distinct from ok's and from the generic error's; the
    // error number labels a failing case.
    for (GraphError code : {GraphError::noInitGraph, GraphError::notDetected, GraphError::invalidDriver,
                            GraphError::invalidMode, GraphError::invalidFontNum}) {
        EXPECT_STRNE(graphErrorMessage(code), graphErrorMessage(GraphError::ok)) << graphErrorNumber(code);
        EXPECT_STRNE(graphErrorMessage(code), graphErrorMessage(GraphError::error)) << graphErrorNumber(code);
    }
}
