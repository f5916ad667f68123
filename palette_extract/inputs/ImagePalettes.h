// The colour tables of PNG, GIF, PCX, TGA and bitmap pictures, from their
// headers and tables alone. Each raises what PaletteInput.h lists.
#pragma once

#include "ByteSource.h"
#include "PaletteInputTypes.h"

#include <span>

// "BM", a bitmap file's signature.
bool HasBitmapSignature(std::span<const std::uint8_t> head);
// "GIF87a" or "GIF89a".
bool HasGifSignature(std::span<const std::uint8_t> head);
// A PCX header's fixed fields: manufacturer 10, a known version and depth.
bool LooksLikePcxHeader(std::span<const std::uint8_t> head);
// A colour-mapped TGA header (map present, type 1 or 9, a known entry size).
bool LooksLikeColorMappedTgaHeader(std::span<const std::uint8_t> head);

// The PLTE chunk of an indexed PNG, with the CRCs of IHDR and PLTE checked.
PaletteInput ReadPngPalette(const ByteSource& source);
// The global colour table, or else the local table of the first image.
PaletteInput ReadGifPalette(const ByteSource& source);
// The 256-colour table at the end of a version-5 8-bit file, or the 16-colour header palette.
PaletteInput ReadPcxPalette(const ByteSource& source);
// The colour map of a colour-mapped TGA, each entry widened to 8 bits a channel.
PaletteInput ReadTgaPalette(const ByteSource& source);
// The table that Load copies from a bitmap file, under whatever name.
PaletteInput ReadBitmapPalette(const ByteSource& source);
