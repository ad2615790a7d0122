/*
 * Emulates PC graphics adapters in memory. A forced adapter name, or VGA by default, picks a row
 * of the mode table, and entering that mode sizes either a byte-per-pixel buffer or a four-bank,
 * bit-per-pixel Hercules memory. The device holds the drawing state: colours, line and fill
 * styles, text style, justification and the current position. Every pixel a shape or text sets
 * goes through plot, which clips to the screen and bumps revision_. Setters report bad arguments
 * only through result_, which graphResult hands out and clears. Each drawn text is also recorded
 * with its box and the colour behind it, so picture() can return pixels, palette and texts
 * together.
 */
#include "screen/graphics_device.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "screen/bitmap_font.h"

namespace {

constexpr Rgb egaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
constexpr Rgb cgaPalette[2] = {{0x00, 0x00, 0x00}, {0x55, 0xFF, 0xFF}};
constexpr Rgb monoPalette[2] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}};

// Hercules display memory: four interleaved banks of 8192 bytes.
constexpr int hercBankSize = 8192;
constexpr int hercBanks = 4;

// The byte holding pixel (x, y): rows go round the banks, 8 pixels a byte.
std::size_t hercOffset(int x, int y, int width) {
    // Row y sits in bank y % 4, at row y / 4 of that bank. For example, pixel (10, 5) at width 720
    // is byte 8192 + 90 + 1 = 8283, bit 7 - 10 % 8.
    return static_cast<std::size_t>((y % hercBanks) * hercBankSize + (y / hercBanks) * (width / 8) + x / 8);
}

// Line patterns, bit 15 first.
constexpr std::uint16_t linePatterns[4] = {
    0xFFFF,  // solid
    0xCCCC,  // dotted
    0xFF18,  // center: long dash, short dash
    0xF0F0,  // dashed
};

// Fill patterns, eight rows top first, bit 7 leftmost; aligned to the screen
// so that neighbouring areas continue each other's pattern.
constexpr std::uint8_t fillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // line
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // thin slashes, 4 apart
    {0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1, 0x83},  // thick slashes, 8 apart
    {0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83, 0xC1},  // thick backslashes
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // thin backslashes
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // hatch: a light grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleave
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dots
};

using Wide = __int128;

// C++ division truncates toward zero, so an inexact negative quotient is moved down: floorDiv(-7,
// 2) gives -4, not -3.
std::int64_t floorDiv(Wide numerator, Wide denominator) {  // denominator > 0
    Wide q = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) --q;
    return static_cast<std::int64_t>(q);
}

// Likewise an inexact positive quotient is moved up: ceilDiv(7, 2) gives 4.
std::int64_t ceilDiv(Wide numerator, Wide denominator) {  // denominator > 0
    Wide q = numerator / denominator;
    if (numerator % denominator != 0 && numerator > 0) ++q;
    return static_cast<std::int64_t>(q);
}

// A line from (x1, y1) to (x2, y2), in pixels; its ends may lie far off the screen.
struct LineEnds {
    std::int64_t x1, y1, x2, y2;
};

// The pixels a line is drawn into: [0, width) x [0, height).
struct PixelArea {
    int width, height;
};

