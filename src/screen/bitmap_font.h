// The default text font of the graphics screen: 8x8 cells, printable ASCII.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int bitmapGlyphSize = 8;  // columns and rows of a cell

// Eight rows, top first; in each row bit 7 is the leftmost column.
using BitmapGlyph = std::array<std::uint8_t, bitmapGlyphSize>;

// The glyph of a character. Bytes outside 0x20-0x7E have no glyph of their
// own and show as a hollow box.
const BitmapGlyph& bitmapGlyph(std::uint8_t character);
