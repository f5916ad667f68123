// The palette file formats that palette-extract writes, as the table of
// formats lists them. Each keeps the entries exactly as the colour table
// holds them; only the layout, and what else it keeps, differ.
#pragma once

#include "FormatTable.h"
#include "FormatUnit.h"
#include "PaletteInput.h"
#include "Unicode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The format of an -f name, in any case.
std::optional<PaletteFormat> PaletteFormatNamed(std::string_view name);
// Every name, in the order --help shows them, separated by ", ".
std::string PaletteFormatNames();
// The extension that a palette of this format is given by default, with its dot.
const char* PaletteFormatExtension(PaletteFormat format);
// Whether the format is text that a terminal shows as such.
bool IsTextFormat(PaletteFormat format);
// The lines of the -f block of --help that list the formats, the default marked.
std::string PaletteFormatHelp();

// A palette of the first entries of a colour table, as many as it has.
Palette PaletteOfTable(const std::vector<RGBQUAD>& table, std::string name);
// The same with the names and alpha that a palette input holds, and its own
// name where it has one: name is for one that has none.
Palette PaletteOfInput(const PaletteInput& input, std::string name);

// The whole file: `count` entries for a format that keeps a count, else all
// 256, in the format's layout. Raises Exception for a kind that is only read.
std::vector<std::uint8_t> EncodePalette(PaletteFormat format, const Palette& palette, SwatchLayout layout = {});
