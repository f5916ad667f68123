// The palette formats that palette-extract writes, read back, so that any
// of them converts to any other. Adobe's swatch files are in AdobeSwatches.h.
#pragma once

#include "ByteSource.h"
#include "PaletteInputTypes.h"

#include <span>

// "RIFF", a size, then "PAL ".
bool HasRiffPaletteSignature(std::span<const std::uint8_t> head);
// The first line of a JASC-PAL or a GIMP palette text.
bool HasJascSignature(std::span<const std::uint8_t> head);
bool HasGplSignature(std::span<const std::uint8_t> head);
// The first line that Paint.NET writes: "; paint.net Palette File".
bool HasPaintNetSignature(std::span<const std::uint8_t> head);
// A text that starts as a Paint.NET palette does, with a ';' comment or an
// AARRGGBB line: what a .txt must show to be read as one.
bool LooksLikePaintNetPalette(std::span<const std::uint8_t> head);

// Sizes of the formats without any signature.
inline constexpr std::uint64_t RgbFileSize = 768;
inline constexpr std::uint64_t ActWithCountFileSize = 772;
inline constexpr std::uint64_t RgbQuadFileSize = 1024;

// A RIFF "PAL " file's "data" chunk: a LOGPALETTE of palVersion 0x0300,
// palNumEntries and PALETTEENTRY red, green, blue, flags.
PaletteInput ReadRiffPalette(const ByteSource& source);
// JASC-PAL: the signature line, "0100", the count, then one "R G B" line per entry.
PaletteInput ReadJascPalette(const ByteSource& source);
// GIMP palette: the signature line, optional Name and Columns lines, comments
// after '#', then one "R G B name" line per entry.
PaletteInput ReadGplPalette(const ByteSource& source);
// Paint.NET: lines of ';' comments and of one AARRGGBB colour each, in hexadecimal.
PaletteInput ReadPaintNetPalette(const ByteSource& source);
// One RRGGBB colour a line in hexadecimal, with an optional '#'.
PaletteInput ReadHexPalette(const ByteSource& source);
// Adobe Color Table: 256 entries of red, green, blue; in the 772-byte form a
// big-endian count of the entries in use and a transparent index follow,
// 0xFFFF for none.
PaletteInput ReadActPalette(const ByteSource& source);
// 768 bytes of red, green, blue.
PaletteInput ReadRgbPalette(const ByteSource& source);
// The viewer's own 1024-byte file, every byte as the palette table holds it.
PaletteInput ReadRgbQuadPalette(const ByteSource& source);
