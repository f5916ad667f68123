// --used: a palette of the colours that a picture's pixels use, for the
// exact palette of a sprite that was saved as truecolour. The one mode that
// decodes pixels besides --check, with the decoders the project has: the
// bitmap reader, and stb for PNG, TGA and GIF, within the caps of Limits.h.
#pragma once

#include "PaletteInput.h"

#include <string>
#include <string_view>

// For a truecolour picture, its colours in the order of their first
// appearance in raster order, at most 256; for an indexed one, the entries
// that its pixels use, in index order. Raises Exception for a picture of
// more colours, saying how many, and for a file of another kind.
PaletteInput UsedColours(const std::string& path, const FolderEntry& entry = {});

// The same for bytes from anywhere, told by their extension (without the
// dot, any case) as a file's would be: what the fuzz target feeds.
PaletteInput UsedColoursOf(const ByteSource& source, std::string_view extension);
