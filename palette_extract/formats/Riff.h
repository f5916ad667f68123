// Microsoft's RIFF "PAL " file: "RIFF", a size, "PAL ", then chunks, of
// which "data" holds a LOGPALETTE of palVersion 0x0300, palNumEntries and
// PALETTEENTRY red, green, blue, flags.
#pragma once

#include "FormatUnit.h"

namespace Riff {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

bool HasSignature(std::span<const std::uint8_t> head);

}  // namespace Riff
