// Microsoft's RIFF "PAL " file: "RIFF", a size, "PAL ", then chunks, of
// which "data" holds a LOGPALETTE of palVersion 0x0300, palNumEntries and
// PALETTEENTRY red, green, blue, flags.
#pragma once

#include "FormatUnit.h"

namespace Riff {

bool HasSignature(std::span<const std::uint8_t> head);
PaletteInput Read(const ByteSource& source);
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{.name = "riff",
                                 .read = Read,
                                 .write = Write,
                                 .extension = ".pal",
                                 .help = "Microsoft RIFF \"PAL \"",
                                 .keeps = {.count = true}};

}  // namespace Riff
