#include "Act.h"

#include "InputBytes.h"
#include "PaletteFiles.h"
#include "Rgb.h"

#include <algorithm>
#include <array>

using namespace InputBytes;

namespace Act {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "Adobe Color Table, 768 bytes; 772 with the count\n"
                                  "and the transparent index when the table has\n"
                                  "fewer than 256 entries or one transparent entry";

bool HasCountTrailer(const FileFacts& file)
{
    std::array<std::uint8_t, 4> trailer{};
    if (file.source.ReadAt(Rgb::FileSize, trailer) != trailer.size())
        return false;
    const unsigned count = (trailer[0] << 8) | trailer[1];
    return count >= 1 && count <= 256;
}

namespace {

PaletteInput Read(const ByteSource& source)
{
    if (source.Size() == Rgb::FileSize)
        return Rgb::Unit.read(source);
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

// The trailer only when the count is under 256 or an entry is transparent.
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout)
{
    std::vector<std::uint8_t> bytes = Rgb::Unit.write(palette, layout);
    // The trailer is there only to say that fewer entries are used or which
    // one is transparent; GIMP, for one, imports only the plain 768 bytes.
    // It names one entry: the first fully transparent one, whatever the
    // others' alpha, which is lost.
    const auto zero = std::find(palette.alpha.begin(), palette.alpha.end(), std::uint8_t{0});
    const std::optional<std::size_t> transparent =
        zero == palette.alpha.end() ? std::nullopt
                                    : std::optional(static_cast<std::size_t>(zero - palette.alpha.begin()));
    if (palette.count == palette.entries.size() && !transparent)
        return bytes;
    PaletteFiles::AppendUInt16BigEndian(bytes, palette.count);
    PaletteFiles::AppendUInt16BigEndian(bytes, transparent ? static_cast<std::uint32_t>(*transparent) : 0xFFFF);
    return bytes;
}

}  // namespace

constexpr FormatUnit Unit{"act", Read, Write, ".act", Help, {.count = true, .alpha = true}};

}  // namespace Act