// Calls visit(x, y, step) for the pixels of the line that lie in the area;
// step counts the pixels from (x1, y1). The line is laid out from its end
// with the smaller coordinate along its main axis, so both directions give
// the same pixels; each pixel is the one nearest to the exact line, halves
// rounding away from that end.
template <typename Visit>
void forEachLinePixel(LineEnds line, PixelArea area, Visit visit) {
    const auto [x1, y1, x2, y2] = line;
    const auto [width, height] = area;
    // Steep lines swap the axes, so u runs along the longer extent and each u gets exactly one
    // pixel.
    const bool steep = std::llabs(y2 - y1) > std::llabs(x2 - x1);
    std::int64_t u1 = steep ? y1 : x1;
    std::int64_t v1 = steep ? x1 : y1;
    std::int64_t u2 = steep ? y2 : x2;
    std::int64_t v2 = steep ? x2 : y2;
    // The step counter is taken from the first given end, before any swap, so a line pattern
    // starts at (x1, y1) whichever way the line is laid out.
    const std::int64_t startU = u1;
    if (u1 > u2) {
        std::swap(u1, u2);
        std::swap(v1, v2);
    }
    const std::int64_t du = u2 - u1;
    const std::int64_t dv = std::llabs(v2 - v1);
    const std::int64_t sv = v2 >= v1 ? 1 : -1;
    // Only values of u inside the area are walked, so ends far off the screen cost no loop turns
    // beyond the area's width or height.
    const std::int64_t uLimit = (steep ? height : width) - 1;
    const std::int64_t vLimit = (steep ? width : height) - 1;
    const std::int64_t from = std::max<std::int64_t>(u1, 0);
    const std::int64_t to = std::min(u2, uLimit);
    for (std::int64_t u = from; u <= to; ++u) {
        const Wide i = u - u1;
        // offset is i * dv / du rounded with halves up, computed exactly as floor((2 i dv + du) /
        // (2 du)). From (0, 0) to (4, 1), i = 1 gives 6 / 8 = 0 and i = 2 gives 8 / 8 = 1. du is 0
        // only for a single point.
        const std::int64_t offset = du == 0 ? 0 : floorDiv(2 * i * dv + du, 2 * static_cast<Wide>(du));
        const std::int64_t v = v1 + sv * offset;
        // A pixel whose cross coordinate leaves the area is skipped, and the loop goes on because
        // the line may enter the area further along.
        if (v < 0 || v > vLimit) continue;
        const std::int64_t step = u >= startU ? u - startU : startU - u;
        if (steep) {
            visit(static_cast<int>(v), static_cast<int>(u), step);
        } else {
            visit(static_cast<int>(u), static_cast<int>(v), step);
        }
    }
}

// Only value is folded to lower case, so the table names must be written in lower case. Both
// strings must end together, so a prefix does not match.
bool sameName(const char* value, const char* name) {
    for (; *value != '\0' && *name != '\0'; ++value, ++name) {
        char c = *value;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *name) return false;
    }
    return *value == '\0' && *name == '\0';
}

// The graphics modes offered, one per driver.
struct ModeInfo {
    int driver;
    int mode;
    int width;
    int height;
    int colors;
    int biosMode;
    const Rgb* palette;
    bool colorBackground;  // whether setBkColor changes what colour 0 shows
};

// There is one entry per driver, so a lookup by driver alone finds the only mode that driver
// offers.
constexpr ModeInfo modes[] = {
    {GraphDriver::cga, 4, 640, 200, 2, 6, cgaPalette, true},
    {GraphDriver::ega, 1, 640, 350, 16, 0x10, egaPalette, true},
    {GraphDriver::ega64, 1, 640, 350, 4, 0x10, egaPalette, true},
    {GraphDriver::egaMono, 0, 640, 350, 2, 0x0F, monoPalette, false},
    {GraphDriver::hercMono, 0, 720, 348, 2, 7, monoPalette, false},
    {GraphDriver::vga, 1, 640, 350, 16, 0x10, egaPalette, true},
};

}  // namespace

GraphDetection detectAdapter(const char* forced) {
    // With no forced name, the adapter is taken to be VGA.
    int driver = GraphDriver::vga;
    if (forced != nullptr && forced[0] != '\0') {
        struct Name { const char* name; int driver; };
        static constexpr Name names[] = {
            {"cga", GraphDriver::cga},         {"ega", GraphDriver::ega},   {"ega64", GraphDriver::ega64},
            {"egamono", GraphDriver::egaMono}, {"herc", GraphDriver::hercMono}, {"vga", GraphDriver::vga},
            {"none", GraphDriver::notDetected},
        };
        // A name that matches no table entry gives unsupported. The match ignores case, so "HERC"
        // gives hercMono.
        driver = GraphDriver::unsupported;
        for (const Name& n : names) {
            if (sameName(forced, n.name)) driver = n.driver;
        }
    }
    for (const ModeInfo& m : modes) {
        if (m.driver == driver) return {driver, m.mode};
    }
    // Drivers without a mode entry, such as unsupported and notDetected, come back with mode 0.
    return {driver, 0};
}

