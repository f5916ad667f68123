// The viewer's own palette file: the 256 entries of the palette table in
// 1024 bytes, blue, green, red and reserved, exactly as the table holds
// them; only the file's size and name tell it.
#pragma once

#include "FormatUnit.h"

namespace RgbQuad {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

inline constexpr std::uint64_t FileSize = 1024;

}  // namespace RgbQuad
