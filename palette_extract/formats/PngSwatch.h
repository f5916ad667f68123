// The png format: an indexed PNG whose PLTE is the palette, so that it reads
// back as a table, and whose pixels are the indices 0 to count - 1, so that
// it reads back as pixels too. Its reader is the picture's (PngPalette.cpp).
#pragma once

#include "FormatUnit.h"
#include "ImagePalettes.h"

#include <cstdint>
#include <vector>

// The squares of a swatch image are at most this wide: 16 of them make a
// picture of 1024 pixels a side, larger than anyone looks at a palette.
inline constexpr unsigned MaxSwatchSquareSide = 64;

namespace PngSwatch {

// One row of one pixel per entry for a squareSide of 0; else squares of
// that side, 16 to a row, the cells past the last entry of index 0. Entries
// that are not opaque go to a tRNS chunk. Raises Exception for a palette of
// no entries, which PLTE cannot hold.
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{.name = "png",
                                 .read = ReadPngPalette,
                                 .write = Write,
                                 .extension = ".png",
                                 .help = "an indexed PNG of one pixel per entry, whose\n"
                                         "table is the palette, with each entry's alpha",
                                 .keeps = {.count = true, .alpha = true}};

}  // namespace PngSwatch