const char* graphErrorMessage(GraphError code) {
    switch (code) {
    case GraphError::ok: return "No error";
    case GraphError::noInitGraph: return "Graphics not started";
    case GraphError::notDetected: return "No graphics adapter found";
    case GraphError::invalidDriver: return "Graphics adapter not supported";
    case GraphError::invalidMode: return "Graphics mode not offered by the adapter";
    case GraphError::invalidFontNum: return "Font not registered";
    // This covers GraphError::error and any other code.
    default: return "Graphics argument out of range";
    }
}

GraphicsDevice::GraphicsDevice(const char* adapterVariable) {
    // Without a variable, detection always falls back to VGA.
    if (adapterVariable != nullptr) adapterVariable_ = adapterVariable;
}

GraphError GraphicsDevice::registerFont(OutlineFont* font) {
    sansSerif_ = font;
    // A null font also clears the registered one, so sans-serif text is refused afterwards.
    return font != nullptr ? GraphError::ok : GraphError::invalidFontNum;
}

GraphDetection GraphicsDevice::detectGraph() const {
    return detectAdapter(adapterVariable_ ? adapterVariable_->c_str() : nullptr);
}

GraphError GraphicsDevice::enterMode(int driver, int mode) {
    const ModeInfo* found = nullptr;
    bool driverKnown = false;
    for (const ModeInfo& m : modes) {
        if (m.driver != driver) continue;
        driverKnown = true;
        if (m.mode == mode) found = &m;
    }
    // A driver found in the table with other modes is told apart from one not in the table at all.
    // On either failure, the current mode and drawing state stay untouched.
    if (found == nullptr) return driverKnown ? GraphError::invalidMode : GraphError::invalidDriver;
    driver_ = driver;
    mode_ = mode;
    width_ = found->width;
    height_ = found->height;
    maxColor_ = found->colors - 1;
    biosMode_ = found->biosMode;
    basePalette_ = found->palette;
    colorBackground_ = found->colorBackground;
    hercules_ = driver == GraphDriver::hercMono;
    graphicsMode_ = true;
    // Texts recorded for the old mode would not match the new pixels, so they are dropped.
    texts_.clear();
    // This sizes the pixel buffers, so it must follow the assignments of width, height and
    // hercules_.
    resetDefaults();
    return GraphError::ok;
}

GraphError GraphicsDevice::initGraph(int driver, int mode) {
    if (driver == GraphDriver::detect) {
        const GraphDetection found = detectGraph();
        // A negative detected driver ends here with notDetected. Any other driver without a mode
        // entry is reported by enterMode as invalidDriver.
        if (found.driver < 0) return result_ = GraphError::notDetected;
        driver = found.driver;
        mode = found.mode;
    }
    const GraphError result = enterMode(driver, mode);
    if (result != GraphError::ok) return result_ = result;
    // open_ is set only on success, and setGraphMode requires it.
    open_ = true;
    return result_ = GraphError::ok;
}

void GraphicsDevice::closeGraph() {
    // Clearing open_ makes a later setGraphMode fail with noInitGraph until initGraph runs again.
    open_ = false;
    graphicsMode_ = false;
    pixels_ = {};
    hercMemory_ = {};
    texts_.clear();
    ++revision_;
}

void GraphicsDevice::restoreCrtMode() {
    // Unlike closeGraph, this keeps open_, so setGraphMode can return to graphics. Nothing happens
    // when the device is already out of graphics.
    if (!graphicsMode_) return;
    graphicsMode_ = false;
    pixels_ = {};
    hercMemory_ = {};
    texts_.clear();
    ++revision_;
}

