#include "BitmapReader.h"

#include "Exceptions.h"
#include "Limits.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>

namespace {

[[noreturn]] void RaiseStreamReadError()
{
    throw EReadError(Messages::StreamReadError);
}

[[noreturn]] void RaiseInvalidBitmap()
{
    throw EInvalidGraphic(Messages::BitmapImageIsNotValid);
}

// Reads exactly out.size() bytes or raises "Stream read error".
void ReadExactly(const ByteSource& source, std::uint64_t offset, std::span<std::uint8_t> out)
{
    if (source.ReadAt(offset, out) != out.size())
        RaiseStreamReadError();
}

// Where each field lies, counted from the start of its header.
namespace FileField {
constexpr std::size_t Signature = 0;     // "BM"
constexpr std::size_t PixelOffset = 10;  // where the pixels start
}  // namespace FileField

namespace CoreField {
constexpr std::size_t Width = 4;   // 16 bits
constexpr std::size_t Height = 6;  // 16 bits, rows always bottom-up
constexpr std::size_t Planes = 8;
constexpr std::size_t BitCount = 10;
}  // namespace CoreField

namespace InfoField {
constexpr std::size_t Width = 4;
constexpr std::size_t Height = 8;  // negative for top-down rows
constexpr std::size_t Planes = 12;
constexpr std::size_t BitCount = 14;
constexpr std::size_t Compression = 16;
constexpr std::size_t ColorsUsed = 32;
constexpr std::size_t RedMask = 40;  // the masks, from version 2 on
constexpr std::size_t GreenMask = 44;
constexpr std::size_t BlueMask = 48;
}  // namespace InfoField

// The bytes of one colour-table entry: blue, green, red, and a fourth byte
// except after the core header.
std::uint64_t TableEntrySize(BitmapHeaderVersion version)
{
    return version == BitmapHeaderVersion::Core ? 3 : 4;
}

// Version 2 moved the bit-field masks into the header. A 64-byte header at
// 16 or 32 bits per pixel is no OS/2 2.x file, which has no such depths; it
// is read as every header from 52 bytes on is.
bool MasksInHeader(BitmapHeaderVersion version)
{
    return version != BitmapHeaderVersion::Core && version != BitmapHeaderVersion::Info;
}

bool IsKnownDepth(BitmapHeaderVersion version, std::uint16_t bitCount)
{
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        return true;
    case 16:
    case 32:
        return version != BitmapHeaderVersion::Core;
    default:
        return false;
    }
}

// The compression numbers mean what the Windows platform documents, whatever
// the header's version. So an OS/2 2.x bitmap's Huffman 1D (3, at 1 bit per
// pixel) meets the depth rule of bit fields, and its 24-bit run-length (4)
// is refused as JPEG is: neither is a bitmap this reader can make.
bool CompressionFitsDepth(BitmapCompression compression, std::uint16_t bitCount)
{
    switch (compression) {
    case BitmapCompression::Rgb:
        return true;
    case BitmapCompression::RunLength8:
        return bitCount == 8;
    case BitmapCompression::RunLength4:
        return bitCount == 4;
    case BitmapCompression::BitFields:
        return bitCount == 16 || bitCount == 32;
    default:
        return false;  // JPEG, PNG and the rest: no bitmap this reader can make
    }
}

// Whether a header, as read, describes a bitmap this reader can make.
bool DescribesABitmap(const DibHeader& header)
{
    // Every device-independent bitmap has one plane.
    if (header.planes != 1)
        return false;
    // 1, 4, 8 and 24 bits per pixel, and 16 and 32 after the core header.
    if (!IsKnownDepth(header.version, header.bitCount))
        return false;
    // Each compression has the depths it is defined for.
    if (!CompressionFitsDepth(header.compression, header.bitCount))
        return false;
    // At least one pixel each way.
    if (header.width <= 0 || header.height <= 0)
        return false;
    // Run-length data is always stored bottom-up.
    if (IsRunLength(header.compression) && header.topDown)
        return false;
    return true;
}

