#include "RgbQuad.h"

#include "PaletteFiles.h"

#include <algorithm>
#include <cstring>

namespace RgbQuad {

PaletteInput Read(const ByteSource& source)
{
    const std::vector<std::uint8_t> bytes = PaletteFiles::WholeFileOfSize(source, FileSize);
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

}  // namespace RgbQuad
