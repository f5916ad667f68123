// Adobe Color swatches: a version-1 section of a count and entries of a
// colour space and four 16-bit values, then, in files of Photoshop 7 and
// later, a version-2 section of the same entries with their names, which is
// the one read. RGB, HSB and Gray entries are read; CMYK, Lab and the others
// are refused. No signature: its extension tells it.
#pragma once

#include "FormatUnit.h"

namespace Aco {

PaletteInput Read(const ByteSource& source);
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{.name = "aco",
                                 .read = Read,
                                 .write = Write,
                                 .extension = ".aco",
                                 .help = "Adobe Color swatches, version 1 then version 2\n"
                                         "with the entries' names",
                                 .keeps = {.count = true, .names = true}};

}  // namespace Aco
