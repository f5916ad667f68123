// Builds icon, PNG and metafile bytes for tests. As in BitmapBytes.h, each
// header field is written where the format puts it, so a test can take a
// valid file and break one field: file.PutU32(IconEntryField(0, 8), 0); // image size
#pragma once

#include "BitmapBytes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PictureBytes {

using BitmapBytes::Bytes;

// ---- Icons ----

// One image of an icon file: the directory fields, then the image bytes.
struct IconImage {
    std::uint8_t width = 1;  // 0 stands for 256
    std::uint8_t height = 1;
    std::uint8_t colorCount = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 32;
    Bytes image;  // a DIB or a PNG
};

inline constexpr std::size_t IconHeaderSize = 6;
inline constexpr std::size_t IconEntrySize = 16;

// Where a field of directory entry `entry` starts: 8 is the image size, 12 its offset.
inline std::size_t IconEntryField(std::size_t entry, std::size_t field)
{
    return IconHeaderSize + entry * IconEntrySize + field;
}

// The header, the directory, then the images in order, each where its entry points.
inline Bytes BuildIconFile(const std::vector<IconImage>& images, std::uint16_t type = 1)
{
    Bytes file;
    file.U16(0)                                           // reserved
        .U16(type)                                        // resource type: 1 icon, 2 cursor
        .U16(static_cast<std::uint16_t>(images.size()));  // image count
    std::uint32_t offset = static_cast<std::uint32_t>(IconHeaderSize + images.size() * IconEntrySize);
    for (const IconImage& image : images) {
        file.U8(image.width)                                      // width
            .U8(image.height)                                     // height
            .U8(image.colorCount)                                 // colour count
            .U8(0)                                                // reserved
            .U16(image.planes)                                    // planes
            .U16(image.bitCount)                                  // bits per pixel
            .U32(static_cast<std::uint32_t>(image.image.size()))  // image size
            .U32(offset);                                         // image offset
        offset += static_cast<std::uint32_t>(image.image.size());
    }
    for (const IconImage& image : images)
        file.Append(image.image);
    return file;
}

struct IconDibLayout {
    std::int32_t width = 1;
    std::int32_t height = 1;  // of the picture; the header stores twice this
    std::uint16_t bitCount = 32;
    std::uint32_t colorsUsed = 0;
    std::vector<RGBQUAD> colorTable;
    std::vector<std::uint8_t> colorRows;  // bottom-up, padded by the caller
    std::vector<std::uint8_t> maskRows;   // bottom-up, one bit a pixel, rows padded to four bytes
};

// An icon's DIB: the info header, the table, the colour rows, the AND mask.
inline Bytes BuildIconDib(const IconDibLayout& layout)
{
    BitmapBytes::BitmapLayout dib;
    dib.width = layout.width;
    dib.height = 2 * layout.height;  // the colour rows and the mask rows together
    dib.bitCount = layout.bitCount;
    dib.colorsUsed = layout.colorsUsed;
    dib.colorTable = layout.colorTable;
    dib.pixels = layout.colorRows;  // only its size is written, as the image size
    dib.pixels.insert(dib.pixels.end(), layout.maskRows.begin(), layout.maskRows.end());
    Bytes bytes = BitmapBytes::BuildDib(dib);
    bytes.Append(layout.colorRows);
    bytes.Append(layout.maskRows);
    return bytes;
}

// A 1 by 1 32-bit icon image of one opaque colour, without a mask.
inline Bytes SolidIconDib(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    IconDibLayout layout;
    layout.colorRows = {blue, green, red, 0xFF};
    return BuildIconDib(layout);
}

// ---- PNG ----

inline std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

class Adler32 {
public:
    void Add(std::uint8_t byte)
    {
        low_ = (low_ + byte) % 65521;
        high_ = (high_ + low_) % 65521;
    }
    std::uint32_t Value() const { return (high_ << 16) | low_; }

private:
    std::uint32_t low_ = 1;
    std::uint32_t high_ = 0;
};

inline Bytes& BigEndian32(Bytes& bytes, std::uint32_t value)
{
    return bytes.U8(value >> 24).U8((value >> 16) & 0xFF).U8((value >> 8) & 0xFF).U8(value & 0xFF);
}

inline Bytes PngChunk(const std::string& type, const std::vector<std::uint8_t>& data)
{
    Bytes typeAndData;
    typeAndData.Text(type).Append(data);
    Bytes chunk;
    BigEndian32(chunk, static_cast<std::uint32_t>(data.size()));  // data length
    chunk.Append(typeAndData);                                    // type, data
    BigEndian32(chunk, Crc32(typeAndData));                       // CRC of type and data
    return chunk;
}

