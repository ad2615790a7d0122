// The graphics screen: an indexed-colour framebuffer with the drawing
// operations of the graphs (modes, geometry, colours, solid, patterned and
// thick lines, the current position, bars, polygons with solid and pattern
// fills, text in the 8x8 font and in the scalable sans-serif font, pixel
// reads). Plain code on bytes; the outline font comes in through its door and
// the terminal shows the picture through the presenter.
//
// Numbers follow the classic PC graphics conventions, so that the graph code
// can pass them as they stand: driver and mode numbers, line and fill style
// numbers, font 0 (8x8) and 3 (sans serif), justification 0/1/2, negative
// result codes. Colours are masked to the mode's colour count when drawn
// (colour & maxColor), as the display planes did.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/font.h"

namespace GraphDriver {
inline constexpr int detect = 0;
inline constexpr int cga = 1;
inline constexpr int ega = 3;
inline constexpr int ega64 = 4;
inline constexpr int egaMono = 5;
inline constexpr int hercMono = 7;
inline constexpr int vga = 9;
// What detection reports when TABULON_GRAPHICS names no adapter: an adapter
// that is there but not supported.
inline constexpr int unsupported = 10;
// What detection reports when there is no adapter at all (TABULON_GRAPHICS
// is none); the only negative driver number.
inline constexpr int notDetected = -2;
}  // namespace GraphDriver

// Results of initGraph and graphResult.
enum class GraphError : int {
    ok = 0,
    noInitGraph = -1,     // not in graphics mode
    notDetected = -2,     // no adapter
    invalidDriver = -4,   // driver number not supported
    invalidMode = -10,    // mode not offered by the driver
    error = -11,          // an argument out of range
    invalidFontNum = -14, // font not registered
};

// A result code as its (negative) number, for a message that shows it.
[[nodiscard]] constexpr int graphErrorNumber(GraphError code) { return static_cast<int>(code); }

namespace LineStyle {
inline constexpr int solid = 0;
inline constexpr int dotted = 1;
inline constexpr int center = 2;
inline constexpr int dashed = 3;
inline constexpr int user = 4;   // the 16-bit pattern given to setLineStyle
inline constexpr int normalWidth = 1;
inline constexpr int thickWidth = 3;
}  // namespace LineStyle

namespace FillStyle {
inline constexpr int empty = 0;        // background colour
inline constexpr int solid = 1;
inline constexpr int line = 2;         // ---
inline constexpr int ltSlash = 3;      // thin ///
inline constexpr int slash = 4;        // thick ///
inline constexpr int bkSlash = 5;      // thick \\\ (backslashes)
inline constexpr int ltBkSlash = 6;    // thin \\\ (backslashes)
inline constexpr int hatch = 7;        // light grid
inline constexpr int xHatch = 8;       // cross hatch
inline constexpr int interleave = 9;
inline constexpr int wideDot = 10;
inline constexpr int closeDot = 11;
inline constexpr int user = 12;        // the pattern given to setFillPattern
}  // namespace FillStyle

namespace TextFont {
inline constexpr int defaultFont = 0;  // 8x8 bitmap
inline constexpr int sansSerif = 3;    // outline, through the registered door
}  // namespace TextFont

namespace TextJustify {
inline constexpr int left = 0;
inline constexpr int center = 1;
inline constexpr int right = 2;
inline constexpr int bottom = 0;
inline constexpr int top = 2;
}  // namespace TextJustify

struct GraphPoint {
    int x = 0;
    int y = 0;
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// A text drawn on the graphics screen and still to be seen there: where its
// box lies, what it says and in which colours, so that a terminal that shows
// the picture as coarse symbols can write it as text of its own.
struct GraphText {
    int left = 0;    // the box's outermost pixels
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string text;    // code page 437 bytes
    int color = 0;       // the ink's colour number
    int background = 0;  // the commonest colour of the box before the text was drawn
    int justify = 0;     // TextJustify: how the text was placed across (left, center, right)
    bool operator==(const GraphText&) const = default;
};

// The whole screen as colour numbers, row by row, with the colour each
// number shows, and the texts on it in the order they were drawn.
struct GraphPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width x height, top row first
    std::vector<Rgb> palette;          // maxColor + 1 entries
    std::vector<GraphText> texts;
};

struct GraphDetection {
    int driver = 0;  // GraphDriver number (GraphDriver::notDetected when there is none)
    int mode = 0;    // the driver's graphics mode
};

