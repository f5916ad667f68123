// One RRGGBB colour a line in hexadecimal, with an optional '#', as palette
// sites offer them. No signature: its extension tells it.
#pragma once

#include "FormatUnit.h"

namespace Hex {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

}  // namespace Hex