// A zlib stream of stored (uncompressed) deflate blocks.
inline Bytes ZlibStored(const std::vector<std::uint8_t>& raw)
{
    Bytes stream;
    stream.U8(0x78).U8(0x01);  // deflate, 32 KiB window; check bits make the pair a multiple of 31
    Adler32 adler;
    std::size_t done = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - done, 65535);
        const bool last = done + length == raw.size();
        stream
            .U8(last ? 1 : 0)                                    // final-block bit, block type 00: stored
            .U16(static_cast<std::uint16_t>(length))             // length
            .U16(static_cast<std::uint16_t>(~length & 0xFFFF));  // its one's complement
        for (std::size_t k = done; k < done + length; ++k) {
            stream.U8(raw[k]);
            adler.Add(raw[k]);
        }
        done += length;
    } while (done < raw.size());
    BigEndian32(stream, adler.Value());  // Adler-32 of the raw data
    return stream;
}

// Bits for a deflate stream: fields least significant bit first, Huffman
// codes most significant bit first.
class DeflateBits {
public:
    void Field(std::uint32_t value, int bits)
    {
        for (int k = 0; k < bits; ++k)
            Bit((value >> k) & 1);
    }
    void Code(std::uint32_t code, int bits)
    {
        for (int k = bits - 1; k >= 0; --k)
            Bit((code >> k) & 1);
    }
    Bytes Finish()
    {
        if (used_ > 0)
            bytes_.U8(current_);
        return bytes_;
    }

private:
    void Bit(std::uint32_t bit)
    {
        current_ |= static_cast<std::uint8_t>(bit << used_);
        if (++used_ == 8) {
            bytes_.U8(current_);
            current_ = 0;
            used_ = 0;
        }
    }

    Bytes bytes_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

// A zlib stream that inflates to `count` zero bytes from a few bytes: one
// literal zero, then copies of 258 bytes at distance 1, in one block of the
// fixed Huffman codes.
inline Bytes ZlibZeros(std::uint32_t count)
{
    DeflateBits bits;
    bits.Field(1, 1);  // final block
    bits.Field(1, 2);  // block type 01: fixed Huffman codes
    std::uint32_t written = 0;
    auto literalZero = [&] {
        bits.Code(0x30, 8);  // literal 0: codes 0..143 are 0x30 + value in 8 bits
        ++written;
    };
    literalZero();
    while (count - written >= 258) {
        bits.Code(0xC5, 8);  // length 258: symbol 285, 0xC0 + (285 - 280) in 8 bits, no extra bits
        bits.Code(0, 5);     // distance 1: distance code 0 in 5 bits, no extra bits
        written += 258;
    }
    while (written < count)
        literalZero();
    bits.Code(0, 7);  // end of block: symbol 256, 7 zero bits

    Bytes stream;
    stream.U8(0x78).U8(0x01);  // deflate, 32 KiB window
    stream.Append(bits.Finish());
    Adler32 adler;
    for (std::uint32_t k = 0; k < count; ++k)
        adler.Add(0);
    BigEndian32(stream, adler.Value());
    return stream;
}

// The filtered rows of an 8-bit RGBA image from 0xAARRGGBB pixels, top row first.
inline Bytes RgbaScanlines(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels)
{
    Bytes rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.U8(0);  // filter type: none
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[y * width + x];
            rows.U8((pixel >> 16) & 0xFF).U8((pixel >> 8) & 0xFF).U8(pixel & 0xFF).U8(pixel >> 24);
        }
    }
    return rows;
}

// Signature, IHDR, one IDAT holding zlibData, IEND.
inline Bytes BuildPng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& zlibData,
                      std::uint8_t colorType = 6, std::uint8_t bitDepth = 8)
{
    Bytes header;
    BigEndian32(header, width);   // width
    BigEndian32(header, height);  // height
    header
        .U8(bitDepth)                                        // bits per sample
        .U8(colorType)                                       // colour type: 6 is RGBA
        .U8(0)                                               // compression: deflate
        .U8(0)                                               // filter method: adaptive
        .U8(0);                                              // interlace: none
    Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};  // signature
    png.Append(PngChunk("IHDR", header));
    png.Append(PngChunk("IDAT", zlibData));
    png.Append(PngChunk("IEND", {}));
    return png;
}

inline Bytes BuildRgbaPng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels)
{
    return BuildPng(width, height, ZlibStored(RgbaScanlines(width, height, pixels)));
}