GraphError GraphicsDevice::setGraphMode(int mode) {
    if (!open_) return result_ = GraphError::noInitGraph;
    // Keeps the current driver and takes only a new mode; on success all drawing state is reset,
    // as initGraph does.
    return result_ = enterMode(driver_, mode);
}

GraphError GraphicsDevice::graphResult() {
    // An error is reported once, because reading it resets it to ok.
    return std::exchange(result_, GraphError::ok);
}

int GraphicsDevice::biosVideoMode() const {
    // Gives -1 outside graphics mode.
    return graphicsMode_ ? biosMode_ : -1;
}

void GraphicsDevice::getAspectRatio(int& xAspect, int& yAspect) const {
    yAspect = 10000;
    // xAspect is 10000 * 4 height / (3 width), rounded by adding half the divisor: 640 x 350 gives
    // 28,001,920 / 3840 = 7292. Before any mode, width_ is 0 and both values are 10000.
    xAspect = width_ == 0 ? 10000 : (2 * 10000 * 4 * height_ + 3 * width_) / (2 * 3 * width_);
}

void GraphicsDevice::setBkColor(int color) {
    bkColor_ = color;
    // The colour is not range-checked; palette() uses only its low four bits.
    ++revision_;
}

void GraphicsDevice::resetDefaults() {
    if (hercules_) {
        pixels_ = {};
        // Hercules memory always has all four banks, 32768 bytes, whatever the width.
        hercMemory_.assign(static_cast<std::size_t>(hercBanks * hercBankSize), 0);
    } else {
        hercMemory_ = {};
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    }
    // The drawing and fill colours start at the mode's highest colour.
    color_ = maxColor_;
    bkColor_ = 0;
    lineStyle_ = LineStyle::solid;
    linePattern_ = 0xFFFF;
    thickness_ = LineStyle::normalWidth;
    fillStyle_ = FillStyle::solid;
    fillColor_ = maxColor_;
    std::fill(std::begin(userPattern_), std::end(userPattern_), 0xFF);
    font_ = TextFont::defaultFont;
    charSize_ = 1;
    justifyH_ = TextJustify::left;
    justifyV_ = TextJustify::top;
    x_ = 0;
    y_ = 0;
    ++revision_;
}

void GraphicsDevice::setLineStyle(int style, std::uint16_t pattern, int thickness) {
    if (style < LineStyle::solid || style > LineStyle::user ||
        (thickness != LineStyle::normalWidth && thickness != LineStyle::thickWidth)) {
        result_ = GraphError::error;
        return;
    }
    lineStyle_ = style;
    // A predefined style takes its pattern from linePatterns by number; only the user style keeps
    // the given pattern.
    linePattern_ = style == LineStyle::user ? pattern : linePatterns[style];
    thickness_ = thickness;
}

void GraphicsDevice::setFillStyle(int pattern, int color) {
    // The user pattern is not accepted here; setFillPattern sets it together with its bytes. The
    // colour is not checked.
    if (pattern < FillStyle::empty || pattern >= FillStyle::user) {
        result_ = GraphError::error;
        return;
    }
    fillStyle_ = pattern;
    fillColor_ = color;
}

void GraphicsDevice::setFillPattern(const std::uint8_t pattern[8], int color) {
    // Reads exactly eight bytes from pattern.
    std::copy(pattern, pattern + 8, userPattern_);
    fillStyle_ = FillStyle::user;
    fillColor_ = color;
}

void GraphicsDevice::setTextStyle(int font, int charSize) {
    // A size of 0 becomes 1 and 12 becomes 10. The size is kept even when the font is refused.
    charSize_ = std::clamp(charSize, 1, 10);
    font_ = font;
    // Sans-serif is accepted only after registerFont has been given a font. Otherwise the default
    // font takes its place and the error is recorded.
    if (font != TextFont::defaultFont && !(font == TextFont::sansSerif && sansSerif_ != nullptr)) {
        result_ = GraphError::invalidFontNum;
        font_ = TextFont::defaultFont;
    }
}

