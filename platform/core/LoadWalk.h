// Load's walk of a folder, in the pieces that every walker of it shares: the
// window's Load, and palette-extract's folder inputs, --merge and --check.
// Each rule is here once, so that the walkers cannot drift apart.
#pragma once

#include "Graphics.h"
#include "PaletteTable.h"
#include "SysUtils.h"

#include <functional>
#include <span>
#include <string>

// Calls visit with each entry of folder and its path, in the folder
// search's order, "." and ".." left out. Returns 0, or the system's code
// when the folder cannot be searched; nothing is visited then.
int WalkFolder(const std::string& folder,
               const std::function<void(const TSearchRec& entry, const std::string& path)>& visit);

// The walk's overwrite rule: table's entries replace the first entries of
// palette, 256 at most; the others keep the values that earlier files left.
void CopyWalkTable(std::span<const RGBQUAD> table, TPaletteTable& palette);

// The steps of one entry of the walk, in its order: picture loads path, draw
// (when given) draws on the bitmap that it holds through its device context,
// and that bitmap's table is copied into palette by the overwrite rule.
// Raises what LoadFromFile raises, and EInvalidOperation ("Can only modify an
// image if it contains a bitmap") for a picture that holds no bitmap;
// palette is untouched then.
void LoadWalkStep(TPicture& picture, const std::string& path, TPaletteTable& palette,
                  const std::function<void(HDC dc)>& draw = {});
