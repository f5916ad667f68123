// GIF: a 6-byte signature, the 7-byte logical screen descriptor and, when its
// flag says so, the global colour table. The blocks are walked to the first
// image descriptor: its local table, where it has one, is the table that its
// pixels use, and so the picture's; else the global table is. Extensions on
// the way are stepped over sub-block by sub-block, and no image data is read.
// The graphic control extension before the first image gives its
// transparent index, which the blocks are walked for with a global table too.
// A file that ends before the first image descriptor does is refused, since
// a local table could have come after: only the trailer ends a GIF with its
// global table as the last word.
#include "ImagePalettes.h"
#include "InputBytes.h"
#include "Limits.h"

#include <cstring>
#include <optional>

using namespace InputBytes;

namespace {

constexpr const char* Gif = "GIF image";
constexpr std::uint64_t ScreenDescriptorEnd = 13;  // signature and logical screen descriptor
constexpr std::size_t ImageDescriptorSize = 9;     // after its 0x2C introducer
constexpr std::uint8_t ExtensionIntroducer = 0x21;
constexpr std::uint8_t ImageSeparator = 0x2C;
constexpr std::uint8_t Trailer = 0x3B;
constexpr std::uint8_t GraphicControlLabel = 0xF9;
constexpr std::size_t GraphicControlSize = 4;  // packed, delay (2 bytes), transparent index

// A packed field's table flag (bit 7) and size (bits 0-2: 2^(n+1) entries).
bool HasTable(std::uint8_t packed)
{
    return (packed & 0x80) != 0;
}

std::size_t TableEntries(std::uint8_t packed)
{
    return std::size_t{2} << (packed & 0x07);
}

// A table that the file cuts short is refused, saying which.
std::vector<RGBQUAD> TableAt(const ByteSource& source, std::uint64_t offset, std::uint8_t packed, const char* which)
{
    const std::size_t entries = TableEntries(packed);
    std::vector<std::uint8_t> bytes(3 * entries);
    if (source.ReadAt(offset, bytes) != bytes.size())
        RaiseInvalid(Gif, std::string("cut short in ") + which);
    return ThreeByteEntries(bytes.data(), entries, ByteOrder::RedFirst);
}

std::uint8_t ByteAt(const ByteSource& source, std::uint64_t offset)
{
    return ReadRange(source, offset, 1)[0];
}

}  // namespace

bool HasGifSignature(std::span<const std::uint8_t> head)
{
    return head.size() >= 6 &&
           (std::memcmp(head.data(), "GIF87a", 6) == 0 || std::memcmp(head.data(), "GIF89a", 6) == 0);
}

PaletteInput ReadGifPalette(const ByteSource& source)
{
    std::vector<std::uint8_t> screen(ScreenDescriptorEnd);
    screen.resize(source.ReadAt(0, screen));
    if (!HasGifSignature(screen))
        RaiseInvalid(Gif, "no GIF87a or GIF89a signature");
    if (screen.size() < ScreenDescriptorEnd)
        RaiseInvalid(Gif, "cut short in its logical screen descriptor");
    const std::uint8_t screenPacked = screen[10];
    std::optional<PaletteInput> global;
    std::uint64_t offset = ScreenDescriptorEnd;
    if (HasTable(screenPacked)) {
        global = PaletteInputOf(TableAt(source, ScreenDescriptorEnd, screenPacked, "its global table"), "global table");
        global->tableOffset = ScreenDescriptorEnd;
        offset += 3 * TableEntries(screenPacked);
    }
    // The transparent index of the first image, from the graphic control
    // extension before it.
    int transparent = -1;
    const auto withTransparency = [&](PaletteInput palette) {
        if (transparent >= 0 && static_cast<std::size_t>(transparent) < palette.table.size())
            palette.alpha = AlphaWithTransparentIndex(palette.table.size(), static_cast<std::size_t>(transparent));
        return palette;
    };
    std::optional<std::uint64_t> localOffset;  // where the first image's local table starts
    std::uint8_t localPacked = 0;
    try {
        for (std::uint32_t blocks = 0; blocks < Limits::MaxChunksBeforeTable; ++blocks) {
            const std::uint8_t introducer = ByteAt(source, offset);
            if (introducer == ImageSeparator) {
                const std::vector<std::uint8_t> descriptor = ReadRange(source, offset + 1, ImageDescriptorSize);
                const std::uint8_t imagePacked = descriptor[8];
                if (HasTable(imagePacked)) {
                    localOffset = offset + 1 + ImageDescriptorSize;
                    localPacked = imagePacked;
                    break;
                }
                if (global)
                    return withTransparency(std::move(*global));
                throw ENoColorTable("a GIF without a global table or a local table on its first image");
            }
            if (introducer == Trailer) {
                if (global)
                    return std::move(*global);
                throw ENoColorTable("a GIF without a global table or any image");
            }
            if (introducer != ExtensionIntroducer)
                RaiseInvalid(Gif, "block introducer " + std::to_string(introducer));
            const std::uint8_t label = ByteAt(source, offset + 1);
            // The label, then sub-blocks of a size byte and that many bytes, until a size of 0.
            offset += 2;
            if (label == GraphicControlLabel && ByteAt(source, offset) == GraphicControlSize) {
                const std::vector<std::uint8_t> control = ReadRange(source, offset + 1, GraphicControlSize);
                // The transparent colour flag, then the index.
                transparent = (control[0] & 0x01) != 0 ? control[3] : -1;
            }
            for (std::uint8_t size = ByteAt(source, offset); size != 0; size = ByteAt(source, offset)) {
                offset += 1 + std::uint64_t{size};
                if (++blocks >= Limits::MaxChunksBeforeTable)
                    break;
            }
            offset += 1;
        }
    } catch (const EReadError&) {
        // Where the file ends before the first image's descriptor does, a
        // local table may have followed, and the global one is not the
        // picture's for sure.
        throw ENoColorTable("a GIF cut short before the end of its first image descriptor");
    } catch (const EInvalidGraphic&) {
        // A global table stands on its own past blocks that are not GIF's.
        if (global)
            return std::move(*global);
        throw;
    }
    // The first image's pixels index its own table: read past the global one, a
    // local table that the file cuts short fails the file.
    if (localOffset) {
        PaletteInput local = PaletteInputOf(TableAt(source, *localOffset, localPacked, "the first image's local table"),
                                            "local table of the first image");
        local.tableOffset = *localOffset;
        return withTransparency(std::move(local));
    }
    if (global)
        return std::move(*global);
    // A named count: GCC 12 sees a false overlap (-Wrestrict) in a literal
    // plus a temporary string.
    const std::string limit = std::to_string(Limits::MaxChunksBeforeTable);
    RaiseInvalid(Gif, "more than " + limit + " blocks before the first image");
}
