// GIMP palette text: the signature line, optional Name and Columns lines,
// comments after '#', then one "R G B name" line per entry.
#pragma once

#include "FormatUnit.h"

namespace Gpl {

bool HasSignature(std::span<const std::uint8_t> head);
PaletteInput Read(const ByteSource& source);
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{.name = "gpl",
                                 .read = Read,
                                 .write = Write,
                                 .extension = ".gpl",
                                 .help = "GIMP palette text, with the entries' names",
                                 .keeps = {.count = true, .names = true},
                                 .encoding = Encoding::Text};

}  // namespace Gpl
