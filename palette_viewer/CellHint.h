// The text shown under the pointer over a cell of a palette grid.
#pragma once

#include "BitmapReader.h"
#include "WinTypes.h"

#include <optional>
#include <span>
#include <string>

// "Index 37: #302010 (R 48, G 32, B 16), reserved 0" for an entry that table
// holds; past its end, "Index 200: not in this picture's table (16 entries)",
// because a short table leaves those cells showing no colour of its own.
std::string CellHintText(int entry, std::span<const RGBQUAD> table);

// Over a bitmap that Load copied no table from, whose grid shows black:
// "Index 12: not from this picture, which has no colour table that Load
// copies (run-length encoded)", in the words that palette-extract uses.
std::string CellHintWithoutTable(int entry, const std::optional<DibHeader>& header);
