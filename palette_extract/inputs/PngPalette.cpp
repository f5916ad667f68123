// PNG: the signature, then chunks of length (big-endian), type, data and the
// CRC of type and data. IHDR comes first; an indexed image has PLTE before
// its first IDAT, and its tRNS, the alpha of the entries, between the two.
// Only the chunks up to the image data are visited, and only IHDR, PLTE and
// tRNS are read; the others are stepped over by their length.
#include "Crc32.h"
#include "ImagePalettes.h"
#include "InputBytes.h"
#include "Limits.h"
#include "PngDecoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

using namespace InputBytes;

namespace {

constexpr const char* Png = "PNG image";
constexpr std::size_t SignatureSize = 8;
constexpr std::uint32_t IhdrLength = 13;
constexpr std::uint32_t IndexedColour = 3;
// The PNG format's own cap on a chunk's length.
constexpr std::uint32_t MaxChunkLength = 0x7FFFFFFFu;

struct Chunk {
    std::uint64_t offset;  // of its length field
    std::uint32_t length;
    std::array<char, 4> type;
    bool Is(const char* name) const { return std::equal(type.begin(), type.end(), name); }
};

Chunk ChunkAt(const ByteSource& source, std::uint64_t offset)
{
    const std::vector<std::uint8_t> head = ReadRange(source, offset, 8);
    Chunk chunk{offset, ReadUInt32BigEndian(head.data()), {}};
    std::copy_n(head.begin() + 4, 4, chunk.type.begin());
    if (chunk.length > MaxChunkLength)
        RaiseInvalid(Png, "chunk length over 2^31 - 1");
    return chunk;
}

// The chunk's data, once its CRC has matched.
std::vector<std::uint8_t> CheckedData(const ByteSource& source, const Chunk& chunk)
{
    const std::vector<std::uint8_t> bytes = ReadRange(source, chunk.offset + 4, 4 + std::size_t{chunk.length} + 4);
    const std::span<const std::uint8_t> typeAndData(bytes.data(), 4 + std::size_t{chunk.length});
    if (Crc32(typeAndData) != ReadUInt32BigEndian(bytes.data() + typeAndData.size()))
        RaiseInvalid(Png, std::string("CRC of ") + std::string(chunk.type.begin(), chunk.type.end()));
    return {bytes.begin() + 4, bytes.begin() + 4 + chunk.length};
}

const char* ColourTypeName(std::uint8_t colourType)
{
    switch (colourType) {
    case 0:
        return "greyscale";
    case 2:
        return "truecolour";
    case 4:
        return "greyscale with alpha";
    case 6:
        return "truecolour with alpha";
    default:
        return nullptr;
    }
}

// The alpha of each entry from a tRNS chunk between PLTE and the image data,
// the entries past its end opaque; empty when there is none. A tRNS of more
// entries than the table is no valid one, and is passed over as PNG
// decoders do, since the table itself is sound. A second PLTE on the way is
// refused: a PNG holds one, and which of two the pixels use would be a guess.
std::vector<std::uint8_t> AlphaAfterTable(const ByteSource& source, std::uint64_t offset, std::size_t entries)
{
    std::vector<std::uint8_t> alpha;
    bool alphaSeen = false;
    for (std::uint32_t visited = 0; visited < Limits::MaxChunksBeforeTable; ++visited) {
        std::optional<Chunk> chunk;
        try {
            chunk = ChunkAt(source, offset);
        } catch (const Exception&) {
            // Past a tRNS, a file that ends early has given what it holds.
            if (alphaSeen)
                break;
            throw;
        }
        if (chunk->Is("IDAT") || chunk->Is("IEND"))
            break;
        if (chunk->Is("PLTE"))
            RaiseInvalid(Png, "a second PLTE chunk");
        if (chunk->Is("tRNS") && !alphaSeen) {
            alphaSeen = true;
            if (chunk->length <= entries) {
                alpha = CheckedData(source, *chunk);
                alpha.resize(entries, 0xFF);
            }
        }
        offset += 12 + std::uint64_t{chunk->length};
    }
    return alpha;
}

}  // namespace

PaletteInput ReadPngPalette(const ByteSource& source)
{
    if (!HasPngSignature(ReadRange(source, 0, SignatureSize)))
        RaiseInvalid(Png, "no PNG signature");
    const Chunk header = ChunkAt(source, SignatureSize);
    if (!header.Is("IHDR") || header.length != IhdrLength)
        RaiseInvalid(Png, "IHDR is not the first chunk");
    const std::vector<std::uint8_t> ihdr = CheckedData(source, header);
    const std::uint8_t bitDepth = ihdr[8];
    const std::uint8_t colourType = ihdr[9];
    if (colourType != IndexedColour) {
        // A suggested palette of a truecolour image is no table of its pixels.
        if (const char* name = ColourTypeName(colourType))
            throw ENoColorTable(std::string("a ") + name + " PNG");
        RaiseInvalid(Png, "colour type " + std::to_string(colourType));
    }
    if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8)
        RaiseInvalid(Png, "bit depth " + std::to_string(bitDepth) + " of an indexed image");

    std::uint64_t offset = header.offset + 12 + header.length;
    for (std::uint32_t visited = 0; visited < Limits::MaxChunksBeforeTable; ++visited) {
        const Chunk chunk = ChunkAt(source, offset);
        if (chunk.Is("IDAT") || chunk.Is("IEND"))
            RaiseInvalid(Png, "no PLTE before the image data");
        if (chunk.Is("PLTE")) {
            if (chunk.length == 0 || chunk.length % 3 != 0)
                RaiseInvalid(Png, "PLTE of " + std::to_string(chunk.length) + " bytes");
            RequireFitsPalette(Png, chunk.length / 3);
            // The pixels can index no more entries than their depth counts.
            if (const std::uint32_t indexable = 1u << bitDepth; chunk.length / 3 > indexable)
                RaiseInvalid(Png, "PLTE of " + std::to_string(chunk.length / 3) + " entries, more than a " +
                                      std::to_string(bitDepth) + "-bit image indexes (" + std::to_string(indexable) +
                                      ")");
            const std::vector<std::uint8_t> plte = CheckedData(source, chunk);
            PaletteInput palette = PaletteInputOf(ThreeByteEntries(plte.data(), plte.size() / 3, ByteOrder::RedFirst),
                                                  std::to_string(bitDepth) + " bpp");
            palette.alpha = AlphaAfterTable(source, chunk.offset + 12 + chunk.length, palette.table.size());
            palette.tableOffset = chunk.offset + 8;
            return palette;
        }
        offset += 12 + std::uint64_t{chunk.length};
    }
    // A named count: GCC 12 sees a false overlap (-Wrestrict) in a literal
    // plus a temporary string.
    const std::string limit = std::to_string(Limits::MaxChunksBeforeTable);
    RaiseInvalid(Png, "more than " + limit + " chunks before PLTE");
}
