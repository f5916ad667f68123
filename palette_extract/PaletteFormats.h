// The palette file formats that palette-extract writes. Each keeps the
// entries exactly as the colour table holds them; only the layout differs.
#pragma once

#include "PaletteTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PaletteFormat {
    RgbQuad,  // the viewer's own palette file: 256 entries of blue, green, red, reserved
    Rgb,      // 256 entries of red, green, blue
    Act,      // Adobe Color Table
    Jasc,     // Paint Shop Pro's JASC-PAL text
    Gpl,      // GIMP palette text
    Riff,     // Microsoft RIFF "PAL " with a LOGPALETTE
};

// The format of an -f name, in any case.
std::optional<PaletteFormat> PaletteFormatNamed(std::string_view name);
// Every name, in the order --help shows them: "rgbquad, rgb, ...".
std::string PaletteFormatNames();
// The extension that a palette of this format is given by default, with its dot.
const char* PaletteFormatExtension(PaletteFormat format);

struct Palette {
    TPaletteTable entries{};  // zero past count
    unsigned count = 0;       // the entries that the formats with a count list
    std::string name;         // the palette's name, for the formats that carry one
};

// A palette of the first entries of a colour table, as many as it has.
Palette PaletteOfTable(const std::vector<RGBQUAD>& table, std::string name);

// The whole file. rgbquad and rgb always hold 256 entries; the others hold
// `count` entries, act its 256 and then, only when the count is under 256,
// the count.
std::vector<std::uint8_t> EncodePalette(PaletteFormat format, const Palette& palette);

// The length of the well-formed UTF-8 sequence at text[at], or 0 where the
// byte there starts none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// Text that is valid UTF-8, with every other byte read as Latin-1, so that a
// file name from any code page fits a format that demands UTF-8.
std::string AsUtf8(std::string_view bytes);
