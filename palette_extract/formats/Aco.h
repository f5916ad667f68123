// Adobe Color swatches: a version-1 section of a count and entries of a
// colour space and four 16-bit values, then, in files of Photoshop 7 and
// later, a version-2 section of the same entries with their names, which is
// the one read. RGB, HSB and Gray entries are read; CMYK, Lab and the others
// are refused. No signature: its extension tells it.
#pragma once

#include "FormatUnit.h"

namespace Aco {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

}  // namespace Aco
