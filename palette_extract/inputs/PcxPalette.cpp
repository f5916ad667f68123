// PCX: a 128-byte header holding a 16-colour palette at offset 16; a
// version-5 file of 8 bits in one plane ends with 0x0C and a 256-colour
// table. The pixels between the two are never decoded, but their run
// lengths are counted to find where they end: only a table after them is one.
#include "ImagePalettes.h"
#include "InputBytes.h"

#include <optional>
#include <vector>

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
constexpr std::size_t XMin = 4;          // the image window, 16 bits each, inclusive
constexpr std::size_t YMin = 6;
constexpr std::size_t XMax = 8;
constexpr std::size_t YMax = 10;
constexpr std::size_t Planes = 65;
constexpr std::size_t BytesPerLine = 66;  // of each plane, 16 bits

constexpr std::uint8_t RunFlags = 0xC0;  // a byte with both top bits set counts the run of the next one

// Where the pixel data ends: the rows' bytes (planes of bytes-per-line each)
// counted through the run lengths, or none when the file ends first. Runs
// may cross rows, as some writers let them.
std::optional<std::uint64_t> PixelDataEnd(const ByteSource& source, const std::vector<std::uint8_t>& header)
{
    if (ReadUInt16(&header[XMax]) < ReadUInt16(&header[XMin]) || ReadUInt16(&header[YMax]) < ReadUInt16(&header[YMin]))
        RaiseInvalid(Pcx, "an image window that ends before it starts");
    const std::uint64_t rows = std::uint64_t{ReadUInt16(&header[YMax])} - ReadUInt16(&header[YMin]) + 1;
    const std::uint64_t needed = rows * header[Planes] * ReadUInt16(&header[BytesPerLine]);
    const std::uint64_t size = source.Size();
    if (header[Encoding] == 0)
        return HeaderSize + needed <= size ? std::optional(HeaderSize + needed) : std::nullopt;
    std::vector<std::uint8_t> buffer(64 << 10);
    std::uint64_t offset = HeaderSize;
    std::uint64_t counted = 0;
    bool runValueNext = false;  // the byte at offset is the value of a run already counted
    while (counted < needed || runValueNext) {
        const std::size_t got = source.ReadAt(offset, buffer);
        if (got == 0)
            return std::nullopt;
        for (std::size_t k = 0; k < got; ++k) {
            ++offset;
            if (runValueNext) {
                runValueNext = false;
            } else if ((buffer[k] & RunFlags) == RunFlags) {
                counted += buffer[k] & ~RunFlags;
                runValueNext = true;
            } else {
                ++counted;
            }
            if (counted >= needed && !runValueNext)
                return offset;
        }
    }
    return offset;
}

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
    std::vector<std::uint8_t> header(HeaderSize);
    header.resize(source.ReadAt(0, header));
    if (!LooksLikePcxHeader(header))
        RaiseInvalid(Pcx, "no PCX header");
    if (header.size() < HeaderSize)
        RaiseInvalid(Pcx, "cut short in its 128-byte header");
    const unsigned bits = header[BitsPerPixel];
    const unsigned planes = header[Planes];
    if (planes < 1 || planes > 4)
        RaiseInvalid(Pcx, std::to_string(planes) + " planes");
    if (bits == 8 && planes == 1) {
        if (header[Version] != 5)
            throw ENoColorTable("an 8-bit PCX without the 256-colour table at its end");
        const std::uint64_t size = source.Size();
        const std::optional<std::uint64_t> pixelsEnd = PixelDataEnd(source, header);
        if (!pixelsEnd)
            throw ENoColorTable("a cut PCX");
        if (size >= *pixelsEnd + EndTableSize) {
            const std::vector<std::uint8_t> end = ReadRange(source, size - EndTableSize, EndTableSize);
            if (end[0] == EndTableMarker)
                return PaletteInputOf(ThreeByteEntries(end.data() + 1, 256, ByteOrder::RedFirst),
                                      "256-colour table at the end");
        } else if (size > *pixelsEnd && ReadRange(source, *pixelsEnd, 1)[0] == EndTableMarker) {
            throw ENoColorTable("a cut PCX");  // the marker, then less than a table
        }
        throw ENoColorTable("an 8-bit PCX without the 256-colour table at its end");
    }
    const unsigned depth = bits * planes;
    if (depth > 4)
        throw ENoColorTable("a PCX of " + std::to_string(depth) + " bits per pixel");
    return PaletteInputOf(
        ThreeByteEntries(header.data() + HeaderPaletteOffset, std::size_t{1} << depth, ByteOrder::RedFirst),
        "header palette, " + std::to_string(depth) + " bpp");
}
