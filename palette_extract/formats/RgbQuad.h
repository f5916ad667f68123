// The viewer's own palette file: the 256 entries of the palette table in
// 1024 bytes, blue, green, red and reserved, exactly as the table holds
// them; only the file's size and name tell it.
#pragma once

#include "FormatUnit.h"

namespace RgbQuad {

inline constexpr std::uint64_t FileSize = 1024;

PaletteInput Read(const ByteSource& source);
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{.name = "rgbquad",
                                 .read = Read,
                                 .write = Write,
                                 .extension = ".pal",
                                 .help = "the viewer's 1024-byte palette file"};

}  // namespace RgbQuad
