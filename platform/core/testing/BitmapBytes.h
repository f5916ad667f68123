// Bitmap files for tests and fuzz seeds, built with BitmapBuilder.h, which
// writes each header field where the format puts it, so a test can take a
// valid file and break one field: file[28] = 16; // bits per pixel
#pragma once

#include "BitmapBuilder.h"
#include "WinTypes.h"

#include <cstdint>
#include <vector>

namespace BitmapBytes {

using BitmapBuilder::BitmapLayout;
using BitmapBuilder::BuildBitmapFile;
using BitmapBuilder::BuildDib;
using BitmapBuilder::Bytes;

// The table 0..n-1 with distinct colours and a non-zero reserved byte, so a
// test can tell every entry and every byte apart.
inline std::vector<RGBQUAD> DistinctTable(int entries, std::uint8_t seed = 0)
{
    std::vector<RGBQUAD> table(entries);
    for (int k = 0; k < entries; ++k)
        table[k] =
            RGBQUAD{std::uint8_t(k + seed), std::uint8_t(255 - k), std::uint8_t(k * 7 + seed), std::uint8_t(k ^ 0x5A)};
    return table;
}

// Rows of `width` indices at 8 bits per pixel, each padded to four bytes.
inline std::vector<std::uint8_t> IndexRows(int width, int height, std::uint8_t firstIndex = 0)
{
    const int stride = (width + 3) / 4 * 4;
    std::vector<std::uint8_t> rows(std::size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[std::size_t(y) * stride + x] = static_cast<std::uint8_t>(firstIndex + y * width + x);
    return rows;
}

// The table as a reader widens entries that the file stores in three bytes,
// and as formats without a fourth byte give it back: the fourth byte zero.
inline std::vector<RGBQUAD> WithoutFourthByte(std::vector<RGBQUAD> table)
{
    for (RGBQUAD& entry : table)
        entry.rgbReserved = 0;
    return table;
}

// Small valid bitmaps for tests that need a picture of a kind, not a layout:
// 20 by 20 pixels at 8 bits per pixel (large enough to show under the grid),
// a row of eight at 4 bits, and one pixel at 24 bits, without a table.
inline Bytes EightBit(const std::vector<RGBQUAD>& table, std::uint32_t colorsUsed = 0)
{
    return BuildBitmapFile(
        {.width = 20, .height = 20, .colorsUsed = colorsUsed, .colorTable = table, .pixels = IndexRows(20, 20, 0)});
}

inline Bytes FourBit(const std::vector<RGBQUAD>& table)
{
    return BuildBitmapFile(
        {.width = 8, .height = 1, .bitCount = 4, .colorTable = table, .pixels = {0x01, 0x23, 0x45, 0x67}});
}

inline Bytes TwentyFourBit()
{
    return BuildBitmapFile({.width = 1, .height = 1, .bitCount = 24, .pixels = {1, 2, 3, 0}});
}

}  // namespace BitmapBytes
