// A colour-table entry as people read colours: the one text that the cell
// hint and palette-extract's reports share.
#pragma once

#include "WinTypes.h"

#include <string>

// "#RRGGBB": red, green and blue as two upper-case hexadecimal digits each.
// The fourth byte plays no part in the colour.
std::string ColourText(const RGBQUAD& entry);
