// GIMP palette text: the signature line, optional Name and Columns lines,
// comments after '#', then one "R G B name" line per entry.
#pragma once

#include "FormatUnit.h"

namespace Gpl {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

bool HasSignature(std::span<const std::uint8_t> head);

}  // namespace Gpl