// ---- Windows metafiles ----

inline constexpr std::size_t PlaceableHeaderSize = 22;

// The 22-byte placeable header, with its checksum made right.
inline Bytes BuildPlaceableHeader(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                                  std::uint16_t inch)
{
    Bytes header;
    header
        .U32(0x9AC6CDD7)                          // key
        .U16(0)                                   // window handle, unused on disk
        .U16(static_cast<std::uint16_t>(left))    // bounding box: left
        .U16(static_cast<std::uint16_t>(top))     // top
        .U16(static_cast<std::uint16_t>(right))   // right
        .U16(static_cast<std::uint16_t>(bottom))  // bottom
        .U16(inch)                                // units a inch
        .U32(0);                                  // reserved
    std::uint16_t checksum = 0;
    for (std::size_t word = 0; word < 10; ++word)
        checksum ^= static_cast<std::uint16_t>(header[2 * word] | (header[2 * word + 1] << 8));
    header.U16(checksum);  // XOR of the ten words before it
    return header;
}

struct MetaHeaderLayout {
    std::uint16_t type = 1;  // 1 in memory, 2 on disk
    std::uint16_t headerWords = 9;
    std::uint16_t version = 0x0300;
    std::uint32_t sizeInWords = 12;  // this header and the end record
    std::uint16_t objectCount = 0;
    std::uint32_t largestRecordWords = 3;
};

// The METAHEADER, then the three-word end-of-file record.
inline Bytes BuildWindowsMetafile(const MetaHeaderLayout& layout = {})
{
    Bytes file;
    file.U16(layout.type)                // type
        .U16(layout.headerWords)         // header size in words
        .U16(layout.version)             // version
        .U32(layout.sizeInWords)         // file size in words
        .U16(layout.objectCount)         // number of objects
        .U32(layout.largestRecordWords)  // largest record in words
        .U16(0);                         // number of members, unused
    file.U32(3)                          // record size in words
        .U16(0x0000);                    // function: end of file
    return file;
}

inline Bytes BuildPlaceableMetafile(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                                    std::uint16_t inch)
{
    return BuildPlaceableHeader(left, top, right, bottom, inch).Append(BuildWindowsMetafile());
}

// ---- Enhanced metafiles ----

struct EmfRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct EmfHeaderLayout {
    EmfRect bounds{0, 0, 99, 49};     // device units, inclusive
    EmfRect frame{0, 0, 2645, 1322};  // 0.01 mm, inclusive
    std::uint32_t recordSize = 88;    // the header record may be longer
    std::uint32_t signature = 0x464D4520;
    std::optional<std::uint32_t> totalBytes;  // default: the file's real size
    std::uint32_t recordCount = 2;            // the header and the end record
};

inline Bytes& Rectangle(Bytes& bytes, const EmfRect& rect)
{
    return bytes.I32(rect.left).I32(rect.top).I32(rect.right).I32(rect.bottom);
}

// The header record, then the EMR_EOF record.
inline Bytes BuildEnhancedMetafile(const EmfHeaderLayout& layout = {})
{
    constexpr std::uint32_t endRecordSize = 20;
    const std::uint32_t realSize = std::max<std::uint32_t>(layout.recordSize, 88) + endRecordSize;
    Bytes file;
    file.U32(1)                                     // record type: EMR_HEADER
        .U32(layout.recordSize);                    // record size
    Rectangle(file, layout.bounds);                 // rclBounds
    Rectangle(file, layout.frame);                  // rclFrame
    file.U32(layout.signature)                      // signature " EMF"
        .U32(0x00010000)                            // version
        .U32(layout.totalBytes.value_or(realSize))  // size of the whole metafile
        .U32(layout.recordCount)                    // number of records
        .U16(0)                                     // number of handles
        .U16(0)                                     // reserved
        .U32(0)                                     // description length
        .U32(0)                                     // description offset
        .U32(0)                                     // palette entries
        .I32(1920)                                  // reference device width in pixels
        .I32(1080)                                  // reference device height in pixels
        .I32(508)                                   // reference device width in mm
        .I32(286);                                  // reference device height in mm
    while (file.size() < layout.recordSize)
        file.U8(0);           // the rest of a longer header record
    file.U32(14)              // record type: EMR_EOF
        .U32(endRecordSize)   // record size
        .U32(0)               // palette entries
        .U32(16)              // palette offset
        .U32(endRecordSize);  // size of this record again
    return file;
}

}  // namespace PictureBytes
