// Paint Shop Pro's JASC-PAL text: the signature line, "0100", the count,
// then one "R G B" line per entry.
#pragma once

#include "FormatUnit.h"

namespace Jasc {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

bool HasSignature(std::span<const std::uint8_t> head);

}  // namespace Jasc
