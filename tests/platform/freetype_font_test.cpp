#include "platform/freetype_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "screen/graphics_device.h"

namespace {

// DejaVu Sans as fontconfig finds it; null (the test skips) when the fonts
// are not installed.
std::unique_ptr<FreeTypeFont> dejaVuSans() {
    std::unique_ptr<FreeTypeFont> font = FreeTypeFont::open("DejaVu Sans");
    if (!font || font->familyName() != "DejaVu Sans") return nullptr;
    return font;
}

int inkedCount(const GlyphBitmap& glyph) {
    return static_cast<int>(std::count_if(glyph.coverage.begin(), glyph.coverage.end(),
                                          [](std::uint8_t c) { return c >= 128; }));
}

}  // namespace

TEST(FreeTypeFont, RendersDejaVuSans) {
    std::unique_ptr<FreeTypeFont> font = dejaVuSans();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";

    // Capitals take about 0.73 of the em.
    EXPECT_EQ(font->capHeight(22), 16);
    EXPECT_EQ(font->capHeight(11), 8);

    const GlyphBitmap h = font->renderGlyph('H', 22);
    EXPECT_EQ(h.top, 16);
    EXPECT_EQ(h.rows, 16);
    EXPECT_GT(inkedCount(h), 40);
    EXPECT_EQ(h.coverage.size(), static_cast<std::size_t>(h.width * h.rows));

    EXPECT_GT(font->renderGlyph('W', 22).advance, font->renderGlyph('i', 22).advance);
    const GlyphBitmap space = font->renderGlyph(' ', 22);
    EXPECT_EQ(inkedCount(space), 0);
    EXPECT_GT(space.advance, 0);

    // Descenders hang below the baseline.
    const GlyphBitmap g = font->renderGlyph('g', 22);
    EXPECT_GT(g.rows - g.top, 2);

    // Bytes are code page 437: 0x82 is e acute, whose accent rises above the e.
    const GlyphBitmap e = font->renderGlyph('e', 22);
    const GlyphBitmap eAcute = font->renderGlyph(0x82, 22);
    EXPECT_GT(eAcute.top, e.top + 2);
    EXPECT_EQ(eAcute.advance, e.advance);
}

TEST(FreeTypeFont, MissingFileGivesNoFont) {
    EXPECT_EQ(FreeTypeFont::openFile("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(FreeTypeFont::openFile("/etc/hostname"), nullptr);
}

// The graph title as the finished graph draws it: size 4, centred on
// (maxX / 2, 10).
TEST(FreeTypeFont, GraphTitleOnTheDevice) {
    std::unique_ptr<FreeTypeFont> font = dejaVuSans();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    GraphicsDevice device;
    ASSERT_EQ(device.initGraph(GraphDriver::detect, 0), GraphError::ok);
    ASSERT_EQ(device.registerFont(font.get()), GraphError::ok);
    device.setTextStyle(TextFont::sansSerif, 4);
    device.setTextJustify(TextJustify::center, TextJustify::center);
    EXPECT_EQ(device.textHeight("Tabulon Version 1.2"), 16);
    const int width = device.textWidth("Tabulon Version 1.2");
    EXPECT_GT(width, 150);
    EXPECT_LT(width, 300);
    EXPECT_LT(device.textWidth(std::string(30, 'M')), 640);  // the longest title fits

    device.setColor(4);
    device.outTextXY(device.getMaxX() / 2, 10, "Tabulon Version 1.2");
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (int y = 0; y <= device.getMaxY(); ++y) {
        for (int x = 0; x <= device.getMaxX(); ++x) {
            const int colour = device.getPixel(x, y);
            if (colour == 0) continue;
            EXPECT_EQ(colour, 4);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The capitals stand on rows 2-17; the lower case "b" and "l" rise a
    // row higher, and nothing here descends far.
    EXPECT_GE(top, 1);
    EXPECT_LE(top, 2);
    EXPECT_EQ(bottom, 17);
    EXPECT_NEAR((left + right) / 2.0, 319.5, 3.0);
    EXPECT_NEAR(right - left + 1, width, 4);
}
