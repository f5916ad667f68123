// Paint Shop Pro's JASC-PAL text: the signature line, "0100", the count,
// then one "R G B" line per entry.
#pragma once

#include "FormatUnit.h"

namespace Jasc {

bool HasSignature(std::span<const std::uint8_t> head);
PaletteInput Read(const ByteSource& source);
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{.name = "jasc",
                                 .read = Read,
                                 .write = Write,
                                 .extension = ".pal",
                                 .help = "JASC-PAL text",
                                 .keeps = {.count = true},
                                 .encoding = Encoding::Text};

}  // namespace Jasc
