// TGA: an 18-byte header, an image ID of its stated length, then the colour
// map. Only types 1 (colour-mapped) and 9 (colour-mapped, run-length) index
// their map; the map's first index shifts its entries, and the indices
// before it stay zero, so that entry k is the colour of pixel value k.
#include "ImagePalettes.h"
#include "InputBytes.h"

#include <algorithm>

using namespace InputBytes;

namespace {

constexpr const char* Tga = "TGA image";
constexpr std::size_t HeaderSize = 18;

// Header fields.
constexpr std::size_t IdLength = 0;
constexpr std::size_t ColorMapType = 1;  // 0 none, 1 present
constexpr std::size_t ImageType = 2;
constexpr std::size_t FirstEntryIndex = 3;    // 16 bits, little-endian
constexpr std::size_t ColorMapLength = 5;     // 16 bits
constexpr std::size_t ColorMapEntrySize = 7;  // bits: 15, 16, 24 or 32

bool IsColorMappedType(std::uint8_t type)
{
    return type == 1 || type == 9;
}

bool IsKnownEntrySize(std::uint8_t bits)
{
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// A 5-bit channel widened to the nearest 8-bit value: 31 is 255, and each
// step is 255/31, rounded.
std::uint8_t Widen5(unsigned value)
{
    return static_cast<std::uint8_t>((value * 255 + 15) / 31);
}

}  // namespace

bool LooksLikeColorMappedTgaHeader(std::span<const std::uint8_t> head)
{
    return head.size() >= HeaderSize && head[ColorMapType] == 1 && IsColorMappedType(head[ImageType]) &&
           IsKnownEntrySize(head[ColorMapEntrySize]) && ReadUInt16(&head[ColorMapLength]) != 0;
}

PaletteInput ReadTgaPalette(const ByteSource& source)
{
    const std::vector<std::uint8_t> header = ReadRange(source, 0, HeaderSize);
    const std::uint8_t type = header[ImageType];
    if (header[ColorMapType] == 0)
        throw ENoColorTable("a TGA of type " + std::to_string(type) + " without a colour map");
    if (header[ColorMapType] != 1)
        RaiseInvalid(Tga, "colour map type " + std::to_string(header[ColorMapType]));
    if (!IsColorMappedType(type))
        throw ENoColorTable("a TGA of type " + std::to_string(type) + ", whose pixels do not index its map");
    const std::uint8_t entryBits = header[ColorMapEntrySize];
    if (!IsKnownEntrySize(entryBits))
        RaiseInvalid(Tga, "colour map entries of " + std::to_string(entryBits) + " bits");
    const std::uint32_t first = ReadUInt16(&header[FirstEntryIndex]);
    const std::uint32_t length = ReadUInt16(&header[ColorMapLength]);
    if (length == 0)
        throw ENoColorTable("a TGA whose colour map has no entries");
    RequireFitsPalette(Tga, std::uint64_t{first} + length);

    const std::size_t entryBytes = (entryBits + 7) / 8;
    const std::vector<std::uint8_t> map = ReadRange(source, HeaderSize + header[IdLength], entryBytes * length);
    std::vector<RGBQUAD> table(first + length);
    std::vector<std::uint8_t> alpha(first + length, 0xFF);
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint8_t* entry = map.data() + entryBytes * k;
        RGBQUAD& colour = table[first + k];
        if (entryBytes == 2) {
            // ARRRRRGG GGGBBBBB, little-endian; the top bit is an attribute, not a colour.
            const unsigned value = ReadUInt16(entry);
            colour = RGBQUAD{Widen5(value & 0x1F), Widen5((value >> 5) & 0x1F), Widen5((value >> 10) & 0x1F), 0};
        } else {
            // Blue, green, red, and for 32 bits an alpha.
            colour = RGBQUAD{entry[0], entry[1], entry[2], 0};
            if (entryBytes == 4)
                alpha[first + k] = entry[3];
        }
    }
    PaletteInput palette = PaletteInputOf(std::move(table), std::to_string(entryBits) + "-bit entries");
    palette.tableOffset = HeaderSize + header[IdLength];
    // Writers that have no alpha leave the fourth byte zero: a map that is
    // all transparent says nothing, and is taken as opaque.
    const bool noneSet = std::all_of(alpha.begin() + first, alpha.end(), [](std::uint8_t a) { return a == 0; });
    const bool allOpaque = std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a == 0xFF; });
    if (!noneSet && !allOpaque)
        palette.alpha = std::move(alpha);
    return palette;
}
