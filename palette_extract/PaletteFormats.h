// The palette file formats that palette-extract writes. Each keeps the
// entries exactly as the colour table holds them; only the layout differs.
#pragma once

#include "PaletteInput.h"
#include "PaletteTable.h"
#include "Unicode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PaletteFormat {
    RgbQuad,   // the viewer's own palette file: 256 entries of blue, green, red, reserved
    Rgb,       // 256 entries of red, green, blue
    Act,       // Adobe Color Table
    Jasc,      // Paint Shop Pro's JASC-PAL text
    Gpl,       // GIMP palette text
    Riff,      // Microsoft RIFF "PAL " with a LOGPALETTE
    PaintNet,  // Paint.NET's text of AARRGGBB lines
    Hex,       // RRGGBB lines, as palette sites offer them
    Ase,       // Adobe Swatch Exchange
    Aco,       // Adobe Color swatches, version 1 then version 2 with names
    Png,       // an indexed PNG whose PLTE is the table and whose pixels are its indices
};

// The format of an -f name, in any case.
std::optional<PaletteFormat> PaletteFormatNamed(std::string_view name);
// Every name, in the order --help shows them: "rgbquad, rgb, ...".
std::string PaletteFormatNames();
// The extension that a palette of this format is given by default, with its dot.
const char* PaletteFormatExtension(PaletteFormat format);
// Whether the format is text that a terminal shows as such: jasc, gpl, paintnet, hex.
bool IsTextFormat(PaletteFormat format);

struct Palette {
    TPaletteTable entries{};  // zero past count
    unsigned count = 0;       // the entries that the formats with a count list
    std::string name;         // the palette's name, for the formats that carry one
    // The entries' own names, for gpl, ase and aco; an entry without one
    // (past the end, or empty) is "Index k" there.
    std::vector<std::string> entryNames;
    // Each entry's opacity, for the formats that hold it; empty when all are opaque.
    std::vector<std::uint8_t> alpha;

    // What an entry is called in a format that names entries.
    std::string EntryName(unsigned index) const;
    // 255 for an entry that the alpha leaves out.
    std::uint8_t Alpha(unsigned index) const { return index < alpha.size() ? alpha[index] : 0xFF; }
};

// A palette of the first entries of a colour table, as many as it has.
Palette PaletteOfTable(const std::vector<RGBQUAD>& table, std::string name);
// The same with the names and alpha that a palette input holds.
Palette PaletteOfInput(const PaletteInput& input, std::string name);

// How the png format lays its pixels out: one pixel per entry in one row,
// or squares of this side in rows of 16, for people to look at.
struct SwatchLayout {
    unsigned squareSide = 0;  // 0 for one row of single pixels
};

// The whole file. rgbquad and rgb always hold 256 entries; the others hold
// `count` entries, act its 256 and then the count and transparent index,
// when the count is under 256 or an entry is transparent.
std::vector<std::uint8_t> EncodePalette(PaletteFormat format, const Palette& palette, SwatchLayout layout = {});

// Text that is valid UTF-8, with every other byte read as Latin-1, so that a
// file name from any code page fits a format that demands UTF-8.
std::string AsUtf8(std::string_view bytes);
