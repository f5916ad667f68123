// PCX: a 128-byte header holding a 16-colour palette at offset 16; a
// version-5 file of 8 bits in one plane ends with 0x0C and a 256-colour
// table. The pixels between the two are never read.
#include "ImagePalettes.h"
#include "InputBytes.h"

using namespace InputBytes;

namespace {

constexpr const char* Pcx = "PCX image";
constexpr std::size_t HeaderSize = 128;
constexpr std::size_t HeaderPaletteOffset = 16;
constexpr std::size_t EndTableSize = 1 + 256 * 3;  // the 0x0C marker and the table
constexpr std::uint8_t EndTableMarker = 0x0C;

// Header fields.
constexpr std::size_t Manufacturer = 0;  // always 10 (ZSoft)
constexpr std::size_t Version = 1;       // 0, 2, 3, 4 or 5
constexpr std::size_t Encoding = 2;      // 1: run-length; 0 is seen uncompressed
constexpr std::size_t BitsPerPixel = 3;  // of each plane: 1, 2, 4 or 8
constexpr std::size_t Planes = 65;

}  // namespace

bool LooksLikePcxHeader(std::span<const std::uint8_t> head)
{
    if (head.size() < 4 || head[Manufacturer] != 10)
        return false;
    const std::uint8_t version = head[Version];
    const std::uint8_t bits = head[BitsPerPixel];
    return (version == 0 || (version >= 2 && version <= 5)) && head[Encoding] <= 1 &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

PaletteInput ReadPcxPalette(const ByteSource& source)
{
    const std::vector<std::uint8_t> header = ReadRange(source, 0, HeaderSize);
    if (!LooksLikePcxHeader(header))
        RaiseInvalid(Pcx, "no PCX header");
    const unsigned bits = header[BitsPerPixel];
    const unsigned planes = header[Planes];
    if (planes < 1 || planes > 4)
        RaiseInvalid(Pcx, std::to_string(planes) + " planes");
    if (bits == 8 && planes == 1) {
        const std::uint64_t size = source.Size();
        if (header[Version] == 5 && size >= HeaderSize + EndTableSize) {
            const std::vector<std::uint8_t> end = ReadRange(source, size - EndTableSize, EndTableSize);
            if (end[0] == EndTableMarker)
                return {InputKind::Pcx, ThreeByteEntries(end.data() + 1, 256, ByteOrder::RedFirst),
                        "256-colour table at the end"};
        }
        throw ENoColorTable("an 8-bit PCX without the 256-colour table at its end");
    }
    const unsigned depth = bits * planes;
    if (depth > 4)
        throw ENoColorTable("a PCX of " + std::to_string(depth) + " bits per pixel");
    return {InputKind::Pcx,
            ThreeByteEntries(header.data() + HeaderPaletteOffset, std::size_t{1} << depth, ByteOrder::RedFirst),
            "header palette, " + std::to_string(depth) + " bpp"};
}
