/*
 * Turns a palette into a bare run of red, green, blue bytes and back; no header, count or fourth
 * byte is stored, so an entry takes 3 bytes.
 */
#include "Rgb.h"

#include "InputBytes.h"
#include "PaletteFiles.h"

namespace Rgb {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "768 bytes of red, green, blue";

namespace {

PaletteInput Read(const ByteSource& source)
{
    const std::vector<std::uint8_t> bytes = PaletteFiles::WholeFileOfSize(source, FileSize);
    return PaletteInputOf(InputBytes::ThreeByteEntries(bytes.data(), 256, InputBytes::ByteOrder::RedFirst));
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(3 * palette.entries.size());
    // Goes through entries, not count, so a 3-colour palette still fills 768 bytes.
    for (const RGBQUAD& entry : palette.entries)
        PaletteFiles::AppendRedGreenBlue(bytes, entry);
    return bytes;
}

}  // namespace

constexpr FormatUnit Unit{"rgb", Read, Write, ".rgb", Help};

}  // namespace Rgb
