// Adobe Color Table: 256 entries of red, green, blue; in the 772-byte form a
// big-endian count of the entries in use and a transparent index follow,
// 0xFFFF for none. No signature: its name and size tell it.
#pragma once

#include "FormatUnit.h"

namespace Act {

inline constexpr std::uint64_t WithCountFileSize = 772;

// The four bytes past the entries name a count of 1 to 256.
bool HasCountTrailer(const FileFacts& file);

PaletteInput Read(const ByteSource& source);
// The trailer only when the count is under 256 or an entry is transparent.
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{.name = "act",
                                 .read = Read,
                                 .write = Write,
                                 .extension = ".act",
                                 .help = "Adobe Color Table, 768 bytes; 772 with the count\n"
                                         "and the transparent index when the table has\n"
                                         "fewer than 256 entries or one transparent entry",
                                 .keeps = {.count = true, .alpha = true}};

}  // namespace Act