void GraphicsDevice::setTextJustify(int horizontal, int vertical) {
    // Each of the two values must be 0, 1 or 2.
    if (horizontal < 0 || horizontal > 2 || vertical < 0 || vertical > 2) {
        result_ = GraphError::error;
        return;
    }
    justifyH_ = horizontal;
    justifyV_ = vertical;
}

void GraphicsDevice::moveTo(int x, int y) {
    // The position is not clipped and may lie off the screen.
    x_ = x;
    y_ = y;
}

void GraphicsDevice::moveRel(int dx, int dy) {
    x_ += dx;
    y_ += dy;
}

void GraphicsDevice::clearDevice() {
    // Buffer sizes, drawing styles and colours stay; only the pixels, the recorded texts and the
    // position are reset.
    std::fill(pixels_.begin(), pixels_.end(), 0);
    std::fill(hercMemory_.begin(), hercMemory_.end(), 0);
    texts_.clear();
    x_ = 0;
    y_ = 0;
    ++revision_;
}

void GraphicsDevice::plot(int x, int y, int ink) {
    // Pixels outside the screen, and any pixel outside graphics mode, are dropped without touching
    // revision_.
    if (!graphicsMode_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    ++revision_;
    if (hercules_) {
        std::uint8_t& byte = hercMemory_[hercOffset(x, y, width_)];
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        // Monochrome memory keeps one bit per pixel, and any nonzero ink sets it.
        byte = static_cast<std::uint8_t>(ink != 0 ? byte | bit : byte & ~bit);
    } else {
        // One byte per pixel, and the ink is stored as that byte.
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>(ink);
    }
}

void GraphicsDevice::putPixel(int x, int y, int color) {
    plot(x, y, ink(color));
}

int GraphicsDevice::getPixel(int x, int y) const {
    // Reads outside the screen, or outside graphics mode, give 0.
    if (!graphicsMode_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    if (hercules_) {
        const std::uint8_t byte = hercMemory_[hercOffset(x, y, width_)];
        return (byte >> (7 - x % 8)) & 1;
    }
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void GraphicsDevice::styledLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    const int colour = ink(color_);
    const std::uint16_t pattern = linePattern_;
    auto visit = [&](int x, int y, std::int64_t step) {
        // Bit 15 - step % 16 of the pattern decides each pixel. For example, dotted 0xCCCC draws
        // steps 0 and 1 and skips steps 2 and 3.
        if ((pattern >> (15 - step % 16)) & 1) plot(x, y, colour);
    };
    if (thickness_ == LineStyle::thickWidth) {
        // Two more lines beside it, across the main direction.
        const bool steep = std::llabs(y2 - y1) > std::llabs(x2 - x1);
        for (int side = -1; side <= 1; ++side) {
            const std::int64_t dx = steep ? side : 0;
            const std::int64_t dy = steep ? 0 : side;
            // Each of the three lines restarts the pattern at its own first end.
            forEachLinePixel({x1 + dx, y1 + dy, x2 + dx, y2 + dy}, {width_, height_}, visit);
        }
    } else {
        forEachLinePixel({x1, y1, x2, y2}, {width_, height_}, visit);
    }
}

void GraphicsDevice::line(int x1, int y1, int x2, int y2) {
    // The ints are widened to 64 bits, so the thick-line offsets cannot overflow at the int
    // limits.
    styledLine(x1, y1, x2, y2);
}

void GraphicsDevice::lineTo(int x, int y) {
    // The line is drawn from the current position, which then moves to the end point.
    styledLine(x_, y_, x, y);
    x_ = x;
    y_ = y;
}

void GraphicsDevice::lineRel(int dx, int dy) {
    lineTo(x_ + dx, y_ + dy);
}

void GraphicsDevice::rectangle(int left, int top, int right, int bottom) {
    // Each side starts its pattern at its first corner, in the order top, right, bottom, left.
    // Each corner is drawn by two sides.
    styledLine(left, top, right, top);
    styledLine(right, top, right, bottom);
    styledLine(right, bottom, left, bottom);
    styledLine(left, bottom, left, top);
}

void GraphicsDevice::fillPixel(int x, int y) {
    if (fillStyle_ == FillStyle::empty) {
        // The empty style paints colour 0 over the whole area rather than leaving the area as it
        // was.
        plot(x, y, 0);
        return;
    }
    const std::uint8_t* pattern = fillStyle_ == FillStyle::user ? userPattern_ : fillPatterns[fillStyle_];
    // The pattern is indexed by screen coordinates, not by the shape's corner, and pixels where
    // its bit is 0 are left as they were.
    if ((pattern[y & 7] >> (7 - (x & 7))) & 1) plot(x, y, ink(fillColor_));
}

void GraphicsDevice::fillSpan(std::int64_t y, std::int64_t x1, std::int64_t x2) {
    if (y < 0 || y >= height_) return;
    // The ends are clipped to the screen, and a span with x1 > x2 draws nothing.
    const std::int64_t from = std::max<std::int64_t>(x1, 0);
    const std::int64_t to = std::min<std::int64_t>(x2, width_ - 1);
    for (std::int64_t x = from; x <= to; ++x) fillPixel(static_cast<int>(x), static_cast<int>(y));
}

void GraphicsDevice::bar(int left, int top, int right, int bottom) {
    // The corners may be given in either order.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int from = std::max(top, 0);
    const int to = std::min(bottom, height_ - 1);
    for (int y = from; y <= to; ++y) fillSpan(y, left, right);
    // A recorded text lying wholly inside the bar has just been painted over, so its record is
    // removed; texts only partly covered stay.
    std::erase_if(texts_, [&](const GraphText& t) {
        return t.left >= left && t.right <= right && t.top >= top && t.bottom <= bottom;
    });
}

void GraphicsDevice::drawPoly(std::span<const GraphPoint> points) {
    if (points.empty()) return;
    // A single point is drawn as a one-pixel line, subject to the pattern's first bit.
    if (points.size() == 1) {
        styledLine(points[0].x, points[0].y, points[0].x, points[0].y);
        return;
    }
    // The last point is not joined back to the first.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        styledLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    }
}

void GraphicsDevice::fillPoly(std::span<const GraphPoint> points) {
    if (points.empty()) return;
    const std::size_t n = points.size();
    std::int64_t top = points[0].y;
    std::int64_t bottom = points[0].y;
    for (const GraphPoint& p : points) {
        top = std::min<std::int64_t>(top, p.y);
        bottom = std::max<std::int64_t>(bottom, p.y);
    }
    // Rows outside the screen are not scanned.
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, height_ - 1);

    // The inside: on each row the crossings of the edges, each edge counting
    // for the rows from its upper end up to but not including its lower end,
    // filled between pairs.
    struct Crossing { Wide numerator; Wide denominator; };  // x = numerator / denominator
    std::vector<Crossing> crossings;
    for (std::int64_t y = top; y <= bottom; ++y) {
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            GraphPoint a = points[i];
            GraphPoint b = points[(i + 1) % n];
            // Horizontal edges give no crossing; their pixels come from the edge pass below.
            if (a.y == b.y) continue;
            if (a.y > b.y) std::swap(a, b);
            // Half-open rows stop a vertex shared by two edges from counting twice on rows where
            // the outline passes straight through it.
            if (y < a.y || y >= b.y) continue;
            const Wide dy = static_cast<Wide>(b.y) - a.y;
            // The crossing x = a.x + (y - a.y)(b.x - a.x) / dy is kept as an exact fraction. Since
            // dy > 0, comparing cross products keeps the order.
            crossings.push_back({static_cast<Wide>(a.x) * dy + (y - a.y) * (static_cast<Wide>(b.x) - a.x), dy});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) {
            return p.numerator * q.denominator < q.numerator * p.denominator;
        });
        // Each pair fills inward, with the left crossing rounded up and the right one rounded
        // down, so only pixels at or inside the exact edges are filled. For example, the square
        // (0,0), (4,0), (4,4), (0,4) fills x 0-4 on rows 0-3; row 4 has no crossings, and the edge
        // pass covers it.
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            fillSpan(y, ceilDiv(crossings[k].numerator, crossings[k].denominator),
                     floorDiv(crossings[k + 1].numerator, crossings[k + 1].denominator));
        }
    }
    // The edges themselves belong to the polygon too (the outline may be
    // thinner, patterned or of another colour).
    for (std::size_t i = 0; i < n; ++i) {
        // Unlike drawPoly, this outline is closed, so the last point joins the first.
        const GraphPoint a = points[i];
        const GraphPoint b = points[(i + 1) % n];
        // Here the edges are painted with the fill pattern and colour, not the line style.
        forEachLinePixel({a.x, a.y, b.x, b.y}, {width_, height_},
                         [this](int x, int y, std::int64_t) { fillPixel(x, y); });
    }
    for (std::size_t i = 0; i < n; ++i) {
        const GraphPoint a = points[i];
        const GraphPoint b = points[(i + 1) % n];
        // The outline then goes over them in the line style and the drawing colour.
        styledLine(a.x, a.y, b.x, b.y);
    }
}

