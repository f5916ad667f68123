// Builds bitmap files byte by byte: the samples that make-samples writes,
// and, through BitmapBytes.h, the files of the tests and fuzz seeds. Each
// header field is written where the format puts it, so a caller can also
// write a field that no valid file holds.
#pragma once

#include "BitmapReader.h"
#include "WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace BitmapBuilder {

class Bytes : public std::vector<std::uint8_t> {
public:
    using std::vector<std::uint8_t>::vector;

    Bytes& U8(std::uint8_t value)
    {
        push_back(value);
        return *this;
    }
    Bytes& U16(std::uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
    Bytes& U32(std::uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
    Bytes& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    Bytes& Text(const std::string& text)
    {
        for (char c : text)
            push_back(static_cast<std::uint8_t>(c));
        return *this;
    }
    Bytes& Append(const std::vector<std::uint8_t>& more)
    {
        insert(end(), more.begin(), more.end());
        return *this;
    }
    void PutU32(std::size_t offset, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            (*this)[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
};

struct BitmapLayout {
    std::int32_t width = 4;
    std::int32_t height = 2;  // negative for top-down rows
    std::uint16_t bitCount = 8;
    BitmapCompression compression = BitmapCompression::Rgb;  // any other value too: BitmapCompression{7}
    std::uint32_t colorsUsed = 0;
    std::uint32_t headerSize = 40;             // 12 writes the core header
    std::vector<RGBQUAD> colorTable;           // written as given; 3 bytes an entry after a core header
    std::vector<std::uint32_t> masks;          // written after a 40-byte header, for bit fields
    std::vector<std::uint8_t> pixels;          // written as given, rows padded by the caller
    std::optional<std::uint32_t> pixelOffset;  // default: right after the table
};

// The info header (or core header) and what follows it, without the file header.
inline Bytes BuildDib(const BitmapLayout& layout)
{
    Bytes dib;
    if (layout.headerSize == 12) {
        dib.U32(12)                                          // header size: core
            .U16(static_cast<std::uint16_t>(layout.width))   // width
            .U16(static_cast<std::uint16_t>(layout.height))  // height
            .U16(1)                                          // planes
            .U16(layout.bitCount);                           // bits per pixel
    } else {
        dib.U32(layout.headerSize)                                  // header size
            .I32(layout.width)                                      // width
            .I32(layout.height)                                     // height, negative for top-down
            .U16(1)                                                 // planes
            .U16(layout.bitCount)                                   // bits per pixel
            .U32(static_cast<std::uint32_t>(layout.compression))    // compression
            .U32(static_cast<std::uint32_t>(layout.pixels.size()))  // image size
            .I32(2835)                                              // horizontal pixels per metre
            .I32(2835)                                              // vertical pixels per metre
            .U32(layout.colorsUsed)                                 // colours used, 0 for the depth's full table
            .U32(0);                                                // important colours
        while (dib.size() < layout.headerSize)
            dib.U8(0);  // the rest of a longer header
        for (std::uint32_t mask : layout.masks)
            dib.U32(mask);
    }
    for (const RGBQUAD& entry : layout.colorTable) {
        dib.U8(entry.rgbBlue).U8(entry.rgbGreen).U8(entry.rgbRed);
        if (layout.headerSize != 12)
            dib.U8(entry.rgbReserved);
    }
    return dib;
}

inline Bytes BuildBitmapFile(const BitmapLayout& layout)
{
    const Bytes dib = BuildDib(layout);
    const std::uint32_t pixelOffset = layout.pixelOffset.value_or(static_cast<std::uint32_t>(14 + dib.size()));
    Bytes file;
    file.Text("BM")                                                               // signature
        .U32(static_cast<std::uint32_t>(14 + dib.size() + layout.pixels.size()))  // file size
        .U16(0)                                                                   // reserved
        .U16(0)                                                                   // reserved
        .U32(pixelOffset);                                                        // offset of the pixels
    file.Append(dib);
    while (file.size() < pixelOffset)
        file.U8(0);
    file.Append(layout.pixels);
    return file;
}

}  // namespace BitmapBuilder
