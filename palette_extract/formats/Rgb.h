// 768 bytes of red, green, blue: the 256 entries with nothing else, which
// only the file's size and name tell.
#pragma once

#include "FormatUnit.h"

namespace Rgb {

inline constexpr std::uint64_t FileSize = 768;

PaletteInput Read(const ByteSource& source);
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{
    .name = "rgb", .read = Read, .write = Write, .extension = ".rgb", .help = "768 bytes of red, green, blue"};

}  // namespace Rgb
