#include "Hex.h"

#include "PaletteFiles.h"

using namespace PaletteFiles;

namespace Hex {

namespace {

// Every line is a colour, with or without its '#'.
std::optional<std::string_view> ColourText(std::string_view line)
{
    if (line.front() == '#')
        line.remove_prefix(1);
    return line;
}

}  // namespace

PaletteInput Read(const ByteSource& source)
{
    PaletteInput palette;
    for (const std::vector<std::uint8_t>& colour : HexColourLines(source, 3, ColourText, "RRGGBB"))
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

}  // namespace Hex
