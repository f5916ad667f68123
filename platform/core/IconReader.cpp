#include "IconReader.h"

#include "BitmapReader.h"
#include "Exceptions.h"
#include "Limits.h"
#include "PngDecoder.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace {

constexpr std::uint64_t DirectoryHeaderSize = 6;
constexpr std::uint64_t DirectoryEntrySize = 16;
constexpr std::uint16_t IconResourceType = 1;

struct DirectoryEntry {
    int width = 0;
    int height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t imageOffset = 0;

    std::uint64_t Area() const { return std::uint64_t(width) * std::uint64_t(height); }
};

[[noreturn]] void RaiseInvalidIcon()
{
    throw EInvalidGraphic(Messages::IconImageIsNotValid);
}

void ReadExactly(const ByteSource& source, std::uint64_t offset, std::span<std::uint8_t> out)
{
    if (source.ReadAt(offset, out) != out.size())
        RaiseInvalidIcon();
}

// A width or height byte of the directory; 0 stands for 256.
int DirectoryDimension(std::uint8_t stored)
{
    return stored == 0 ? 256 : stored;
}

DirectoryEntry ReadDirectoryEntry(const std::uint8_t* bytes)
{
    DirectoryEntry entry;
    entry.width = DirectoryDimension(bytes[0]);
    entry.height = DirectoryDimension(bytes[1]);
    // bytes[2] is the colour count, bytes[3] reserved, bytes[4..5] the planes.
    entry.bitCount = ReadUInt16(bytes + 6);
    entry.imageSize = ReadUInt32(bytes + 8);
    entry.imageOffset = ReadUInt32(bytes + 12);
    return entry;
}

void CheckEntryBounds(const DirectoryEntry& entry, std::uint64_t fileSize)
{
    if (entry.imageSize == 0)
        RaiseInvalidIcon();
    // A lying size must not make the reader allocate gigabytes.
    if (entry.imageSize > Limits::MaxIconImageBytes)
        RaiseInvalidIcon();
    // 64-bit sums, so an offset near 4 GiB cannot wrap back into the file.
    if (std::uint64_t{entry.imageOffset} + entry.imageSize > fileSize)
        RaiseInvalidIcon();
}

// Every entry must be in bounds, even those the reader does not choose, so
// that a file is either good or bad whichever image would be shown.
std::vector<DirectoryEntry> ReadDirectory(const ByteSource& file)
{
    std::array<std::uint8_t, DirectoryHeaderSize> header{};
    ReadExactly(file, 0, header);
    if (ReadUInt16(&header[0]) != 0)
        RaiseInvalidIcon();  // reserved
    // Icons only: a cursor (type 2) keeps its hot spot where an icon keeps
    // planes and depth, and is not a picture this viewer opens.
    if (ReadUInt16(&header[2]) != IconResourceType)
        RaiseInvalidIcon();
    const std::uint16_t count = ReadUInt16(&header[4]);
    if (count == 0)
        RaiseInvalidIcon();

    // The directory must be there before its buffer is made.
    if (DirectoryHeaderSize + count * DirectoryEntrySize > file.Size())
        RaiseInvalidIcon();
    std::vector<std::uint8_t> raw(count * DirectoryEntrySize);
    ReadExactly(file, DirectoryHeaderSize, raw);
    std::vector<DirectoryEntry> entries(count);
    for (std::size_t k = 0; k < count; ++k) {
        entries[k] = ReadDirectoryEntry(raw.data() + k * DirectoryEntrySize);
        CheckEntryBounds(entries[k], file.Size());
    }
    return entries;
}

// The directory's own sizes decide, so the choice needs no image read.
const DirectoryEntry& ChooseEntry(const std::vector<DirectoryEntry>& entries)
{
    const DirectoryEntry* chosen = &entries.front();
    for (const DirectoryEntry& entry : entries) {
        const bool larger = entry.Area() > chosen->Area();
        const bool deeper = entry.Area() == chosen->Area() && entry.bitCount > chosen->bitCount;
        if (larger || deeper)
            chosen = &entry;
    }
    return *chosen;
}

