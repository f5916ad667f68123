/*
 * Copies the palette table to and from its file byte for byte, so the fourth byte of an entry
 * survives both ways.
 */
#include "RgbQuad.h"

#include "PaletteFiles.h"

#include <algorithm>
#include <cstring>

namespace RgbQuad {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "the viewer's 1024-byte palette file";

namespace {

PaletteInput Read(const ByteSource& source)
{
    const std::vector<std::uint8_t> bytes = PaletteFiles::WholeFileOfSize(source, FileSize);
    // 256 entries of 4 bytes take exactly the 1024 bytes that the size check lets through, so the
    // copy below cannot overrun.
    std::vector<RGBQUAD> table(256);
    std::memcpy(table.data(), bytes.data(), bytes.size());
    return PaletteInputOf(std::move(table));
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout)
{
    std::vector<std::uint8_t> bytes(sizeof(TPaletteTable));
    std::copy_n(reinterpret_cast<const std::uint8_t*>(palette.entries.data()), bytes.size(), bytes.begin());
    return bytes;
}

}  // namespace

constexpr FormatUnit Unit{"rgbquad", Read, Write, ".pal", Help};

}  // namespace RgbQuad
