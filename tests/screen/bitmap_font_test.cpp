#include "screen/bitmap_font.h"

#include <gtest/gtest.h>

#include <map>

namespace {

bool blank(const BitmapGlyph& glyph) {
    for (std::uint8_t row : glyph) {
        if (row != 0) return false;
    }
    return true;
}

}  // namespace

// Every printable character has a glyph of its own, kept off the cell's edge
// columns so that neighbours never touch.
TEST(BitmapFont, PrintableGlyphs) {
    std::map<BitmapGlyph, int> seen;
    for (int c = 0x20; c <= 0x7E; ++c) {
        const BitmapGlyph& glyph = bitmapGlyph(static_cast<std::uint8_t>(c));
        EXPECT_EQ(blank(glyph), c == ' ') << char(c);
        const auto [where, fresh] = seen.emplace(glyph, c);
        EXPECT_TRUE(fresh) << char(c) << " looks like " << char(where->second);
        for (std::uint8_t row : glyph) EXPECT_EQ(row & 0x83, 0) << char(c);
    }
}

// Capitals and digits stand on the baseline; descenders reach the last row.
TEST(BitmapFont, Baseline) {
    struct Case { char c; bool lastRow; } cases[] = {
        {'A', false}, {'Z', false}, {'0', false}, {'9', false}, {'a', false}, {'x', false},
        {'g', true},  {'j', true},  {'p', true},  {'q', true},  {'y', true},
    };
    for (const Case& c : cases) {
        const BitmapGlyph& glyph = bitmapGlyph(static_cast<std::uint8_t>(c.c));
        EXPECT_NE(glyph[6] | glyph[5], 0) << c.c;
        EXPECT_EQ(glyph[7] != 0, c.lastRow) << c.c;
    }
}

TEST(BitmapFont, OtherBytesShowABox) {
    const BitmapGlyph& box = bitmapGlyph(0x00);
    EXPECT_EQ(box[0], 0x7C);
    EXPECT_EQ(box[3], 0x44);
    EXPECT_EQ(box[7], 0x00);
    for (int c : {0x01, 0x1F, 0x7F, 0x80, 0xFB, 0xFF}) {
        EXPECT_EQ(bitmapGlyph(static_cast<std::uint8_t>(c)), box) << c;
    }
}
