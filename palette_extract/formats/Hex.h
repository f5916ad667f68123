// One RRGGBB colour a line in hexadecimal, with an optional '#', as palette
// sites offer them. No signature: its extension tells it.
#pragma once

#include "FormatUnit.h"

namespace Hex {

PaletteInput Read(const ByteSource& source);
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{.name = "hex",
                                 .read = Read,
                                 .write = Write,
                                 .extension = ".hex",
                                 .help = "one RRGGBB a line, as palette sites offer them",
                                 .keeps = {.count = true},
                                 .encoding = Encoding::Text};

}  // namespace Hex
