/*
 * Reads and writes palettes of bare hexadecimal colours, leaving the line parsing to
 * HexColourLines and only reordering the channels here.
 */
#include "Hex.h"

#include "PaletteFiles.h"

using namespace PaletteFiles;

namespace Hex {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "one RRGGBB a line, as palette sites offer them";

namespace {

PaletteInput Read(const ByteSource& source)
{
    PaletteInput palette;
    // RGBQUAD starts with blue, so the bytes go in from last to first: "#FF8000" parses to FF 80
    // 00 and becomes blue 00, green 80, red FF. No comment character is set, so a line such as ";
    // note" refuses the file.
    for (const std::vector<std::uint8_t>& colour :
         HexColourLines(source, {.bytes = 3, .shape = "RRGGBB", .prefix = '#'}))
        palette.table.push_back(RGBQUAD{colour[2], colour[1], colour[0], 0});
    if (palette.table.empty())
        throw ENoColorTable("a hex palette of 0 entries");
    return palette;
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout)
{
    std::vector<std::uint8_t> bytes;
    for (unsigned k = 0; k < palette.count; ++k) {
        const RGBQUAD& entry = palette.entries[k];
        constexpr const char* Digits = "0123456789abcdef";
        AppendText(bytes, HexByte(entry.rgbRed, Digits) + HexByte(entry.rgbGreen, Digits) +
                              HexByte(entry.rgbBlue, Digits) + "\n");
    }
    return bytes;
}

}  // namespace

constexpr FormatUnit Unit{"hex", Read, Write, ".hex", Help, {.count = true}, Encoding::Text};

}  // namespace Hex
