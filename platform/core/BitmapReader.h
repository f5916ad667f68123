// The bitmap (BMP/DIB) reader. It keeps the colour table exactly as the file
// holds it, all four bytes of every entry, because that table is what the
// palette viewer exists to show and extract.
#pragma once

#include "ByteSource.h"
#include "Raster.h"
#include "WinTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// How the pixels are stored, as the header's compression field says. Any
// other value is kept as it is and refused by the reader.
enum class BitmapCompression : std::uint32_t {
    Rgb = 0,         // BI_RGB: uncompressed
    RunLength8 = 1,  // BI_RLE8
    RunLength4 = 2,  // BI_RLE4
    BitFields = 3,   // BI_BITFIELDS: uncompressed, with a mask for each colour
};

// Run-length data: device dependent once loaded, and always stored bottom-up.
inline bool IsRunLength(BitmapCompression compression)
{
    return compression == BitmapCompression::RunLength8 || compression == BitmapCompression::RunLength4;
}

// The versions of the information header, told apart by its size, which is
// its first field. Each later Windows version starts with the one before it.
enum class BitmapHeaderVersion {
    Core,    // BITMAPCOREHEADER, as in OS/2 1.x: 16-bit sizes, 3-byte table entries
    Info,    // BITMAPINFOHEADER: the bit-field masks follow the header
    InfoV2,  // the info header with the red, green and blue masks inside it
    InfoV3,  // V2 with an alpha mask
    // OS/2 2.x: the info header's 40 bytes, laid out alike, then fields of its
    // own. Its compression 3 and 4 mean Huffman 1D and 24-bit run-length; the
    // reader gives them the meaning the Windows platform gives every header's,
    // bit fields and JPEG (see ReadDibInfo).
    Os2V2,
    InfoV4,  // BITMAPV4HEADER: V3 with a colour space
    InfoV5,  // BITMAPV5HEADER: V4 with a colour profile
};

inline constexpr std::uint32_t FileHeaderSize = 14;
inline constexpr std::uint32_t CoreHeaderSize = 12;
inline constexpr std::uint32_t InfoHeaderSize = 40;
inline constexpr std::uint32_t InfoV2HeaderSize = 52;
inline constexpr std::uint32_t InfoV3HeaderSize = 56;
inline constexpr std::uint32_t Os2V2HeaderSize = 64;
inline constexpr std::uint32_t InfoV4HeaderSize = 108;
inline constexpr std::uint32_t InfoV5HeaderSize = 124;

// The version that a header of `size` bytes is read as. A size of 40 or more
// that no version has is read as the longest Windows version it holds in
// full. Below 40 only the core header is read: OS/2 2.x headers cut to 16
// to 36 bytes are not.
std::optional<BitmapHeaderVersion> HeaderVersionOfSize(std::uint32_t size);

struct DibHeader {
    std::uint32_t size = 0;
    BitmapHeaderVersion version = BitmapHeaderVersion::Info;
    std::int32_t width = 0;
    std::int32_t height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    BitmapCompression compression = BitmapCompression::Rgb;
    std::uint32_t colorsUsed = 0;          // as stored; 0 means the depth's full table
    std::array<std::uint32_t, 3> masks{};  // red, green, blue, for 16 and 32 bits per pixel
};

struct DibInfo {
    DibHeader header;
    // The entries that the pixels index: at most 2^bitCount of them, and none
    // above 8 bits per pixel.
    std::vector<RGBQUAD> colorTable;
    // The entries that the file stores, as the header declares them: even
    // those past what the depth addresses, and the optimisation table that
    // a bitmap of more than 8 bits per pixel may carry.
    std::uint64_t storedEntries = 0;
    // Where the stored table starts, after the masks, and where it ends, as
    // offsets into the source.
    std::uint64_t tableStart = 0;
    std::uint64_t tableEnd = 0;

    // Uncompressed and bit-field bitmaps stay device independent and keep
    // their table; run-length encoded ones become device dependent and do not.
    bool StaysDeviceIndependent() const
    {
        return header.compression == BitmapCompression::Rgb || header.compression == BitmapCompression::BitFields;
    }
    // The table that a colour-table read of the loaded bitmap reports.
    std::vector<RGBQUAD> ReportedColorTable() const
    {
        return StaysDeviceIndependent() ? colorTable : std::vector<RGBQUAD>{};
    }
};

// Reads and checks the information header that starts at offset, the
// bit-field masks and the colour table. Raises EReadError ("Stream read
// error") where the data is cut short and EInvalidGraphic ("Bitmap image is
// not valid") for a header that describes no bitmap this reader can make.
DibInfo ReadDibInfo(const ByteSource& source, std::uint64_t offset);

// The colour table as the file stores it, whatever a load would keep of it:
// every stored entry in order, all four bytes (a core header's three-byte
// entries get a fourth byte of 0). At most Limits::MaxColorTableEntries of
// them; storedEntries tells a longer table.
std::vector<RGBQUAD> ReadStoredColorTable(const ByteSource& source, const DibInfo& info);

struct BitmapFileInfo {
    DibInfo dib;
    std::uint64_t pixelOffset = 0;
};

// Reads the 14-byte file header and the information that follows, never the
// pixels. The file must not be empty.
BitmapFileInfo ReadBitmapFileInfo(const ByteSource& file);

// The same for what a load reads: an empty file is an empty bitmap without a
// table, so it has no headers at all.
std::optional<BitmapFileInfo> ReadBitmapFileInfoUnlessEmpty(const ByteSource& file);

// The bytes of one stored row of pixels: whole 32-bit words.
std::uint64_t RowStride(std::uint64_t width, unsigned bitCount);
std::uint64_t RowStride(const DibHeader& header);

enum class AlphaChannel {
    Ignore,  // bitmaps: the fourth byte of a 32-bit pixel is not alpha
    Keep,    // icons: it is
};

// Decodes the pixels that start at pixelOffset. Bytes that the source lacks
// read as zero, so a file that ends early still gives a whole picture.
// Raises EOSError (out of memory) for a picture beyond Limits::MaxPixels.
Raster DecodeDibPixels(const DibInfo& info, const ByteSource& source, std::uint64_t pixelOffset,
                       AlphaChannel alpha = AlphaChannel::Ignore);

struct DecodedBitmap {
    Raster pixels;
    std::vector<RGBQUAD> colorTable;  // as ReportedColorTable()
    // The headers, which tell why a bitmap reports no table; none for an empty file.
    std::optional<DibHeader> header;
};

// Reads a whole bitmap file. An empty file gives an empty bitmap.
DecodedBitmap ReadBitmapFile(const ByteSource& file);
