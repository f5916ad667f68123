// Where the command's modes take a table from. A file that Load reads (by
// its extension: bmp, ico, wmf, emf) is read exactly as Load reads it, so
// that what palette-extract writes from a bitmap is what Load copies. Any
// other file goes to the palette input readers, which tell its kind by its
// content first and its extension second. --merge and --check take Load's
// files only, as the walk does.
#pragma once

#include "PaletteInput.h"
#include "PictureColorTable.h"

#include <optional>
#include <string>
#include <vector>

bool LoadReadsFile(const std::string& path);

// What one input holds: a picture as Load reads it, or another file's table.
struct InputTable {
    std::optional<PictureColorTable> picture;
    std::optional<PaletteInput> other;

    const std::vector<RGBQUAD>& Table() const { return picture ? picture->colorTable : other->table; }
};

// Raises what Load raises for a file that Load reads, and what the palette
// input readers raise for any other. A file of an open folder is opened from
// there; path names it in messages.
InputTable ReadInputTable(const std::string& path, const FolderEntry& entry = {});