// What detection finds. `forced` is the value of TABULON_GRAPHICS (null or
// empty when unset): cga, ega, ega64, egamono, herc or vga (any case) name
// that adapter; none reports that no adapter was found; any other value gives
// GraphDriver::unsupported. Without a value the VGA is found.
GraphDetection detectAdapter(const char* forced);

// A short text for a result code, for reporting a failed start-up.
[[nodiscard]] const char* graphErrorMessage(GraphError code);

class GraphicsDevice {
public:
    // `adapterVariable` is the value of TABULON_GRAPHICS (or null), read by
    // detection.
    explicit GraphicsDevice(const char* adapterVariable = nullptr);

    // Installs the sans-serif font (not owned; it must outlive its use).
    // Returns GraphError::ok, or invalidFontNum for null.
    [[nodiscard]] GraphError registerFont(OutlineFont* font);

    // --- modes ---
    GraphDetection detectGraph() const;
    // Starts graphics in `mode` of `driver` (GraphDriver::detect: whatever
    // detectGraph finds, in its mode): clears the screen and sets every
    // default. Returns 0, GraphError::notDetected, invalidDriver or
    // invalidMode; on failure nothing changes.
    [[nodiscard]] GraphError initGraph(int driver, int mode);
    // Graphics off and the framebuffer released; initGraph may follow.
    void closeGraph();
    // Back to text: the picture is dropped, the driver and mode are kept.
    void restoreCrtMode();
    // Back into graphics in `mode` of the started driver, cleared and with
    // every default restored. Returns 0, GraphError::noInitGraph when
    // graphics was never started (or was closed), or invalidMode.
    [[nodiscard]] GraphError setGraphMode(int mode);
    int getGraphMode() const { return mode_; }
    int getDriver() const { return driver_; }
    bool isOpen() const { return open_; }
    bool inGraphicsMode() const { return graphicsMode_; }
    // The last error of a call that reports through it, which it then clears.
    [[nodiscard]] GraphError graphResult();
    // The BIOS number of the graphics mode while it is on (6 CGA, 16 EGA and
    // VGA, 15 EGA mono, 7 Hercules, which the BIOS leaves in its text mode);
    // -1 in text mode.
    int biosVideoMode() const;

    // --- geometry and colours (valid once started) ---
    int getMaxX() const { return width_ - 1; }
    int getMaxY() const { return height_ - 1; }
    int getMaxColor() const { return maxColor_; }
    // Width over height of one pixel on a 4:3 display, times 10000, and 10000.
    void getAspectRatio(int& xAspect, int& yAspect) const;
    void setColor(int color) { color_ = color; }
    int getColor() const { return color_; }
    // Colour number 0 shows as this colour of the 16-colour palette (the
    // monochrome adapters keep black); pixels keep the number 0.
    void setBkColor(int color);
    int getBkColor() const { return bkColor_; }

    // --- styles ---
    // style: LineStyle number; pattern: used by LineStyle::user, bit 15
    // first; thickness: 1 or 3. Anything else sets GraphError::error and
    // changes nothing.
    void setLineStyle(int style, std::uint16_t pattern, int thickness);
    // pattern: FillStyle number 0-11 (user through setFillPattern). Set bits
    // of a pattern take the fill colour and clear bits leave the pixel as it
    // was, so patterns over the plot area stay visible in any colour; the
    // empty style fills with colour 0.
    void setFillStyle(int pattern, int color);
    // Eight rows, top first, bit 7 leftmost; selects FillStyle::user.
    void setFillPattern(const std::uint8_t pattern[8], int color);
    // font: TextFont number; charSize 1-10 (clamped): the 8x8 font magnified
    // charSize times, the sans-serif font at an em size of charSize x 11 / 2
    // pixels (22 at size 4). An unregistered font sets
    // GraphError::invalidFontNum and the 8x8 font is used at that size.
    void setTextStyle(int font, int charSize);
    void setTextJustify(int horizontal, int vertical);

    // --- current position ---
    void moveTo(int x, int y);
    void moveRel(int dx, int dy);
    int getX() const { return x_; }
    int getY() const { return y_; }

