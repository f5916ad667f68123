// The png format: an indexed PNG whose PLTE is the palette, so that it reads
// back as a table, and whose pixels are the indices 0 to count - 1, so that
// it reads back as pixels too. Its reader is the picture's (PngPalette.cpp).
#pragma once

#include "FormatUnit.h"

#include <cstdint>
#include <vector>

// The squares of a swatch image are at most this wide: 16 of them make a
// picture of 1024 pixels a side, larger than anyone looks at a palette.
inline constexpr unsigned MaxSwatchSquareSide = 64;

namespace PngSwatch {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

}  // namespace PngSwatch
