// Code page 437 on terminals that cannot show Unicode: stand-ins for the PC
// glyphs of the cells.
#pragma once

#include <cstdint>

#include "screen/cp437.h"

// For terminals without Unicode: the VT100 line-drawing letter that draws the
// byte's glyph (box pieces, shades, blocks, arrows, degree, plus-minus, ...),
// or 0 when there is none.
char cp437LineDrawing(std::uint8_t byte);
// An ASCII character that stands in for the byte (itself for 0x20-0x7E).
char cp437AsciiFallback(std::uint8_t byte);
