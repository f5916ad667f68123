#include "UsedColours.h"

#include "BitmapReader.h"
#include "Crc32.h"
#include "InputBytes.h"
#include "Limits.h"
#include "PngDecoder.h"
#include "SysUtils.h"

#include <algorithm>
#include <unordered_set>

namespace {

// ---- Indexed pictures: which entries the pixels use ----

// The decoders give colours, not indices, and two entries may share a
// colour. So the table is rewritten before decoding, entry k to the colour
// of blue k, and each pixel's blue is then its index.
std::uint8_t IndexOfCodedPixel(std::uint32_t pixel)
{
    return static_cast<std::uint8_t>(pixel & 0xFF);
}

// stb leaves a GIF's transparent pixels undrawn, clear, whatever their index.
enum class ClearPixels { HoldIndices, AreTheTransparentIndex };

PaletteInput EntriesUsed(const PaletteInput& input, const Raster& indices, ClearPixels clear = ClearPixels::HoldIndices)
{
    std::vector<bool> used(input.table.size(), false);
    const std::optional<std::size_t> transparent = TransparentIndexOf(input.alpha);
    for (const std::uint32_t pixel : indices.Pixels()) {
        if (clear == ClearPixels::AreTheTransparentIndex && (pixel >> 24) == 0) {
            if (transparent)
                used[*transparent] = true;
            continue;
        }
        if (const std::size_t index = IndexOfCodedPixel(pixel); index < used.size())
            used[index] = true;
    }
    PaletteInput palette{input.kind, {}, "entries used"};
    for (std::size_t k = 0; k < used.size(); ++k) {
        if (!used[k])
            continue;
        palette.table.push_back(input.table[k]);
        if (!input.alpha.empty())
            palette.alpha.push_back(input.alpha[k]);
    }
    if (std::all_of(palette.alpha.begin(), palette.alpha.end(), [](std::uint8_t a) { return a == 0xFF; }))
        palette.alpha.clear();
    return palette;
}

// The pixels a decoder gave, or the file refused as the readers refuse it.
Raster DecodedPixels(std::optional<Raster> raster, const char* format)
{
    if (!raster)
        InputBytes::RaiseInvalid(format, "its pixels do not decode");
    return std::move(*raster);
}

void WriteBigEndian32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = value >> 24, at[1] = (value >> 16) & 0xFF, at[2] = (value >> 8) & 0xFF, at[3] = value & 0xFF;
}

// Red, green, blue entries at offset, as in PNG's PLTE and GIF's tables.
void CodeThreeByteEntries(std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::size_t entries)
{
    for (std::size_t k = 0; k < entries; ++k) {
        bytes[offset + 3 * k] = 0;
        bytes[offset + 3 * k + 1] = 0;
        bytes[offset + 3 * k + 2] = static_cast<std::uint8_t>(k);
    }
}

Raster IndicesOfPng(std::vector<std::uint8_t> bytes, const PaletteInput& input)
{
    CodeThreeByteEntries(bytes, input.tableOffset, input.table.size());
    // The chunk's CRC, over its type and data, is made to match again.
    const std::size_t typeAt = input.tableOffset - 4;
    const std::size_t crcAt = input.tableOffset + 3 * input.table.size();
    WriteBigEndian32(bytes.data() + crcAt, Crc32(std::span(bytes.data() + typeAt, crcAt - typeAt)));
    return DecodedPixels(DecodePng(bytes), "PNG image");
}

Raster IndicesOfGif(std::vector<std::uint8_t> bytes, const PaletteInput& input)
{
    CodeThreeByteEntries(bytes, input.tableOffset, input.table.size());
    return DecodedPixels(DecodeTgaOrGif(bytes), "GIF image");
}

// A 5-bit channel as stb widens it, narrowed back.
unsigned Narrow5(std::uint32_t eightBits)
{
    return (eightBits * 31 + 127) / 255;
}

Raster IndicesOfTga(std::vector<std::uint8_t> bytes, const PaletteInput& input)
{
    constexpr std::size_t FirstEntryIndex = 3, ColorMapLength = 5, ColorMapEntrySize = 7;
    const std::size_t first = ReadUInt16(&bytes[FirstEntryIndex]);
    const std::size_t length = ReadUInt16(&bytes[ColorMapLength]);
    const std::size_t entryBytes = (bytes[ColorMapEntrySize] + 7) / 8;
    for (std::size_t k = 0; k < length; ++k) {
        std::uint8_t* entry = bytes.data() + input.tableOffset + entryBytes * k;
        const std::size_t index = first + k;
        if (entryBytes == 2) {
            // 5 bits of blue and 3 of green hold the index: ARRRRRGG GGGBBBBB.
            const unsigned value = ((index >> 5) << 5) | (index & 0x1F);
            entry[0] = value & 0xFF, entry[1] = value >> 8;
        } else {
            entry[0] = static_cast<std::uint8_t>(index), entry[1] = 0, entry[2] = 0;
            if (entryBytes == 4)
                entry[3] = 0xFF;
        }
    }
    Raster raster = DecodedPixels(DecodeTgaOrGif(bytes), "TGA image");
    if (entryBytes == 2) {
        for (int y = 0; y < raster.Height(); ++y)
            for (std::uint32_t& pixel : std::span(raster.Row(y), raster.Width()))
                pixel = (Narrow5((pixel >> 8) & 0xFF) << 5) | Narrow5(pixel & 0xFF);
    }
    return raster;
}

