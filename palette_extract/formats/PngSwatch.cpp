#include "PngSwatch.h"

#include "Crc32.h"
#include "Exceptions.h"
#include "ImagePalettes.h"
#include "PaletteFiles.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr unsigned SquaresPerRow = 16;
constexpr std::size_t MaxStoredBlock = 65535;  // a stored deflate block's 16-bit length

// Length, type, data and the CRC of type and data.
void AppendChunk(std::vector<std::uint8_t>& png, std::string_view type, const std::vector<std::uint8_t>& data)
{
    PaletteFiles::AppendUInt32BigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    PaletteFiles::AppendUInt32BigEndian(png, Crc32(std::span(png.data() + typeAt, 4 + data.size())));
}

std::uint32_t Adler32(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// A zlib stream of stored blocks: the pixels are few and their exact bytes
// matter more than their size, and no compressor is needed.
std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& raw)
{
    std::vector<std::uint8_t> stream{0x78, 0x01};  // deflate, 32 KiB window; header check bits
    std::size_t done = 0;
    do {
        const std::size_t length = std::min(MaxStoredBlock, raw.size() - done);
        const bool last = done + length == raw.size();
        stream.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00: stored
        stream.push_back(length & 0xFF);
        stream.push_back(length >> 8);
        stream.push_back(~length & 0xFF);
        stream.push_back((~length >> 8) & 0xFF);
        stream.insert(stream.end(), raw.begin() + done, raw.begin() + done + length);
        done += length;
    } while (done < raw.size());
    PaletteFiles::AppendUInt32BigEndian(stream, Adler32(raw));
    return stream;
}

}  // namespace

namespace PngSwatch {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "an indexed PNG of one pixel per entry, whose\n"
                                  "table is the palette, with each entry's alpha";

namespace {

// One row of one pixel per entry for a squareSide of 0; else squares of
// that side, 16 to a row, the cells past the last entry of index 0. Entries
// that are not opaque go to a tRNS chunk. Raises Exception for a palette of
// no entries, which PLTE cannot hold.
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout)
{
    const unsigned squareSide = layout.squareSide;
    if (palette.count == 0)
        throw Exception("a PNG palette holds at least one entry");
    const unsigned side = std::max(squareSide, 1u);
    const unsigned columns = squareSide == 0 ? palette.count : std::min(palette.count, SquaresPerRow);
    const unsigned rows = squareSide == 0 ? 1 : (palette.count + SquaresPerRow - 1) / SquaresPerRow;
    const std::uint32_t width = columns * side;
    const std::uint32_t height = rows * side;

    std::vector<std::uint8_t> header;
    PaletteFiles::AppendUInt32BigEndian(header, width);
    PaletteFiles::AppendUInt32BigEndian(header, height);
    header.insert(header.end(), {
                                    8,  // bits per index
                                    3,  // colour type: indexed
                                    0,  // compression: deflate
                                    0,  // filter method: adaptive
                                    0,  // interlace: none
                                });
    std::vector<std::uint8_t> table;
    for (unsigned k = 0; k < palette.count; ++k) {
        const RGBQUAD& entry = palette.entries[k];
        table.insert(table.end(), {entry.rgbRed, entry.rgbGreen, entry.rgbBlue});
    }
    // tRNS lists entries up to the last that is not opaque; those after are opaque.
    std::vector<std::uint8_t> alpha;
    for (unsigned k = 0; k < palette.count; ++k)
        alpha.push_back(palette.Alpha(k));
    while (!alpha.empty() && alpha.back() == 0xFF)
        alpha.pop_back();

    std::vector<std::uint8_t> raw;
    raw.reserve(std::size_t{height} * (1 + width));
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned index = (y / side) * columns + x / side;
            raw.push_back(static_cast<std::uint8_t>(index < palette.count ? index : 0));
        }
    }

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "PLTE", table);
    if (!alpha.empty())
        AppendChunk(png, "tRNS", alpha);
    AppendChunk(png, "IDAT", ZlibStored(raw));
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace

constexpr FormatUnit Unit{"png", ReadPngPalette, Write, ".png", Help, {.count = true, .alpha = true}};

}  // namespace PngSwatch
