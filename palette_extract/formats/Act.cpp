#include "Act.h"

#include "InputBytes.h"
#include "PaletteFiles.h"
#include "Rgb.h"

#include <array>

using namespace InputBytes;

namespace Act {

bool HasCountTrailer(const FileFacts& file)
{
    std::array<std::uint8_t, 4> trailer{};
    if (file.source.ReadAt(Rgb::FileSize, trailer) != trailer.size())
        return false;
    const unsigned count = (trailer[0] << 8) | trailer[1];
    return count >= 1 && count <= 256;
}

PaletteInput Read(const ByteSource& source)
{
    if (source.Size() == Rgb::FileSize)
        return Rgb::Read(source);
    const std::vector<std::uint8_t> bytes = PaletteFiles::WholeFileOfSize(source, WithCountFileSize);
    const std::uint16_t count = ReadUInt16BigEndian(bytes.data() + Rgb::FileSize);  // past the entries
    if (count == 0)
        throw ENoColorTable("an ACT whose count is 0");
    RequireFitsPalette(PaletteFiles::PaletteFile, count);
    PaletteInput palette = PaletteInputOf(ThreeByteEntries(bytes.data(), count, ByteOrder::RedFirst));
    // 0xFFFF says none; an index past the entries in use names none of them either.
    const std::uint16_t transparent = ReadUInt16BigEndian(bytes.data() + Rgb::FileSize + 2);
    if (transparent < count)
        palette.alpha = AlphaWithTransparentIndex(count, transparent);
    return palette;
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout)
{
    std::vector<std::uint8_t> bytes = Rgb::Write(palette, layout);
    // The trailer is there only to say that fewer entries are used or which
    // one is transparent; GIMP, for one, imports only the plain 768 bytes.
    // It holds one fully transparent entry; any other alpha is lost.
    const std::optional<std::size_t> transparent = TransparentIndexOf(palette.alpha);
    if (palette.count == palette.entries.size() && !transparent)
        return bytes;
    PaletteFiles::AppendUInt16BigEndian(bytes, palette.count);
    PaletteFiles::AppendUInt16BigEndian(bytes, transparent ? static_cast<std::uint32_t>(*transparent) : 0xFFFF);
    return bytes;
}

}  // namespace Act