std::array<std::uint32_t, 3> DefaultMasks(std::uint16_t bitCount)
{
    if (bitCount == 16)
        return {0x7C00, 0x03E0, 0x001F};
    return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

DibHeader ReadCoreHeader(const std::uint8_t* bytes)
{
    DibHeader header;
    header.size = CoreHeaderSize;
    header.version = BitmapHeaderVersion::Core;
    header.width = ReadUInt16(bytes + CoreField::Width);
    header.height = ReadUInt16(bytes + CoreField::Height);
    header.planes = ReadUInt16(bytes + CoreField::Planes);
    header.bitCount = ReadUInt16(bytes + CoreField::BitCount);
    return header;
}

DibHeader ReadInfoHeader(const std::uint8_t* bytes, std::uint32_t size, BitmapHeaderVersion version)
{
    DibHeader header;
    header.size = size;
    header.version = version;
    header.width = ReadInt32(bytes + InfoField::Width);
    const std::int32_t height = ReadInt32(bytes + InfoField::Height);
    header.planes = ReadUInt16(bytes + InfoField::Planes);
    header.bitCount = ReadUInt16(bytes + InfoField::BitCount);
    header.compression = BitmapCompression{ReadUInt32(bytes + InfoField::Compression)};
    header.colorsUsed = ReadUInt32(bytes + InfoField::ColorsUsed);
    // A negative height means the rows run from the top. INT32_MIN has no
    // positive counterpart and describes no real bitmap: it reads as a
    // height of 0, which DescribesABitmap refuses.
    header.topDown = height < 0;
    header.height = height == INT32_MIN ? 0 : (height < 0 ? -height : height);
    return header;
}

// The first count entries of the table, which lies within the source.
std::vector<RGBQUAD> ReadTableEntries(const ByteSource& source, const DibInfo& info, std::size_t count)
{
    if (count == 0)
        return {};  // a bitmap of more than 8 bits per pixel without an optimisation table
    std::vector<RGBQUAD> table(count);
    const std::uint64_t entrySize = TableEntrySize(info.header.version);
    if (entrySize == sizeof(RGBQUAD)) {
        // Stored as RGBQUAD is laid out, so read straight into the table.
        ReadExactly(source, info.tableStart,
                    std::span(reinterpret_cast<std::uint8_t*>(table.data()), count * sizeof(RGBQUAD)));
        return table;
    }
    std::vector<std::uint8_t> raw(count * entrySize);
    ReadExactly(source, info.tableStart, raw);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* entry = raw.data() + k * entrySize;
        table[k] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
    return table;
}

}  // namespace

std::optional<BitmapHeaderVersion> HeaderVersionOfSize(std::uint32_t size)
{
    if (size == CoreHeaderSize)
        return BitmapHeaderVersion::Core;
    if (size < InfoHeaderSize)
        return std::nullopt;
    if (size == Os2V2HeaderSize)
        return BitmapHeaderVersion::Os2V2;
    if (size >= InfoV5HeaderSize)
        return BitmapHeaderVersion::InfoV5;
    if (size >= InfoV4HeaderSize)
        return BitmapHeaderVersion::InfoV4;
    if (size >= InfoV3HeaderSize)
        return BitmapHeaderVersion::InfoV3;
    if (size >= InfoV2HeaderSize)
        return BitmapHeaderVersion::InfoV2;
    return BitmapHeaderVersion::Info;
}

DibInfo ReadDibInfo(const ByteSource& source, std::uint64_t offset)
{
    // Enough for the masks that a V2 header and later carry inside it.
    std::array<std::uint8_t, InfoV2HeaderSize> bytes{};
    ReadExactly(source, offset, std::span(bytes).first(4));
    const std::uint32_t headerSize = ReadUInt32(bytes.data());
    // The size names the version; a size that none has describes no bitmap.
    const std::optional<BitmapHeaderVersion> version = HeaderVersionOfSize(headerSize);
    if (!version)
        RaiseInvalidBitmap();
    // The whole header must be there, even the parts this reader skips.
    if (!source.Reaches(offset + headerSize))
        RaiseStreamReadError();
    const std::uint32_t readSize = std::min<std::uint32_t>(headerSize, bytes.size());
    ReadExactly(source, offset, std::span(bytes).first(readSize));

    DibInfo info;
    DibHeader& header = info.header;
    header = *version == BitmapHeaderVersion::Core ? ReadCoreHeader(bytes.data())
                                                   : ReadInfoHeader(bytes.data(), headerSize, *version);
    if (!DescribesABitmap(header))
        RaiseInvalidBitmap();

    // Bit fields take their masks from the header or from the 12 bytes after
    // it, which must be there; the table follows them.
    std::uint64_t tableStart = offset + headerSize;
    header.masks = DefaultMasks(header.bitCount);
    if (header.compression == BitmapCompression::BitFields) {
        if (MasksInHeader(header.version)) {
            header.masks = {ReadUInt32(&bytes[InfoField::RedMask]), ReadUInt32(&bytes[InfoField::GreenMask]),
                            ReadUInt32(&bytes[InfoField::BlueMask])};
        } else {
            std::array<std::uint8_t, 12> masks{};
            ReadExactly(source, tableStart, masks);
            header.masks = {ReadUInt32(&masks[0]), ReadUInt32(&masks[4]), ReadUInt32(&masks[8])};
            tableStart += masks.size();
        }
    }

    // The declared table must be there in full, even the entries past what
    // the depth can address; only those within reach are kept.
    const std::uint64_t declaredEntries =
        header.colorsUsed != 0 ? header.colorsUsed : (header.bitCount <= 8 ? (1u << header.bitCount) : 0);
    const std::uint64_t tableBytes = declaredEntries * TableEntrySize(header.version);
    if (!source.Reaches(tableStart + tableBytes))
        RaiseStreamReadError();
    info.storedEntries = declaredEntries;
    info.tableStart = tableStart;
    info.tableEnd = tableStart + tableBytes;

    if (header.bitCount <= 8)
        info.colorTable =
            ReadTableEntries(source, info, std::min<std::uint64_t>(declaredEntries, 1u << header.bitCount));
    return info;
}

