// Builds PNG, GIF, PCX and TGA files down to their colour tables, for the
// tests and fuzz seeds of palette-extract's readers. As in BitmapBytes.h each
// field is written where the format puts it, so a test can break one. The
// pixels are the least each format allows: the readers never look at them.
#pragma once

#include "PictureBytes.h"

#include <optional>
#include <string>
#include <vector>

namespace PaletteImageBytes {

using BitmapBytes::Bytes;

// Red, green, blue of each entry, three bytes each.
inline Bytes RedGreenBlue(const std::vector<RGBQUAD>& table)
{
    Bytes bytes;
    for (const RGBQUAD& entry : table)
        bytes.U8(entry.rgbRed).U8(entry.rgbGreen).U8(entry.rgbBlue);
    return bytes;
}

// The table as the readers give it: the fourth byte 0.
using BitmapBytes::WithoutFourthByte;

// ---- PNG ----

struct IndexedPngLayout {
    std::vector<RGBQUAD> table;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = 3;            // 3: indexed
    std::vector<Bytes> chunksBeforeTable;  // whole chunks, as PngChunk makes them
    bool withTable = true;
    bool withTransparency = false;  // a tRNS chunk after PLTE
};

// Signature, IHDR, the chunks before the table, PLTE, tRNS, a 1 by 1 IDAT, IEND.
inline Bytes BuildIndexedPng(const IndexedPngLayout& layout)
{
    using PictureBytes::BigEndian32;
    using PictureBytes::PngChunk;
    Bytes header;
    BigEndian32(header, 1);  // width
    BigEndian32(header, 1);  // height
    header
        .U8(layout.bitDepth)                                 // bits per sample
        .U8(layout.colorType)                                // colour type
        .U8(0)                                               // compression: deflate
        .U8(0)                                               // filter method: adaptive
        .U8(0);                                              // interlace: none
    Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};  // signature
    png.Append(PngChunk("IHDR", header));
    for (const Bytes& chunk : layout.chunksBeforeTable)
        png.Append(chunk);
    if (layout.withTable)
        png.Append(PngChunk("PLTE", RedGreenBlue(layout.table)));
    if (layout.withTransparency)
        png.Append(PngChunk("tRNS", Bytes(layout.table.size(), 0x80)));  // alpha of each entry
    png.Append(PngChunk("IDAT", PictureBytes::ZlibStored({0, 0})));      // filter byte, one pixel
    png.Append(PngChunk("IEND", {}));
    return png;
}

// ---- GIF ----

// The packed bits of a table of 2^(n+1) entries, with its flag.
inline std::uint8_t GifTableBits(std::size_t entries)
{
    std::uint8_t bits = 0;
    while ((std::size_t{2} << bits) < entries)
        ++bits;
    return static_cast<std::uint8_t>(0x80 | bits);
}

struct GifLayout {
    std::optional<std::vector<RGBQUAD>> globalTable;  // of 2, 4, ... 256 entries
    std::vector<Bytes> blocksBeforeImage;             // whole blocks, as GifExtension makes them
    std::optional<std::vector<RGBQUAD>> localTable;
    bool withImage = true;
};

// An extension: introducer, label, the data in sub-blocks of at most 255 bytes, the terminator.
inline Bytes GifExtension(std::uint8_t label, const std::vector<std::uint8_t>& data)
{
    Bytes block;
    block.U8(0x21).U8(label);  // extension introducer, label
    for (std::size_t done = 0; done < data.size();) {
        const std::size_t size = std::min<std::size_t>(255, data.size() - done);
        block.U8(static_cast<std::uint8_t>(size));  // sub-block size
        block.insert(block.end(), data.begin() + done, data.begin() + done + size);
        done += size;
    }
    return block.U8(0);  // block terminator
}

inline Bytes BuildGif(const GifLayout& layout)
{
    Bytes gif;
    gif.Text("GIF89a")                                                          // signature and version
        .U16(1)                                                                 // screen width
        .U16(1)                                                                 // screen height
        .U8(layout.globalTable ? GifTableBits(layout.globalTable->size()) : 0)  // packed: global table flag and size
        .U8(0)                                                                  // background colour index
        .U8(0);                                                                 // pixel aspect ratio
    if (layout.globalTable)
        gif.Append(RedGreenBlue(*layout.globalTable));
    for (const Bytes& block : layout.blocksBeforeImage)
        gif.Append(block);
    if (layout.withImage) {
        gif.U8(0x2C)                                                               // image separator
            .U16(0)                                                                // left
            .U16(0)                                                                // top
            .U16(1)                                                                // width
            .U16(1)                                                                // height
            .U8(layout.localTable ? GifTableBits(layout.localTable->size()) : 0);  // packed: local table flag and size
        if (layout.localTable)
            gif.Append(RedGreenBlue(*layout.localTable));
        gif.U8(2).U8(2).U8(0x4C).U8(0x01).U8(0);  // LZW minimum code size, one sub-block of data, terminator
    }
    return gif.U8(0x3B);  // trailer
}