    // --- drawing, clipped at the screen's edges, ignored in text mode ---
    void clearDevice();  // every pixel colour 0, current position (0, 0)
    void putPixel(int x, int y, int color);
    // Colour number of a pixel; 0 outside the screen and in text mode.
    int getPixel(int x, int y) const;
    // Lines in the current colour and line style, both ends included; thick
    // lines add a line on each side across their main direction.
    void line(int x1, int y1, int x2, int y2);
    void lineTo(int x, int y);  // from the current position, which moves
    void lineRel(int dx, int dy);
    void rectangle(int left, int top, int right, int bottom);
    // A filled rectangle without outline, corners in any order.
    void bar(int left, int top, int right, int bottom);
    // Lines through the points in turn (not closed).
    void drawPoly(std::span<const GraphPoint> points);
    // The closed polygon filled (even-odd, its edges included) with the fill
    // style, then outlined in the current colour and line style.
    void fillPoly(std::span<const GraphPoint> points);

    // --- text (code page 437 bytes) ---
    // At the current position, which moves on by the text's width when the
    // justification is left.
    // Each text is also remembered (GraphPicture::texts) while it can be
    // seen: a text drawn in the colour of what lies behind it (erasing one
    // drawn there before) is not, a text drawn with the same box as an
    // earlier one takes its place, a bar that covers a text's box removes
    // it, and clearing the screen or changing the mode forgets them all.
    void outText(std::string_view text);
    void outTextXY(int x, int y, std::string_view text);
    // Text boxes: the 8x8 font is 8 x charSize per character each way; the
    // sans-serif font is the sum of the advances wide and the capital height
    // high, its descenders hanging below the box. The justification places
    // the box's left edge, centre or right edge (and top, centre or bottom
    // edge) on the point, edges being the outermost pixels.
    int textWidth(std::string_view text);
    int textHeight(std::string_view text);

    // --- for the presenter and the picture writer ---
    // Empty in text mode.
    GraphPicture picture() const;
    // The colour each number shows (maxColor + 1 entries, entry 0 following
    // setBkColor).
    std::vector<Rgb> palette() const;
    // Hercules display memory at B000h: 4 banks of 8192 bytes; row r starts
    // at (r mod 4) x 8192 + (r / 4) x 90, 8 pixels a byte, bit 7 leftmost.
    // Empty for other adapters and in text mode.
    std::span<const std::uint8_t> displayMemory() const;
    // Grows whenever the picture may have changed.
    std::uint64_t revision() const { return revision_; }

private:
    // Takes on the geometry and colours of `mode` of `driver`; 0 or the
    // error code.
    [[nodiscard]] GraphError enterMode(int driver, int mode);
    void resetDefaults();
    void plot(int x, int y, int ink);
    // A line in the current colour and line style.
    void styledLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
    void fillPixel(int x, int y);
    void fillSpan(std::int64_t y, std::int64_t x1, std::int64_t x2);
    int ink(int color) const { return color & maxColor_; }
    bool outlineText() const { return font_ == TextFont::sansSerif && sansSerif_ != nullptr; }
    int outlinePixelSize() const { return charSize_ * 11 / 2; }
    void drawText(int x, int y, std::string_view text);
    // The commonest colour number of the pixels of a box.
    int commonestColor(int left, int top, int right, int bottom) const;

    std::optional<std::string> adapterVariable_;
    OutlineFont* sansSerif_ = nullptr;

    int driver_ = GraphDriver::detect;
    int mode_ = 0;
    bool open_ = false;
    bool graphicsMode_ = false;
    GraphError result_ = GraphError::ok;
    int width_ = 0;
    int height_ = 0;
    int maxColor_ = 0;
    int biosMode_ = -1;
    const Rgb* basePalette_ = nullptr;  // the mode's colours
    bool colorBackground_ = false;      // whether setBkColor shows
    bool hercules_ = false;
    std::vector<std::uint8_t> pixels_;  // one byte a pixel, Hercules aside
    std::vector<std::uint8_t> hercMemory_;
    std::vector<GraphText> texts_;

    int color_ = 0;
    int bkColor_ = 0;
    int lineStyle_ = LineStyle::solid;
    std::uint16_t linePattern_ = 0xFFFF;
    int thickness_ = LineStyle::normalWidth;
    int fillStyle_ = FillStyle::solid;
    int fillColor_ = 0;
    std::uint8_t userPattern_[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int font_ = TextFont::defaultFont;
    int charSize_ = 1;
    int justifyH_ = TextJustify::left;
    int justifyV_ = TextJustify::top;
    int x_ = 0;
    int y_ = 0;
    std::uint64_t revision_ = 0;
};