std::vector<RGBQUAD> ReadStoredColorTable(const ByteSource& source, const DibInfo& info)
{
    return ReadTableEntries(source, info, std::min<std::uint64_t>(info.storedEntries, Limits::MaxColorTableEntries));
}

std::uint64_t RowStride(std::uint64_t width, unsigned bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

std::uint64_t RowStride(const DibHeader& header)
{
    return RowStride(std::uint64_t(header.width), header.bitCount);
}

std::optional<BitmapFileInfo> ReadBitmapFileInfoUnlessEmpty(const ByteSource& file)
{
    if (!file.Reaches(1))
        return std::nullopt;
    return ReadBitmapFileInfo(file);
}

BitmapFileInfo ReadBitmapFileInfo(const ByteSource& file)
{
    std::array<std::uint8_t, FileHeaderSize> fileHeader{};
    ReadExactly(file, 0, fileHeader);
    // A bitmap file starts with "BM".
    if (fileHeader[FileField::Signature] != 'B' || fileHeader[FileField::Signature + 1] != 'M')
        RaiseInvalidBitmap();
    BitmapFileInfo info{ReadDibInfo(file, FileHeaderSize), 0};
    // The pixels start where the file header says, unless that points into
    // the header or the table; then they follow the table.
    const std::uint64_t declaredOffset = ReadUInt32(&fileHeader[FileField::PixelOffset]);
    info.pixelOffset = std::max(declaredOffset, info.dib.tableEnd);
    return info;
}

namespace {

// One colour channel of a 16- or 32-bit pixel, widened to 8 bits.
class MaskChannel {
public:
    explicit MaskChannel(std::uint32_t mask) : mask_(mask)
    {
        if (mask == 0)
            return;
        shift_ = std::countr_zero(mask);
        bits_ = std::bit_width(mask >> shift_);
    }

    std::uint8_t Extract(std::uint32_t pixel) const
    {
        if (bits_ == 0)
            return 0;
        const std::uint32_t value = (pixel & mask_) >> shift_;
        if (bits_ >= 8)
            return static_cast<std::uint8_t>(value >> (bits_ - 8));
        return static_cast<std::uint8_t>(value * 255u / ((1u << bits_) - 1u));
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
};

// The table as opaque pixels, 256 entries so that every index has a colour;
// indices past the file's table show black.
std::array<std::uint32_t, 256> PixelLookup(const std::vector<RGBQUAD>& table)
{
    std::array<std::uint32_t, 256> lookup;
    lookup.fill(Raster::Opaque(0, 0, 0));
    for (std::size_t k = 0; k < table.size() && k < lookup.size(); ++k)
        lookup[k] = Raster::Opaque(table[k].rgbRed, table[k].rgbGreen, table[k].rgbBlue);
    return lookup;
}

class RowDecoder {
public:
    RowDecoder(const DibInfo& info, AlphaChannel alpha)
        : bitCount_(info.header.bitCount), lookup_(PixelLookup(info.colorTable)), red_(info.header.masks[0]),
          green_(info.header.masks[1]), blue_(info.header.masks[2]),
          bitFields_(info.header.compression == BitmapCompression::BitFields), keepAlpha_(alpha == AlphaChannel::Keep)
    {
    }

    void Decode(const std::uint8_t* in, std::uint32_t* out, int width) const
    {
        switch (bitCount_) {
        case 1:
            for (int x = 0; x < width; ++x)
                out[x] = lookup_[(in[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (int x = 0; x < width; ++x)
                out[x] = lookup_[(x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4)];
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                out[x] = lookup_[in[x]];
            break;
        case 16:
            for (int x = 0; x < width; ++x)
                out[x] = FromMasks(ReadUInt16(in + 2 * x));
            break;
        case 24: {
            // Blue, green, red in the file are the low three bytes of a
            // little-endian word, and the fourth is replaced by alpha: one
            // load a pixel, not three. The last pixel of the row is read byte
            // by byte, so as not to read past the row.
            int x = 0;
            for (; x + 1 < width; ++x, in += 3)
                out[x] = 0xFF000000u | ReadUInt32(in);
            if (x < width)
                out[x] = Raster::Opaque(in[2], in[1], in[0]);
            break;
        }
        case 32:
            if (bitFields_) {
                for (int x = 0; x < width; ++x)
                    out[x] = FromMasks(ReadUInt32(in + 4 * x));
            } else {
                for (int x = 0; x < width; ++x, in += 4) {
                    const std::uint32_t alpha = keepAlpha_ ? std::uint32_t{in[3]} << 24 : 0xFF000000u;
                    out[x] = alpha | (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[1]} << 8) | in[0];
                }
            }
            break;
        }
    }

private:
    std::uint32_t FromMasks(std::uint32_t pixel) const
    {
        return Raster::Opaque(red_.Extract(pixel), green_.Extract(pixel), blue_.Extract(pixel));
    }

    int bitCount_;
    std::array<std::uint32_t, 256> lookup_;
    MaskChannel red_, green_, blue_;
    bool bitFields_;
    bool keepAlpha_;
};

// Rows are read in blocks of Limits::PixelBlockBytes: few reads, little
// memory. A row longer than a block is read and decoded in pieces of it, so a
// very wide bitmap costs no second copy of its size on top of the raster.
using Limits::PixelBlockBytes;

// What a pixel stored as zero bytes shows; the bytes past the end of the
// data read as zero.
std::uint32_t ZeroPixel(const RowDecoder& decoder)
{
    const std::array<std::uint8_t, 4> zeros{};
    std::uint32_t pixel = 0;
    decoder.Decode(zeros.data(), &pixel, 1);
    return pixel;
}

// The raster starts filled with ZeroPixel, so only rows that begin inside
// the data are decoded; a huge header over a short file costs one fill.
void DecodeUncompressed(const DibInfo& info, const ByteSource& source, std::uint64_t pixelOffset,
                        const RowDecoder& decoder, Raster& raster)
{
    const DibHeader& header = info.header;
    const std::uint64_t stride = RowStride(header);
    const std::uint64_t available = pixelOffset < source.Size() ? source.Size() - pixelOffset : 0;
    const std::uint64_t rowsWithData = std::min<std::uint64_t>(header.height, (available + stride - 1) / stride);
    auto rasterRow = [&](std::uint64_t fileRow) {
        return raster.Row(header.topDown ? int(fileRow) : int(header.height - 1 - fileRow));
    };

    if (stride <= PixelBlockBytes) {
        const std::uint64_t rowsPerBlock = PixelBlockBytes / stride;
        // Left unset: every byte is either read or cleared before use.
        const auto block =
            std::make_unique_for_overwrite<std::uint8_t[]>(std::min(rowsPerBlock, rowsWithData) * stride);
        for (std::uint64_t first = 0; first < rowsWithData; first += rowsPerBlock) {
            const std::uint64_t rows = std::min(rowsPerBlock, rowsWithData - first);
            const std::span<std::uint8_t> wanted(block.get(), rows * stride);
            const std::size_t got = source.ReadAt(pixelOffset + first * stride, wanted);
            std::fill(wanted.begin() + got, wanted.end(), 0);
            for (std::uint64_t row = 0; row < rows; ++row)
                decoder.Decode(block.get() + row * stride, rasterRow(first + row), header.width);
        }
        return;
    }

    // Whole bytes of pixels in each piece, so that every piece starts on a
    // pixel; the pieces past the end of the data keep the fill.
    const std::uint64_t piecePixels = PixelBlockBytes * 8 / header.bitCount;
    std::vector<std::uint8_t> piece(PixelBlockBytes);
    for (std::uint64_t fileRow = 0; fileRow < rowsWithData; ++fileRow) {
        std::uint32_t* out = rasterRow(fileRow);
        for (std::uint64_t x = 0; x < std::uint64_t(header.width); x += piecePixels) {
            const std::uint64_t pieceOffset = pixelOffset + fileRow * stride + x * header.bitCount / 8;
            if (pieceOffset >= source.Size())
                break;
            const std::uint64_t pixels = std::min<std::uint64_t>(piecePixels, header.width - x);
            const std::span<std::uint8_t> wanted(piece.data(), (pixels * header.bitCount + 7) / 8);
            const std::size_t got = source.ReadAt(pieceOffset, wanted);
            std::fill(wanted.begin() + got, wanted.end(), 0);
            decoder.Decode(piece.data(), out + x, int(pixels));
        }
    }
}

// Sequential reads through a small buffer, for run-length data.
class BufferedReader {
public:
    BufferedReader(const ByteSource& source, std::uint64_t offset) : source_(source), offset_(offset) {}

    bool Next(std::uint8_t& byte)
    {
        if (position_ == filled_) {
            offset_ += filled_;
            filled_ = source_.ReadAt(offset_, buffer_);
            position_ = 0;
            if (filled_ == 0)
                return false;
        }
        byte = buffer_[position_++];
        return true;
    }

private:
    const ByteSource& source_;
    std::uint64_t offset_;
    std::array<std::uint8_t, PixelBlockBytes> buffer_{};
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
};

// Run-length data, decoded with every run and delta clipped to the bitmap.
// Pixels that the data skips or lacks keep the colour of entry 0, which the
// raster starts filled with.
void DecodeRunLength(const DibInfo& info, const ByteSource& source, std::uint64_t pixelOffset, Raster& raster)
{
    const int width = info.header.width;
    const int height = info.header.height;
    const bool fourBit = info.header.compression == BitmapCompression::RunLength4;
    const std::array<std::uint32_t, 256> lookup = PixelLookup(info.colorTable);

    BufferedReader reader(source, pixelOffset);
    int x = 0;
    int y = 0;  // counted from the bottom row, as the data runs
    auto put = [&](std::uint8_t index) {
        if (x < width)
            raster.Row(height - 1 - y)[x++] = lookup[index];
    };

    std::uint8_t count = 0;
    std::uint8_t value = 0;
    while (y < height && reader.Next(count) && reader.Next(value)) {
        if (count > 0) {
            // An encoded run: one index, or two alternating nibbles.
            for (int i = 0; i < count && x < width; ++i)
                put(fourBit ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return;
        case 2: {  // delta
            std::uint8_t dx = 0;
            std::uint8_t dy = 0;
            if (!reader.Next(dx) || !reader.Next(dy))
                return;
            x = std::min(x + dx, width);
            y += dy;
            break;
        }
        default: {  // an absolute run of `value` indices, padded to a 16-bit boundary
            const int pixels = value;
            const int bytes = fourBit ? (pixels + 1) / 2 : pixels;
            std::uint8_t byte = 0;
            for (int i = 0; i < bytes; ++i) {
                if (!reader.Next(byte))
                    return;
                if (fourBit) {
                    put(byte >> 4);
                    if (2 * i + 1 < pixels)
                        put(byte & 0x0F);
                } else {
                    put(byte);
                }
            }
            if (bytes & 1)
                reader.Next(byte);
            break;
        }
        }
    }
}

}  // namespace

Raster DecodeDibPixels(const DibInfo& info, const ByteSource& source, std::uint64_t pixelOffset, AlphaChannel alpha)
{
    if (IsRunLength(info.header.compression)) {
        Raster raster(info.header.width, info.header.height, PixelLookup(info.colorTable)[0]);
        DecodeRunLength(info, source, pixelOffset, raster);
        return raster;
    }
    const RowDecoder decoder(info, alpha);
    // Data for every row, read in blocks, sets every pixel: the usual complete
    // file skips a fill that would only be written over.
    const std::uint64_t stride = RowStride(info.header);
    const bool everyPixelSet = stride <= PixelBlockBytes && pixelOffset <= source.Size() &&
                               (source.Size() - pixelOffset) / stride >= std::uint64_t(info.header.height);
    Raster raster = everyPixelSet ? Raster::Unfilled(info.header.width, info.header.height)
                                  : Raster(info.header.width, info.header.height, ZeroPixel(decoder));
    DecodeUncompressed(info, source, pixelOffset, decoder, raster);
    return raster;
}

DecodedBitmap ReadBitmapFile(const ByteSource& file)
{
    const std::optional<BitmapFileInfo> info = ReadBitmapFileInfoUnlessEmpty(file);
    if (!info)
        return {};
    return DecodedBitmap{DecodeDibPixels(info->dib, file, info->pixelOffset), info->dib.ReportedColorTable(),
                         info->dib.header};
}
