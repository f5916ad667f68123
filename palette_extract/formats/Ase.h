// Adobe Swatch Exchange: "ASEF", version 1.0, a count of blocks, then blocks
// of a type, a length and data: colour entries, and the starts and ends of
// the groups that gather them. An entry has a UTF-16 name, a colour model
// and 32-bit float values. RGB and Gray entries are read; CMYK and LAB ones
// are refused, since no exact conversion of them to 8-bit RGB exists.
#pragma once

#include "FormatUnit.h"

namespace Ase {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

bool HasSignature(std::span<const std::uint8_t> head);

}  // namespace Ase
