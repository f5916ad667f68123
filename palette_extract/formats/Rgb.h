// 768 bytes of red, green, blue: the 256 entries with nothing else, which
// only the file's size and name tell.
#pragma once

#include "FormatUnit.h"

namespace Rgb {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

inline constexpr std::uint64_t FileSize = 768;

}  // namespace Rgb