std::vector<std::uint8_t> ReadImageBytes(const ByteSource& file, const DirectoryEntry& entry)
{
    std::vector<std::uint8_t> image;
    try {
        image.resize(entry.imageSize);
    } catch (const std::bad_alloc&) {
        RaiseOSError(OutOfMemoryErrorCode());
    }
    // The file may have shrunk since its size was taken.
    ReadExactly(file, entry.imageOffset, image);
    return image;
}

bool CarriesAlpha(const DibHeader& header)
{
    return header.bitCount == 32 && header.compression == BitmapCompression::Rgb;
}

bool AnyPixelHasAlpha(const Raster& pixels)
{
    const std::span<const std::uint32_t> all = pixels.Pixels();
    return std::any_of(all.begin(), all.end(), [](std::uint32_t pixel) { return (pixel >> 24) != 0; });
}

void MakeOpaque(Raster& pixels)
{
    std::uint32_t* all = pixels.Empty() ? nullptr : pixels.Row(0);
    for (std::size_t k = 0; k < pixels.Pixels().size(); ++k)
        all[k] |= 0xFF000000u;
}

// The 1-bit AND mask: rows bottom-up, padded to four bytes; a set bit makes
// the pixel transparent. Mask bytes that the image lacks leave pixels opaque.
void ApplyAndMask(Raster& pixels, std::span<const std::uint8_t> image, std::uint64_t maskOffset)
{
    const int width = pixels.Width();
    const int height = pixels.Height();
    const std::uint64_t stride = RowStride(std::uint64_t(width), 1);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const std::uint64_t rowOffset = maskOffset + fileRow * stride;
        if (rowOffset >= image.size())
            return;
        const std::uint8_t* mask = image.data() + rowOffset;
        const std::uint64_t available = image.size() - rowOffset;
        std::uint32_t* row = pixels.Row(height - 1 - fileRow);
        for (int x = 0; x < width && std::uint64_t(x / 8) < available; ++x) {
            if ((mask[x / 8] >> (7 - x % 8)) & 1)
                row[x] &= 0x00FFFFFFu;
        }
    }
}

Raster DecodeDibImage(std::span<const std::uint8_t> image)
{
    const MemorySource source(image);
    DibInfo info = ReadDibInfo(source, 0);
    DibHeader& header = info.header;
    // The mask follows the colour rows, so they must have a known length and
    // the bottom-up order the mask has.
    if (header.topDown ||
        (header.compression != BitmapCompression::Rgb && header.compression != BitmapCompression::BitFields))
        RaiseInvalidIcon();
    // The stored height counts the colour rows and the mask rows together.
    header.height /= 2;
    if (header.height == 0 || header.width > Limits::MaxIconSide || header.height > Limits::MaxIconSide)
        RaiseInvalidIcon();

    Raster pixels = DecodeDibPixels(info, source, info.tableEnd, AlphaChannel::Keep);
    // A 32-bit image whose alpha is all zero was made before icons had alpha.
    // Every other depth decodes opaque already.
    if (CarriesAlpha(header)) {
        if (AnyPixelHasAlpha(pixels))
            return pixels;
        MakeOpaque(pixels);
    }
    ApplyAndMask(pixels, image, info.tableEnd + RowStride(header) * header.height);
    return pixels;
}

Raster DecodePngImage(std::span<const std::uint8_t> image)
{
    const std::optional<PngSize> size = ReadPngSize(image);
    if (!size || size->width > std::uint32_t(Limits::MaxIconSide) || size->height > std::uint32_t(Limits::MaxIconSide))
        RaiseInvalidIcon();
    std::optional<Raster> pixels = DecodePng(image);
    if (!pixels)
        RaiseInvalidIcon();
    return std::move(*pixels);
}

// Whatever the bitmap reader finds wrong with an image is this file's fault;
// only running out of memory stays what it is.
Raster DecodeImage(std::span<const std::uint8_t> image)
{
    try {
        return HasPngSignature(image) ? DecodePngImage(image) : DecodeDibImage(image);
    } catch (const EOSError&) {
        throw;
    } catch (const Exception&) {
        RaiseInvalidIcon();
    }
}

}  // namespace

DecodedIcon ReadIconFile(const ByteSource& file)
{
    const std::vector<DirectoryEntry> entries = ReadDirectory(file);
    const std::vector<std::uint8_t> image = ReadImageBytes(file, ChooseEntry(entries));
    return DecodedIcon{DecodeImage(image)};
}
