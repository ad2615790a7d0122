// The door to the scalable sans-serif font. The graphics device draws its
// outline text through it; the platform supplies a FreeType one, tests a fake.
#pragma once

#include <cstdint>
#include <vector>

// One character rendered at one size: a grey-level coverage image placed
// against the pen position on the baseline.
struct GlyphBitmap {
    int width = 0;  // columns of the image
    int rows = 0;   // rows of the image
    int left = 0;   // columns from the pen position to the image's first column
    int top = 0;    // rows from the image's first row down to the baseline
    int advance = 0;  // columns the pen moves on after the character
    // rows x width coverage values, row by row, 0 (clear) to 255 (covered).
    std::vector<std::uint8_t> coverage;
};

class OutlineFont {
public:
    virtual ~OutlineFont() = default;
    // The glyph of a code page 437 character at an em size of `pixelSize`
    // pixels. A character the font cannot draw gives an empty image with the
    // advance of whatever stands in for it (0 when nothing does).
    virtual GlyphBitmap renderGlyph(std::uint8_t character, int pixelSize) = 0;
    // Rows that the capital letters rise above the baseline at that size.
    virtual int capHeight(int pixelSize) = 0;
};