int GraphicsDevice::textWidth(std::string_view text) {
    // For example, "AB" at size 2 is 2 * 8 * 2 = 32 pixels wide.
    if (!outlineText()) return static_cast<int>(text.size()) * bitmapGlyphSize * charSize_;
    int width = 0;
    // Each glyph is rendered only to read its advance.
    for (char c : text) width += sansSerif_->renderGlyph(static_cast<std::uint8_t>(c), outlinePixelSize()).advance;
    return width;
}

int GraphicsDevice::textHeight(std::string_view) {
    // The text itself does not matter: the bitmap height depends only on the size, and the outline
    // height is the font's cap height.
    if (!outlineText()) return bitmapGlyphSize * charSize_;
    return sansSerif_->capHeight(outlinePixelSize());
}

void GraphicsDevice::drawText(int x, int y, std::string_view text) {
    if (!graphicsMode_ || text.empty()) return;
    const std::int64_t width = textWidth(text);
    const std::int64_t height = textHeight(text);
    std::int64_t left = x;
    // Center moves the start left by half the width, and right moves it by width - 1 so that the
    // last column lands on x. For example, width 16 right-justified at x 100 starts at 85.
    if (justifyH_ == TextJustify::center) left -= width / 2;
    if (justifyH_ == TextJustify::right) left -= width - 1;
    std::int64_t top = y;
    if (justifyV_ == TextJustify::center) top -= height / 2;
    if (justifyV_ == TextJustify::bottom) top -= height - 1;
    const int colour = ink(color_);
    // Remembered before its pixels change what lies behind it.
    GraphText shown;
    // The box is computed in 64 bits and may exceed the int range, so clamping to half that range
    // fits it into the record's ints.
    shown.left = static_cast<int>(std::clamp<std::int64_t>(left, INT_MIN / 2, INT_MAX / 2));
    shown.top = static_cast<int>(std::clamp<std::int64_t>(top, INT_MIN / 2, INT_MAX / 2));
    shown.right = static_cast<int>(std::clamp<std::int64_t>(left + width - 1, INT_MIN / 2, INT_MAX / 2));
    shown.bottom = static_cast<int>(std::clamp<std::int64_t>(top + height - 1, INT_MIN / 2, INT_MAX / 2));
    shown.text = std::string(text);
    shown.color = colour;
    // This is measured before the glyphs are drawn, so it is the colour behind the text.
    shown.background = commonestColor(shown.left, shown.top, shown.right, shown.bottom);
    shown.justify = justifyH_;
    // A text drawn at the same box replaces the older record.
    std::erase_if(texts_, [&](const GraphText& t) {
        return t.left == shown.left && t.top == shown.top && t.right == shown.right && t.bottom == shown.bottom;
    });
    // A text in the same colour as its background is not recorded.
    if (shown.background != colour) texts_.push_back(std::move(shown));
    auto put = [&](std::int64_t px, std::int64_t py) {
        if (px >= 0 && py >= 0 && px < width_ && py < height_) plot(static_cast<int>(px), static_cast<int>(py), colour);
    };

    if (!outlineText()) {
        const int scale = charSize_;
        std::int64_t cellLeft = left;
        for (char c : text) {
            const BitmapGlyph& glyph = bitmapGlyph(static_cast<std::uint8_t>(c));
            for (int row = 0; row < bitmapGlyphSize; ++row) {
                for (int column = 0; column < bitmapGlyphSize; ++column) {
                    if (((glyph[static_cast<std::size_t>(row)] >> (7 - column)) & 1) == 0) continue;
                    for (int dy = 0; dy < scale; ++dy) {
                        for (int dx = 0; dx < scale; ++dx) {
                            // Each set glyph bit becomes a scale-by-scale block.
                            put(cellLeft + column * scale + dx, top + row * scale + dy);
                        }
                    }
                }
            }
            // Cells are 8 * scale apart, whatever the character.
            cellLeft += bitmapGlyphSize * scale;
        }
        return;
    }

    // Anti-aliased coverage becomes ink where a pixel is at least half covered.
    const std::int64_t baseline = top + height;
    std::int64_t pen = left;
    for (char c : text) {
        const GlyphBitmap glyph = sansSerif_->renderGlyph(static_cast<std::uint8_t>(c), outlinePixelSize());
        for (int row = 0; row < glyph.rows; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                if (glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)] >= 128) {
                    put(pen + glyph.left + column, baseline - glyph.top + row);
                }
            }
        }
        pen += glyph.advance;
    }
}