// ---- PCX ----

struct PcxLayout {
    std::uint8_t version = 5;
    std::uint8_t bitsPerPixel = 8;  // of each plane
    std::uint8_t planes = 1;
    std::vector<RGBQUAD> headerPalette;            // up to 16 entries, the rest zero
    std::optional<std::vector<RGBQUAD>> endTable;  // 256 entries after 0x0C at the end
    std::uint8_t endMarker = 0x0C;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    // The pixel data as written; by default each plane's row is one run of
    // zero bytes, as many as a line of a plane holds.
    std::optional<Bytes> pixels;
};

inline Bytes BuildPcx(const PcxLayout& layout)
{
    // Bytes per line of a plane: the row's bits, rounded up to an even count.
    const std::uint16_t bytesPerLine =
        static_cast<std::uint16_t>(((layout.width * layout.bitsPerPixel + 7) / 8 + 1) / 2 * 2);
    Bytes pcx;
    pcx.U8(10)                                               // manufacturer: ZSoft
        .U8(layout.version)                                  // version
        .U8(1)                                               // encoding: run-length
        .U8(layout.bitsPerPixel)                             // bits per pixel of a plane
        .U16(0)                                              // x min
        .U16(0)                                              // y min
        .U16(static_cast<std::uint16_t>(layout.width - 1))   // x max
        .U16(static_cast<std::uint16_t>(layout.height - 1))  // y max
        .U16(72)                                             // horizontal dpi
        .U16(72);                                            // vertical dpi
    Bytes palette = RedGreenBlue(layout.headerPalette);
    palette.resize(48);
    pcx.Append(palette)     // 16-colour palette
        .U8(0)              // reserved
        .U8(layout.planes)  // colour planes
        .U16(bytesPerLine)  // bytes per line of a plane, even
        .U16(1)             // palette info: colour
        .U16(0)             // horizontal screen size
        .U16(0);            // vertical screen size
    pcx.resize(128);        // filler to the end of the header
    if (layout.pixels) {
        pcx.Append(*layout.pixels);
    } else {
        for (int row = 0; row < layout.height * layout.planes; ++row)
            pcx.U8(static_cast<std::uint8_t>(0xC0 | bytesPerLine)).U8(0);  // a run of zero bytes
    }
    if (layout.endTable)
        pcx.U8(layout.endMarker).Append(RedGreenBlue(*layout.endTable));
    return pcx;
}

// ---- TGA ----

struct TgaLayout {
    std::uint8_t imageType = 1;  // 1 colour-mapped, 9 the same run-length; 2 truecolour
    std::uint8_t colorMapType = 1;
    std::uint16_t firstEntry = 0;
    std::uint16_t mapLength = 0;  // default: as many as mapEntries holds
    std::uint8_t entryBits = 24;  // 15, 16, 24, 32
    std::string id;               // the image ID field before the map
    Bytes mapEntries;             // written as given
};

inline Bytes BuildTga(const TgaLayout& layout)
{
    const std::size_t entryBytes = (layout.entryBits + 7) / 8;
    const std::uint16_t length =
        layout.mapLength != 0 ? layout.mapLength : static_cast<std::uint16_t>(layout.mapEntries.size() / entryBytes);
    Bytes tga;
    tga.U8(static_cast<std::uint8_t>(layout.id.size()))  // ID length
        .U8(layout.colorMapType)                         // colour map type
        .U8(layout.imageType)                            // image type
        .U16(layout.firstEntry)                          // first entry index
        .U16(length)                                     // colour map length
        .U8(layout.entryBits)                            // colour map entry size
        .U16(0)                                          // x origin
        .U16(0)                                          // y origin
        .U16(1)                                          // width
        .U16(1)                                          // height
        .U8(8)                                           // pixel depth
        .U8(0x20);                                       // descriptor: top-left origin
    tga.Text(layout.id).Append(layout.mapEntries);
    return tga.U8(0);  // the one pixel
}

// 24-bit map entries: blue, green, red.
inline Bytes BlueGreenRed(const std::vector<RGBQUAD>& table)
{
    Bytes bytes;
    for (const RGBQUAD& entry : table)
        bytes.U8(entry.rgbBlue).U8(entry.rgbGreen).U8(entry.rgbRed);
    return bytes;
}

}  // namespace PaletteImageBytes