// ---- Truecolour pictures: their colours in order of first appearance ----

PaletteInput ColoursInOrder(InputKind kind, const Raster& raster)
{
    // Opaque colours in a set of one bit each, 2 MiB; the others, which few
    // pictures have many of, in a hash set.
    std::vector<bool> opaqueSeen(std::size_t{1} << 24, false);
    std::unordered_set<std::uint32_t> othersSeen;
    std::uint64_t colours = 0;
    PaletteInput palette{kind, {}, "colours used"};
    for (const std::uint32_t pixel : raster.Pixels()) {
        const bool opaque = (pixel >> 24) == 0xFF;
        if (opaque ? opaqueSeen[pixel & 0xFFFFFF] : othersSeen.count(pixel) != 0)
            continue;
        if (opaque)
            opaqueSeen[pixel & 0xFFFFFF] = true;
        else
            othersSeen.insert(pixel);
        if (++colours > Limits::MaxColorTableEntries)
            continue;  // counted on, for the message
        palette.table.push_back(RGBQUAD{static_cast<std::uint8_t>(pixel & 0xFF),
                                        static_cast<std::uint8_t>((pixel >> 8) & 0xFF),
                                        static_cast<std::uint8_t>((pixel >> 16) & 0xFF), 0});
        palette.alpha.push_back(static_cast<std::uint8_t>(pixel >> 24));
    }
    if (colours > Limits::MaxColorTableEntries)
        throw Exception("the picture uses " + std::to_string(colours) + " colours, more than the " +
                        std::to_string(Limits::MaxColorTableEntries) + " a palette holds");
    if (othersSeen.empty())
        palette.alpha.clear();
    return palette;
}

std::vector<std::uint8_t> WholeFile(const ByteSource& source)
{
    // No decoder may take a buffer larger than this; a picture file that is
    // larger holds more than the decoders would take anyway.
    if (source.Size() > Limits::MaxDecodeBufferBytes)
        throw Exception("a picture of " + std::to_string(source.Size()) + " bytes, more than the decoders take");
    return InputBytes::ReadRange(source, 0, static_cast<std::size_t>(source.Size()));
}

// A picture that is indexed or truecolour as its header says: the entries
// that its pixels use, or, where it has no table, its colours in order.
PaletteInput IndexedOrTruecolourUsed(InputKind kind, std::vector<std::uint8_t> bytes,
                                     Raster (*indicesOf)(std::vector<std::uint8_t>, const PaletteInput&),
                                     std::optional<Raster> (*decode)(std::span<const std::uint8_t>), const char* format)
{
    const MemorySource source(bytes);
    try {
        const PaletteInput input = ReadPaletteInput(kind, source);
        return EntriesUsed(input, indicesOf(std::move(bytes), input));
    } catch (const ENoColorTable&) {
        return ColoursInOrder(kind, DecodedPixels(decode(bytes), format));
    }
}

}  // namespace

PaletteInput UsedColours(const std::string& path, const FolderEntry& entry)
{
    const FileSource file(path, entry);
    return UsedColoursOf(file, ExtractFileExtension(path));
}

PaletteInput UsedColoursOf(const ByteSource& file, std::string_view named)
{
    constexpr const char* UsedReadsOnly = "--used reads the pixels of PNG, TGA, BMP and GIF pictures only";
    const std::string extension = LowerCaseAnsi(std::string(named));
    const std::optional<InputKind> kind =
        extension == "bmp" ? std::optional(InputKind::Bitmap) : DetectInputKind(file, extension);
    if (!kind)
        throw Exception(UsedReadsOnly);
    switch (*kind) {
    case InputKind::Bitmap: {
        const BitmapFileInfo info = ReadBitmapFileInfo(file);
        if (info.dib.header.bitCount > 8)
            return ColoursInOrder(InputKind::Bitmap, DecodeDibPixels(info.dib, file, info.pixelOffset));
        PaletteInput input{InputKind::Bitmap, info.dib.colorTable, {}};
        DibInfo coded = info.dib;
        for (std::size_t k = 0; k < coded.colorTable.size(); ++k)
            coded.colorTable[k] = RGBQUAD{static_cast<std::uint8_t>(k), 0, 0, 0};
        return EntriesUsed(input, DecodeDibPixels(coded, file, info.pixelOffset));
    }
    case InputKind::Png:
        return IndexedOrTruecolourUsed(InputKind::Png, WholeFile(file), IndicesOfPng, DecodePng, "PNG image");
    case InputKind::Gif: {
        std::vector<std::uint8_t> bytes = WholeFile(file);
        const MemorySource source(bytes);
        const PaletteInput input = ReadPaletteInput(InputKind::Gif, source);
        return EntriesUsed(input, IndicesOfGif(std::move(bytes), input), ClearPixels::AreTheTransparentIndex);
    }
    case InputKind::Tga:
        return IndexedOrTruecolourUsed(InputKind::Tga, WholeFile(file), IndicesOfTga, DecodeTgaOrGif, "TGA image");
    default:
        throw Exception(UsedReadsOnly);
    }
}