void GraphicsDevice::outText(std::string_view text) {
    drawText(x_, y_, text);
    // Only left-justified text moves the position, by its width; centred or right-justified text
    // leaves the position where it was.
    if (justifyH_ == TextJustify::left) x_ += textWidth(text);
}

void GraphicsDevice::outTextXY(int x, int y, std::string_view text) {
    // The current position does not move.
    drawText(x, y, text);
}

std::vector<Rgb> GraphicsDevice::palette() const {
    if (basePalette_ == nullptr) return {};
    // Takes entries 0 to maxColor_, which for ega64 are the first four EGA colours.
    std::vector<Rgb> colours(basePalette_, basePalette_ + maxColor_ + 1);
    // On modes that change colour 0, that entry shows the EGA colour of bkColor_ & 15; for
    // example, background 17 shows entry 1.
    if (colorBackground_) colours[0] = egaPalette[bkColor_ & 15];
    return colours;
}

int GraphicsDevice::commonestColor(int left, int top, int right, int bottom) const {
    std::array<int, 256> counts{};
    // Only the part of the box that lies on the screen is counted.
    for (int y = std::max(top, 0); y <= std::min(bottom, height_ - 1); ++y) {
        for (int x = std::max(left, 0); x <= std::min(right, width_ - 1); ++x) ++counts[static_cast<std::size_t>(getPixel(x, y) & 0xFF)];
    }
    // Ties go to the lowest colour, and a box wholly off the screen gives 0.
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

GraphPicture GraphicsDevice::picture() const {
    GraphPicture picture;
    // Outside graphics mode the picture is left empty.
    if (!graphicsMode_) return picture;
    picture.width = width_;
    picture.height = height_;
    picture.palette = palette();
    picture.texts = texts_;
    if (!hercules_) {
        picture.pixels = pixels_;
        return picture;
    }
    // Hercules bits are expanded to one byte per pixel, 0 or 1, so callers see the same layout in
    // every mode.
    picture.pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(getPixel(x, y));
        }
    }
    return picture;
}

std::span<const std::uint8_t> GraphicsDevice::displayMemory() const {
    if (!graphicsMode_ || !hercules_) return {};
    // The span points into the live buffer and holds only until the buffer is reassigned by a mode
    // change, closeGraph or restoreCrtMode.
    return hercMemory_;
}
