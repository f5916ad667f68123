#include "PngDecoder.h"

#include "Limits.h"
#include "StbImageAllocation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

// Declarations only: the implementation is compiled in StbImage.cpp.
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

// The most that any one allocation by stb may take during the decode under
// way on this thread; zero outside a decode.
thread_local std::size_t allocationCap = 0;

}  // namespace

void* StbImageMalloc(std::size_t size)
{
    return size <= allocationCap ? std::malloc(size) : nullptr;
}

void* StbImageRealloc(void* pointer, std::size_t size)
{
    return size <= allocationCap ? std::realloc(pointer, size) : nullptr;
}

namespace {

constexpr std::array<std::uint8_t, 8> PngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The signature, then the IHDR chunk: length, type, width, height, and five
// one-byte fields this reader leaves to stb.
constexpr std::size_t HeaderChunkEnd = 8 + 4 + 4 + 13;
constexpr std::uint32_t HeaderChunkLength = 13;
// PNG sizes are 31-bit numbers.
constexpr std::uint32_t MaxPngDimension = 0x7FFFFFFF;

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

}  // namespace

std::optional<PngSize> ReadPngSize(std::span<const std::uint8_t> bytes)
{
    if (!HasPngSignature(bytes) || bytes.size() < HeaderChunkEnd)
        return std::nullopt;
    const std::uint8_t* chunk = bytes.data() + PngSignature.size();
    if (ReadBigEndian32(chunk) != HeaderChunkLength || !std::equal(chunk + 4, chunk + 8, "IHDR"))
        return std::nullopt;
    const PngSize size{ReadBigEndian32(chunk + 8), ReadBigEndian32(chunk + 12)};
    if (size.width == 0 || size.height == 0 || size.width > MaxPngDimension || size.height > MaxPngDimension)
        return std::nullopt;
    return size;
}

namespace {

// stb guesses the inflated size from the header and doubles its buffer each
// time the data runs past it, up to 4 GiB. An honest image needs at most
// twice its largest buffer (16-bit RGBA and a filter byte a row) or twice its
// compressed data; more than that is a deflate bomb, and the decode fails
// instead of growing. No buffer may pass Limits::MaxDecodeBufferBytes either.
class AllocationCap {
public:
    AllocationCap(PngSize size, std::size_t compressedBytes)
    {
        const std::uint64_t largestBuffer = std::uint64_t{size.width} * size.height * 8 + size.height;
        const std::uint64_t cap = 2 * std::max<std::uint64_t>(largestBuffer, compressedBytes) + (64 << 10);
        allocationCap = static_cast<std::size_t>(std::min<std::uint64_t>(cap, Limits::MaxDecodeBufferBytes));
    }
    ~AllocationCap() { allocationCap = 0; }
    AllocationCap(const AllocationCap&) = delete;
    AllocationCap& operator=(const AllocationCap&) = delete;
};

// stb copies each IDAT chunk into a buffer that it allocates on the first
// chunk with data; an empty IDAT before that one has it copy zero bytes to a
// null pointer, which C leaves undefined. Empty IDAT chunks carry nothing,
// so such a file is decoded without them. Gives nothing when there are none.
std::optional<std::vector<std::uint8_t>> WithoutEmptyDataChunks(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t ChunkHeader = 8;     // length, type
    constexpr std::size_t ChunkOverhead = 12;  // length, type, CRC
    if (!HasPngSignature(bytes))
        return std::nullopt;
    std::vector<std::pair<std::size_t, std::size_t>> kept;  // [begin, end) ranges
    std::size_t keptFrom = 0;
    bool anyDropped = false;
    for (std::size_t at = PngSignature.size(); bytes.size() - at >= ChunkHeader;) {
        const std::uint64_t length = ReadBigEndian32(bytes.data() + at);
        // stb acts on a chunk's header before it reads the CRC, so an empty
        // IDAT is dropped even when its CRC is cut off.
        if (length == 0 && std::equal(bytes.data() + at + 4, bytes.data() + at + 8, "IDAT")) {
            kept.emplace_back(keptFrom, at);
            keptFrom = std::min(at + ChunkOverhead, bytes.size());
            anyDropped = true;
        }
        if (length + ChunkOverhead > bytes.size() - at)
            break;  // a chunk cut short: stb stops there too
        at += ChunkOverhead + length;
    }
    if (!anyDropped)
        return std::nullopt;
    kept.emplace_back(keptFrom, bytes.size());
    std::vector<std::uint8_t> rebuilt;
    for (const auto& [begin, end] : kept)
        rebuilt.insert(rebuilt.end(), bytes.begin() + begin, bytes.begin() + end);
    return rebuilt;
}

Raster RasterOfRgba(const std::uint8_t* in, int width, int height)
{
    Raster raster = Raster::Unfilled(width, height);  // every pixel is set below
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = raster.Row(y);
        for (int x = 0; x < width; ++x, in += 4)
            out[x] = (std::uint32_t{in[3]} << 24) | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    }
    return raster;
}

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// stb's decode of bytes, which may take no more than INT_MAX bytes, under
// the cap for a picture of size, as 0xAARRGGBB pixels; nothing when stb
// refuses the data or the cap.
std::optional<Raster> DecodeCapped(std::span<const std::uint8_t> bytes, PngSize size)
{
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    std::unique_ptr<stbi_uc, StbFree> rgba;
    {
        const AllocationCap cap(size, bytes.size());
        rgba.reset(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channelsInFile,
                                         STBI_rgb_alpha));
    }
    if (!rgba)
        return std::nullopt;
    return RasterOfRgba(rgba.get(), width, height);
}

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= PngSignature.size() && std::equal(PngSignature.begin(), PngSignature.end(), bytes.begin());
}

std::optional<Raster> DecodePng(std::span<const std::uint8_t> bytes)
{
    const std::optional<std::vector<std::uint8_t>> rebuilt = WithoutEmptyDataChunks(bytes);
    if (rebuilt)
        bytes = *rebuilt;
    const std::optional<PngSize> size = ReadPngSize(bytes);
    if (!size)
        return std::nullopt;
    // Checked here, so that stb never allocates for a lying header.
    if (std::uint64_t{size->width} * size->height > Limits::MaxPixels)
        return std::nullopt;
    if (bytes.size() > INT_MAX)
        return std::nullopt;
    return DecodeCapped(bytes, *size);
}

std::optional<Raster> DecodeTgaOrGif(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > INT_MAX)
        return std::nullopt;
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    // The header alone first, so that stb never allocates for a lying one:
    // reading it takes no more than a GIF's decoder state.
    allocationCap = 64 << 10;
    const bool known =
        stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channelsInFile) == 1;
    allocationCap = 0;
    if (!known || width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > Limits::MaxPixels)
        return std::nullopt;
    // Each of stb's buffers holds at most four bytes a pixel and a colour map.
    return DecodeCapped(bytes, PngSize{std::uint32_t(width), std::uint32_t(height)});
}
