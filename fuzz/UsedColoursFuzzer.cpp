// Hostile bytes through what --used decodes: the pixels of bitmaps by the
// project's reader and of PNG, TGA and GIF pictures by stb, under the caps of
// Limits.h, with the tables rewritten to code indices as --used rewrites
// them, and the colours or entries counted. The same bytes go in under each
// extension that chooses a decoder.
#include "BitmapReader.h"
#include "HostileBytes.h"
#include "Limits.h"
#include "PaletteInput.h"
#include "PngDecoder.h"
#include "UsedColours.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

using HostileBytes::ReadExpectingOnlyReaderFailures;
using HostileBytes::Require;

namespace {

constexpr std::array<const char*, 5> Extensions{"bmp", "png", "gif", "tga", ""};

// As in the bitmap target, accepted pictures of more pixels than this are
// left undecoded for speed, unless FUZZ_ALL_SIZES is in the environment;
// over the cap they are refused before anything is allocated, which is cheap.
// Here each input is decoded under every extension and each pixel counted,
// so the budget is a sprite sheet's 512 by 512: at 2^24 a run made 80 inputs
// a second.
constexpr std::uint64_t PixelBudget = std::uint64_t{1} << 18;

// The pixels that the header of the kind chosen claims; 0 where none is read.
std::uint64_t ClaimedPixels(const ByteSource& source, std::span<const std::uint8_t> bytes, std::string_view extension)
{
    const auto little16 = [&](std::size_t at) { return std::uint64_t{bytes[at]} | std::uint64_t{bytes[at + 1]} << 8; };
    try {
        const std::optional<InputKind> kind =
            extension == "bmp" ? std::optional(InputKind::Bitmap) : DetectInputKind(source, extension);
        switch (kind.value_or(InputKind::Riff)) {
        case InputKind::Bitmap: {
            const DibHeader header = ReadBitmapFileInfo(source).dib.header;
            return std::uint64_t(std::abs(std::int64_t{header.width})) *
                   std::uint64_t(std::abs(std::int64_t{header.height}));
        }
        case InputKind::Png: {
            const std::optional<PngSize> size = ReadPngSize(bytes);
            return size ? std::uint64_t{size->width} * size->height : 0;
        }
        case InputKind::Gif:
            return bytes.size() >= 10 ? little16(6) * little16(8) : 0;  // the logical screen, stb's canvas
        case InputKind::Tga:
            return bytes.size() >= 16 ? little16(12) * little16(14) : 0;
        default:
            return 0;
        }
    } catch (const Exception&) {
        return 0;  // refused anyway
    }
}

bool WorthDecoding(const ByteSource& source, std::span<const std::uint8_t> bytes, std::string_view extension)
{
    static const bool allSizes = std::getenv("FUZZ_ALL_SIZES") != nullptr;
    const std::uint64_t pixels = ClaimedPixels(source, bytes, extension);
    return allSizes || pixels <= PixelBudget || pixels > Limits::MaxPixels;
}

void Check(const PaletteInput& used)
{
    Require(used.table.size() <= Limits::MaxColorTableEntries, "at most 256 colours");
    Require(used.alpha.empty() || used.alpha.size() == used.table.size(), "an alpha for each colour");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const MemorySource source(bytes);
    for (const char* extension : Extensions)
        if (WorthDecoding(source, bytes, extension))
            ReadExpectingOnlyReaderFailures([&] { Check(UsedColoursOf(source, extension)); });
    return 0;
}
