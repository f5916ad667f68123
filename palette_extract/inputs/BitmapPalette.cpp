#include "BitmapReader.h"
#include "ImagePalettes.h"

bool HasBitmapSignature(std::span<const std::uint8_t> head)
{
    return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
}

PaletteInput ReadBitmapPalette(const ByteSource& source)
{
    const BitmapFileInfo info = ReadBitmapFileInfo(source);
    std::vector<RGBQUAD> table = info.dib.ReportedColorTable();
    // As for a bitmap under its own name: no palette of black for a table that is not there.
    if (table.empty())
        throw ENoColorTable("a bitmap of " + std::to_string(info.dib.header.bitCount) +
                            " bits per pixel with no table that Load copies");
    return PaletteInputOf(std::move(table), std::to_string(info.dib.header.bitCount) + " bpp");
}
