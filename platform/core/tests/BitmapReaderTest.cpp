#include "BitmapReader.h"

#include "BitmapBytes.h"
#include "Exceptions.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

using namespace BitmapBytes;

namespace {

using TestNames::PrintTo;

DecodedBitmap Read(const std::vector<std::uint8_t>& file)
{
    return ReadBitmapFile(MemorySource(file));
}

std::uint32_t Opaque(const RGBQUAD& entry)
{
    return Raster::Opaque(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

// --- Colour tables: what each kind of bitmap reports -----------------------

struct TableCase {
    const char* name;
    BitmapLayout layout;
    std::vector<RGBQUAD> expected;
};

std::vector<TableCase> TableCases()
{
    const auto table256 = DistinctTable(256);
    const auto table300 = DistinctTable(300 % 256);
    std::vector<RGBQUAD> longTable = DistinctTable(256);
    longTable.insert(longTable.end(), table300.begin(), table300.begin() + 44);
    return {
        {"8 bits, full table, reserved bytes kept",
         {.width = 4, .height = 2, .bitCount = 8, .colorTable = table256, .pixels = IndexRows(4, 2)},
         table256},
        {"8 bits, colour count 100",
         {.width = 4,
          .height = 2,
          .bitCount = 8,
          .colorsUsed = 100,
          .colorTable = DistinctTable(100),
          .pixels = IndexRows(4, 2)},
         DistinctTable(100)},
        {"8 bits, colour count 300 keeps 256",
         {.width = 4,
          .height = 2,
          .bitCount = 8,
          .colorsUsed = 300,
          .colorTable = longTable,
          .pixels = IndexRows(4, 2)},
         table256},
        {"4 bits, count 0 means 16",
         {.width = 8, .height = 1, .bitCount = 4, .colorTable = DistinctTable(16), .pixels = {0x01, 0x23, 0x45, 0x67}},
         DistinctTable(16)},
        {"1 bit, count 0 means 2",
         {.width = 8, .height = 1, .bitCount = 1, .colorTable = DistinctTable(2), .pixels = {0xA5, 0, 0, 0}},
         DistinctTable(2)},
        {"core header widens entries with 0",
         {.width = 4, .height = 2, .bitCount = 8, .headerSize = 12, .colorTable = table256, .pixels = IndexRows(4, 2)},
         WithoutFourthByte(table256)},
        {"core header, 1 bit",
         {.width = 8,
          .height = 1,
          .bitCount = 1,
          .headerSize = 12,
          .colorTable = DistinctTable(2),
          .pixels = {0xFF, 0, 0, 0}},
         WithoutFourthByte(DistinctTable(2))},
        {"version 5 header of 124 bytes",
         {.width = 4, .height = 2, .bitCount = 8, .headerSize = 124, .colorTable = table256, .pixels = IndexRows(4, 2)},
         table256},
        {"top-down rows",
         {.width = 4, .height = -2, .bitCount = 8, .colorTable = table256, .pixels = IndexRows(4, 2)},
         table256},
        {"24 bits has none", {.width = 1, .height = 1, .bitCount = 24, .pixels = {1, 2, 3, 0}}, {}},
        {"24 bits with an optimisation table still has none",
         {.width = 1,
          .height = 1,
          .bitCount = 24,
          .colorsUsed = 2,
          .colorTable = DistinctTable(2),
          .pixels = {1, 2, 3, 0}},
         {}},
        {"16 bits has none", {.width = 2, .height = 1, .bitCount = 16, .pixels = {0, 0, 0, 0}}, {}},
        {"32 bits with bit fields has none",
         {.width = 1,
          .height = 1,
          .bitCount = 32,
          .compression = BitmapCompression::BitFields,
          .masks = {0xFF0000, 0xFF00, 0xFF},
          .pixels = {1, 2, 3, 4}},
         {}},
        {"run-length 8 bits becomes device dependent",
         {.width = 4,
          .height = 1,
          .bitCount = 8,
          .compression = BitmapCompression::RunLength8,
          .colorTable = table256,
          .pixels = {4, 7, 0, 1}},
         {}},
        {"run-length 4 bits becomes device dependent",
         {.width = 4,
          .height = 1,
          .bitCount = 4,
          .compression = BitmapCompression::RunLength4,
          .colorTable = DistinctTable(16),
          .pixels = {4, 0x12, 0, 1}},
         {}},
    };
}

class ColorTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(ColorTableTest, ReportsTheFileTableExactly)
{
    const TableCase& test = GetParam();
    const Bytes file = BuildBitmapFile(test.layout);
    EXPECT_EQ(Read(file).colorTable, test.expected);
    // The header-and-table read agrees without touching the pixels.
    EXPECT_EQ(ReadBitmapFileInfo(MemorySource(file)).dib.ReportedColorTable(), test.expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ColorTableTest, testing::ValuesIn(TableCases()), TestNames::CaseName);

// Whatever a load keeps, the stored table is every entry the header declares.
TEST(StoredColorTable, IsEveryDeclaredEntryInOrderWithItsFourthByte)
{
    const auto table256 = DistinctTable(256);
    std::vector<RGBQUAD> longTable = table256;
    longTable.insert(longTable.end(), table256.begin(), table256.begin() + 44);
    const struct {
        const char* name;
        BitmapLayout layout;
        std::uint64_t storedEntries;
        std::vector<RGBQUAD> expected;
    } cases[] = {
        {"run-length 8 bits",
         {.width = 4,
          .height = 1,
          .compression = BitmapCompression::RunLength8,
          .colorTable = table256,
          .pixels = {4, 7, 0, 1}},
         256,
         table256},
        {"24 bits with an optimisation table",
         {.width = 1,
          .height = 1,
          .bitCount = 24,
          .colorsUsed = 3,
          .colorTable = DistinctTable(3),
          .pixels = {1, 2, 3, 0}},
         3,
         DistinctTable(3)},
        {"16 bits, the table after the masks",
         {.width = 2,
          .height = 1,
          .bitCount = 16,
          .compression = BitmapCompression::BitFields,
          .colorsUsed = 2,
          .colorTable = DistinctTable(2, 9),
          .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = {0, 0, 0, 0}},
         2,
         DistinctTable(2, 9)},
        {"4 bits declaring 20 keeps all 20",
         {.width = 8,
          .height = 1,
          .bitCount = 4,
          .colorsUsed = 20,
          .colorTable = DistinctTable(20),
          .pixels = {0x01, 0x23, 0x45, 0x67}},
         20,
         DistinctTable(20)},
        {"8 bits declaring 300 gives the first 256",
         {.width = 4, .height = 2, .colorsUsed = 300, .colorTable = longTable, .pixels = IndexRows(4, 2)},
         300,
         table256},
        {"core header widens entries with 0",
         {.width = 8,
          .height = 1,
          .bitCount = 1,
          .headerSize = 12,
          .colorTable = DistinctTable(2),
          .pixels = {0xFF, 0, 0, 0}},
         2,
         WithoutFourthByte(DistinctTable(2))},
        {"24 bits without a table", {.width = 1, .height = 1, .bitCount = 24, .pixels = {1, 2, 3, 0}}, 0, {}},
    };
    for (const auto& test : cases) {
        const Bytes file = BuildBitmapFile(test.layout);
        const MemorySource source(file);
        const BitmapFileInfo info = ReadBitmapFileInfo(source);
        EXPECT_EQ(info.dib.storedEntries, test.storedEntries) << test.name;
        EXPECT_EQ(ReadStoredColorTable(source, info.dib), test.expected) << test.name;
    }
}

// --- Pixels ------------------------------------------------------------------

TEST(BitmapPixels, IndexedRowsRunBottomUpUnlessHeightIsNegative)
{
    const auto table = DistinctTable(256);
    const DecodedBitmap bottomUp =
        Read(BuildBitmapFile({.width = 3, .height = 2, .colorTable = table, .pixels = IndexRows(3, 2)}));
    const DecodedBitmap topDown =
        Read(BuildBitmapFile({.width = 3, .height = -2, .colorTable = table, .pixels = IndexRows(3, 2)}));
    ASSERT_EQ(bottomUp.pixels.Width(), 3);
    ASSERT_EQ(bottomUp.pixels.Height(), 2);
    for (int x = 0; x < 3; ++x) {
        // The file's first row holds indices 0..2, its second 3..5.
        EXPECT_EQ(bottomUp.pixels.Pixel(x, 1), Opaque(table[x]));
        EXPECT_EQ(bottomUp.pixels.Pixel(x, 0), Opaque(table[3 + x]));
        EXPECT_EQ(topDown.pixels.Pixel(x, 0), Opaque(table[x]));
        EXPECT_EQ(topDown.pixels.Pixel(x, 1), Opaque(table[3 + x]));
    }
}

TEST(BitmapPixels, SubByteDepthsReadFromTheHighBitsFirst)
{
    const auto table = DistinctTable(16);
    const DecodedBitmap fourBit = Read(
        BuildBitmapFile({.width = 3, .height = 1, .bitCount = 4, .colorTable = table, .pixels = {0x1F, 0x70, 0, 0}}));
    EXPECT_EQ(fourBit.pixels.Pixel(0, 0), Opaque(table[1]));
    EXPECT_EQ(fourBit.pixels.Pixel(1, 0), Opaque(table[15]));
    EXPECT_EQ(fourBit.pixels.Pixel(2, 0), Opaque(table[7]));

    const auto pair = DistinctTable(2);
    const DecodedBitmap oneBit =
        Read(BuildBitmapFile({.width = 3, .height = 1, .bitCount = 1, .colorTable = pair, .pixels = {0xA0, 0, 0, 0}}));
    EXPECT_EQ(oneBit.pixels.Pixel(0, 0), Opaque(pair[1]));
    EXPECT_EQ(oneBit.pixels.Pixel(1, 0), Opaque(pair[0]));
    EXPECT_EQ(oneBit.pixels.Pixel(2, 0), Opaque(pair[1]));
}

TEST(BitmapPixels, IndicesPastAShortTableShowBlack)
{
    const DecodedBitmap bitmap = Read(BuildBitmapFile(
        {.width = 1, .height = 1, .colorsUsed = 2, .colorTable = DistinctTable(2), .pixels = {200, 0, 0, 0}}));
    EXPECT_EQ(bitmap.pixels.Pixel(0, 0), Raster::Opaque(0, 0, 0));
}

struct DirectColourCase {
    const char* name;
    BitmapLayout layout;
    std::uint32_t expected;
};

class DirectColourTest : public testing::TestWithParam<DirectColourCase> {};

TEST_P(DirectColourTest, DecodesTheFirstPixel)
{
    EXPECT_EQ(Read(BuildBitmapFile(GetParam().layout)).pixels.Pixel(0, 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DirectColourTest,
    testing::Values(DirectColourCase{"Bgr24",
                                     {.width = 1, .height = 1, .bitCount = 24, .pixels = {0x10, 0x20, 0x30, 0}},
                                     Raster::Opaque(0x30, 0x20, 0x10)},
                    // 0x7FFF in 5-5-5 is white; 0x001F is full blue.
                    DirectColourCase{"Rgb555White",
                                     {.width = 1, .height = 1, .bitCount = 16, .pixels = {0xFF, 0x7F, 0, 0}},
                                     Raster::Opaque(255, 255, 255)},
                    DirectColourCase{"Rgb555Blue",
                                     {.width = 1, .height = 1, .bitCount = 16, .pixels = {0x1F, 0x00, 0, 0}},
                                     Raster::Opaque(0, 0, 255)},
                    DirectColourCase{"Rgb565Green",
                                     {.width = 1,
                                      .height = 1,
                                      .bitCount = 16,
                                      .compression = BitmapCompression::BitFields,
                                      .masks = {0xF800, 0x07E0, 0x001F},
                                      .pixels = {0xE0, 0x07, 0, 0}},
                                     Raster::Opaque(0, 255, 0)},
                    DirectColourCase{"Bgrx32IgnoresFourthByte",
                                     {.width = 1, .height = 1, .bitCount = 32, .pixels = {0x10, 0x20, 0x30, 0x00}},
                                     Raster::Opaque(0x30, 0x20, 0x10)},
                    DirectColourCase{"BitFields32Swapped",
                                     {.width = 1,
                                      .height = 1,
                                      .bitCount = 32,
                                      .compression = BitmapCompression::BitFields,
                                      .masks = {0xFF, 0xFF00, 0xFF0000},
                                      .pixels = {0x10, 0x20, 0x30, 0x40}},
                                     Raster::Opaque(0x10, 0x20, 0x30)},
                    DirectColourCase{"ZeroMasksGiveBlack",
                                     {.width = 1,
                                      .height = 1,
                                      .bitCount = 32,
                                      .compression = BitmapCompression::BitFields,
                                      .masks = {0, 0, 0},
                                      .pixels = {0xFF, 0xFF, 0xFF, 0xFF}},
                                     Raster::Opaque(0, 0, 0)},
                    DirectColourCase{"FullWidthMaskTakesTopByte",
                                     {.width = 1,
                                      .height = 1,
                                      .bitCount = 32,
                                      .compression = BitmapCompression::BitFields,
                                      .masks = {0xFFFFFFFF, 0, 0},
                                      .pixels = {0, 0, 0, 0xAB}},
                                     Raster::Opaque(0xAB, 0, 0)},
                    DirectColourCase{"OverlappingMasks",
                                     {.width = 1,
                                      .height = 1,
                                      .bitCount = 32,
                                      .compression = BitmapCompression::BitFields,
                                      .masks = {0xFF00, 0xFF00, 0xFF},
                                      .pixels = {0x01, 0x80, 0, 0}},
                                     Raster::Opaque(0x80, 0x80, 0x01)},
                    DirectColourCase{"MasksInsideA52ByteHeader",
                                     {.width = 1,
                                      .height = 1,
                                      .bitCount = 16,
                                      .compression = BitmapCompression::BitFields,
                                      .headerSize = 52,
                                      .pixels = {0x1F, 0x00, 0, 0}},
                                     Raster::Opaque(0, 0, 0)}),
    TestNames::CaseName);

// Every pixel of 24-bit rows, the last one of each row too, whose fourth
// byte is the row's padding or the next row; widths with and without padding.
TEST(BitmapPixels, TwentyFourBitRowsKeepEveryPixelUpToTheRowsEnd)
{
    for (int width : {1, 2, 3, 4, 5}) {
        const int height = 3;
        const int stride = (width * 3 + 3) / 4 * 4;
        std::vector<std::uint8_t> rows(std::size_t(stride) * height, 0xAB);  // padding that must not show
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    rows[std::size_t(y) * stride + 3 * x + channel] = std::uint8_t(16 * y + 4 * x + channel + 1);
        const DecodedBitmap bitmap =
            Read(BuildBitmapFile({.width = width, .height = height, .bitCount = 24, .pixels = rows}));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* bgr = &rows[std::size_t(y) * stride + 3 * x];
                ASSERT_EQ(bitmap.pixels.Pixel(x, height - 1 - y), Raster::Opaque(bgr[2], bgr[1], bgr[0]))
                    << "width " << width << ", file row " << y << ", x " << x;
            }
    }
}

TEST(BitmapPixels, MissingPixelDataReadsAsZeroWithoutError)
{
    const auto table = DistinctTable(256);
    // Two rows are declared; only the first row's first index is there.
    const DecodedBitmap bitmap = Read(BuildBitmapFile({.width = 4, .height = 2, .colorTable = table, .pixels = {9}}));
    EXPECT_EQ(bitmap.pixels.Pixel(0, 1), Opaque(table[9]));
    EXPECT_EQ(bitmap.pixels.Pixel(1, 1), Opaque(table[0]));
    EXPECT_EQ(bitmap.pixels.Pixel(3, 0), Opaque(table[0]));
    EXPECT_EQ(bitmap.colorTable, table);

    const DecodedBitmap topDown = Read(BuildBitmapFile({.width = 4, .height = -2, .colorTable = table, .pixels = {9}}));
    EXPECT_EQ(topDown.pixels.Pixel(0, 0), Opaque(table[9]));
    EXPECT_EQ(topDown.pixels.Pixel(1, 0), Opaque(table[0]));
    EXPECT_EQ(topDown.pixels.Pixel(3, 1), Opaque(table[0]));

    // Missing 16-bit pixels are zero through the masks: black.
    const DecodedBitmap direct =
        Read(BuildBitmapFile({.width = 2, .height = 2, .bitCount = 16, .pixels = {0xFF, 0x7F}}));
    EXPECT_EQ(direct.pixels.Pixel(0, 1), Raster::Opaque(255, 255, 255));
    EXPECT_EQ(direct.pixels.Pixel(1, 1), Raster::Opaque(0, 0, 0));
    EXPECT_EQ(direct.pixels.Pixel(0, 0), Raster::Opaque(0, 0, 0));
}

// A large picture over a file that holds only its bottom row: every row
// past the data reads as entry 0, and a pixel written there changes alone,
// however the raster keeps those rows.
TEST(BitmapPixels, RowsPastTheDataOfALargePictureReadAsEntryZeroAndTakeWrites)
{
    constexpr int side = 4096;  // 64 MiB decoded, rows of 16 KiB
    const auto table = DistinctTable(256);
    DecodedBitmap bitmap =
        Read(BuildBitmapFile({.width = side, .height = side, .colorTable = table, .pixels = IndexRows(side, 1)}));
    Raster& pixels = bitmap.pixels;
    ASSERT_EQ(pixels.Height(), side);
    EXPECT_EQ(pixels.Pixel(7, side - 1), Opaque(table[IndexRows(side, 1)[7]]));
    for (const int y : {0, 1, 64, side / 2, side - 2})
        for (const int x : {0, 1, side / 2, side - 1})
            ASSERT_EQ(pixels.Pixel(x, y), Opaque(table[0])) << x << ", " << y;

    pixels.Row(0)[1] = 0xFF123456;
    pixels.Row(side / 2)[0] = 0xFF654321;
    EXPECT_EQ(pixels.Pixel(1, 0), 0xFF123456u);
    EXPECT_EQ(pixels.Pixel(0, side / 2), 0xFF654321u);
    // Rows 64 apart, a MiB, and the rows around the written ones stay as they were.
    for (const auto& [x, y] :
         {std::pair{0, 0}, {2, 0}, {1, 1}, {1, 64}, {1, 256}, {0, side / 2 + 64}, {0, side / 2 - 64}})
        EXPECT_EQ(pixels.Pixel(x, y), Opaque(table[0])) << x << ", " << y;
}

// Rows of 4096 bytes come in blocks of a few rows: the data ends inside one
// block, and the blocks after it are read from nothing at all.
TEST(BitmapPixels, DataEndingInsideALaterReadBlockLeavesZerosThere)
{
    const auto table = DistinctTable(256);
    const int width = 4096;
    const int height = 600;
    const int rowsPresent = 300;
    std::vector<std::uint8_t> rows(std::size_t(width) * rowsPresent + 10);
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k] = static_cast<std::uint8_t>(1 + k % 200);
    const DecodedBitmap bitmap =
        Read(BuildBitmapFile({.width = width, .height = height, .colorTable = table, .pixels = rows}));
    auto fileRow = [&](int row) { return bitmap.pixels.Row(height - 1 - row); };  // bottom-up
    EXPECT_EQ(fileRow(0)[0], Opaque(table[1]));
    EXPECT_EQ(fileRow(rowsPresent - 1)[width - 1], Opaque(table[rows[std::size_t(width) * rowsPresent - 1]]));
    EXPECT_EQ(fileRow(rowsPresent)[9], Opaque(table[rows[std::size_t(width) * rowsPresent + 9]]));
    for (int row : {rowsPresent, 511, 512, height - 1}) {
        const int first = row == rowsPresent ? 10 : 0;
        for (int x = first; x < width; ++x)
            ASSERT_EQ(fileRow(row)[x], Opaque(table[0])) << "row " << row << ", x " << x;
    }
}

// Rows longer than the reader's block are read in pieces; each piece
// must start on the right pixel, whole bytes in.
TEST(BitmapPixels, VeryWideRowsDecodeInPieces)
{
    constexpr int wide24 = 400'000;  // 1.2 MB a row
    std::vector<std::uint8_t> row24(std::size_t(wide24) * 3);
    for (int x = 0; x < wide24; ++x) {
        row24[3 * x] = std::uint8_t(x);            // blue
        row24[3 * x + 1] = std::uint8_t(x >> 8);   // green
        row24[3 * x + 2] = std::uint8_t(x >> 16);  // red
    }
    const DecodedBitmap direct = Read(BuildBitmapFile({.width = wide24, .height = 1, .bitCount = 24, .pixels = row24}));
    ASSERT_EQ(direct.pixels.Width(), wide24);
    for (int x = 0; x < wide24; ++x)
        ASSERT_EQ(direct.pixels.Pixel(x, 0),
                  Raster::Opaque(std::uint8_t(x >> 16), std::uint8_t(x >> 8), std::uint8_t(x)))
            << x;

    constexpr int wide1 = 9'000'000;  // 1.1 MB a row; pieces of 8 Mi pixels
    std::vector<std::uint8_t> row1((wide1 + 31) / 32 * 4, 0);
    const int setPixels[] = {0, 7, 8 * 1024 * 1024 - 1, 8 * 1024 * 1024, 8 * 1024 * 1024 + 5, wide1 - 1};
    for (int x : setPixels)
        row1[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    const auto pair = DistinctTable(2);
    const DecodedBitmap indexed =
        Read(BuildBitmapFile({.width = wide1, .height = 1, .bitCount = 1, .colorTable = pair, .pixels = row1}));
    for (int x : setPixels) {
        EXPECT_EQ(indexed.pixels.Pixel(x, 0), Opaque(pair[1])) << x;
        if (x > 0 && std::find(std::begin(setPixels), std::end(setPixels), x - 1) == std::end(setPixels)) {
            EXPECT_EQ(indexed.pixels.Pixel(x - 1, 0), Opaque(pair[0])) << x - 1;
        }
    }
}

// --- Run-length data -----------------------------------------------------------

struct RunLengthCase {
    const char* name;
    std::uint16_t bitCount;
    BitmapCompression compression;
    int width;
    int height;
    std::vector<std::uint8_t> data;
    std::vector<std::vector<int>> indices;  // expected, top row first
};

class RunLengthTest : public testing::TestWithParam<RunLengthCase> {};

TEST_P(RunLengthTest, DecodesWithinTheBitmap)
{
    const RunLengthCase& test = GetParam();
    const auto table = DistinctTable(test.bitCount == 8 ? 256 : 16);
    const DecodedBitmap bitmap = Read(BuildBitmapFile({.width = test.width,
                                                       .height = test.height,
                                                       .bitCount = test.bitCount,
                                                       .compression = test.compression,
                                                       .colorTable = table,
                                                       .pixels = test.data}));
    ASSERT_EQ(bitmap.pixels.Height(), test.height);
    for (int y = 0; y < test.height; ++y)
        for (int x = 0; x < test.width; ++x)
            EXPECT_EQ(bitmap.pixels.Pixel(x, y), Opaque(table[test.indices[y][x]])) << "x " << x << " y " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RunLengthTest,
    testing::Values(
        // A run of 3 of index 5, then an absolute run 1 2 3 (padded), end of line, a run on the upper row, end.
        RunLengthCase{"Rle8RunsAndAbsolute",
                      8,
                      BitmapCompression::RunLength8,
                      6,
                      2,
                      {3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 2, 9, 0, 1},
                      {{9, 9, 0, 0, 0, 0}, {5, 5, 5, 1, 2, 3}}},
        RunLengthCase{"Rle8RunOverrunsTheRow", 8, BitmapCompression::RunLength8, 2, 1, {200, 7, 0, 1}, {{7, 7}}},
        RunLengthCase{"Rle8DeltaSkipsPixels",
                      8,
                      BitmapCompression::RunLength8,
                      3,
                      2,
                      {0, 2, 1, 1, 1, 4, 0, 1},
                      {{0, 4, 0}, {0, 0, 0}}},
        RunLengthCase{"Rle8DeltaPastTheTopStops",
                      8,
                      BitmapCompression::RunLength8,
                      2,
                      2,
                      {0, 2, 0, 9, 1, 4, 0, 1},
                      {{0, 0}, {0, 0}}},
        RunLengthCase{
            "Rle8AbsoluteOverrunsTheRow", 8, BitmapCompression::RunLength8, 2, 1, {0, 4, 1, 2, 3, 4, 0, 1}, {{1, 2}}},
        RunLengthCase{"Rle8EndsEarly", 8, BitmapCompression::RunLength8, 3, 1, {2, 6}, {{6, 6, 0}}},
        RunLengthCase{
            "Rle8AbsoluteRunEndsEarly", 8, BitmapCompression::RunLength8, 5, 1, {0, 5, 1, 2}, {{1, 2, 0, 0, 0}}},
        // A delta of 255 across: the run after it falls past the row and is dropped.
        RunLengthCase{"Rle8DeltaPastTheRow",
                      8,
                      BitmapCompression::RunLength8,
                      2,
                      2,
                      {1, 3, 0, 2, 255, 0, 1, 4, 0, 0, 1, 5, 0, 1},
                      {{5, 0}, {3, 0}}},
        // A delta of 255 across and up leaves the bitmap; nothing after it is drawn.
        RunLengthCase{"Rle8DeltaPastTheRowAndTheTop",
                      8,
                      BitmapCompression::RunLength8,
                      2,
                      2,
                      {1, 3, 0, 2, 255, 255, 1, 4, 0, 1},
                      {{0, 0}, {3, 0}}},
        RunLengthCase{"Rle8AbsoluteRunPastTheRowOnTheTopRow",
                      8,
                      BitmapCompression::RunLength8,
                      2,
                      2,
                      {0, 0, 0, 6, 1, 2, 3, 4, 5, 6, 0, 1},
                      {{1, 2}, {0, 0}}},
        RunLengthCase{"Rle4RunOverrunsTheLastRow",
                      4,
                      BitmapCompression::RunLength4,
                      3,
                      1,
                      {9, 0x12, 0, 0, 4, 0x34, 0, 1},
                      {{1, 2, 1}}},
        RunLengthCase{"Rle8MoreLinesThanTheBitmap",
                      8,
                      BitmapCompression::RunLength8,
                      1,
                      1,
                      {1, 3, 0, 0, 1, 4, 0, 0, 1, 5},
                      {{3}}},
        RunLengthCase{
            "Rle4AlternatesNibbles", 4, BitmapCompression::RunLength4, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        RunLengthCase{"Rle4AbsoluteOddCount",
                      4,
                      BitmapCompression::RunLength4,
                      4,
                      1,
                      {0, 3, 0x34, 0x50, 1, 0x0F, 0, 1},
                      {{3, 4, 5, 0}}}),
    TestNames::CaseName);

// --- Refusals ------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::function<Bytes()> file;
    std::string message;
};

Bytes Valid8Bit()
{
    return BuildBitmapFile({.width = 4, .height = 2, .colorTable = DistinctTable(256), .pixels = IndexRows(4, 2)});
}

Bytes With(Bytes file, std::size_t offset, std::uint32_t value, int bytes = 4)
{
    for (int i = 0; i < bytes; ++i)
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return file;
}

Bytes Prefix(const Bytes& file, std::size_t length)
{
    return Bytes(file.begin(), file.begin() + length);
}

// Offsets in a file with a 40-byte header.
constexpr std::size_t HeaderSizeField = 14;
constexpr std::size_t WidthField = 18;
constexpr std::size_t HeightField = 22;
constexpr std::size_t PlanesField = 26;
constexpr std::size_t BitCountField = 28;
constexpr std::size_t CompressionField = 30;
constexpr std::size_t ColorsUsedField = 46;

const std::string StreamRead = Messages::StreamReadError;
const std::string NotValid = Messages::BitmapImageIsNotValid;

std::vector<RefusalCase> RefusalCases()
{
    return {
        {"OneByte", [] { return Bytes{'B'}; }, StreamRead},
        {"ThirteenBytes", [] { return Prefix(Valid8Bit(), 13); }, StreamRead},
        {"FileHeaderOnly", [] { return Prefix(Valid8Bit(), 14); }, StreamRead},
        {"InfoHeaderCutShort", [] { return Prefix(Valid8Bit(), 30); }, StreamRead},
        {"WrongSignature", [] { return With(Valid8Bit(), 0, 'M' | ('B' << 8), 2); }, NotValid},
        {"PlanesTwo", [] { return With(Valid8Bit(), PlanesField, 2, 2); }, NotValid},
        {"Planes30000", [] { return With(Valid8Bit(), PlanesField, 30000, 2); }, NotValid},
        {"TableCutShort", [] { return Prefix(Valid8Bit(), 14 + 40 + 1000); }, StreamRead},
        {"ColourCountBeyondTheFile", [] { return With(Valid8Bit(), ColorsUsedField, 0x12341234); }, StreamRead},
        {"HeaderSize20", [] { return With(Valid8Bit(), HeaderSizeField, 20); }, NotValid},
        {"HeaderSizeOfGigabytes", [] { return With(Valid8Bit(), HeaderSizeField, 0xFFFFFFF0); }, StreamRead},
        {"BitsPerPixel30000", [] { return With(Valid8Bit(), BitCountField, 30000, 2); }, NotValid},
        {"BitsPerPixel7", [] { return With(Valid8Bit(), BitCountField, 7, 2); }, NotValid},
        {"CoreHeader16Bits",
         [] {
             return BuildBitmapFile(
                 {.width = 1, .height = 1, .bitCount = 16, .headerSize = 12, .pixels = {0, 0, 0, 0}});
         },
         NotValid},
        {"JpegCompression", [] { return With(Valid8Bit(), CompressionField, 4); }, NotValid},
        {"Rle8At4Bits",
         [] {
             return With(With(Valid8Bit(), BitCountField, 4, 2), CompressionField,
                         std::uint32_t(BitmapCompression::RunLength8));
         },
         NotValid},
        // GDI makes no bitmap of bit fields below 16 bits, and gives no code.
        {"BitFieldsAt8Bits",
         [] { return With(Valid8Bit(), CompressionField, std::uint32_t(BitmapCompression::BitFields)); }, NotValid},
        {"BitFieldsAt4Bits",
         [] {
             return With(With(Valid8Bit(), BitCountField, 4, 2), CompressionField,
                         std::uint32_t(BitmapCompression::BitFields));
         },
         NotValid},
        {"BitFieldsAt1Bit",
         [] {
             return With(With(Valid8Bit(), BitCountField, 1, 2), CompressionField,
                         std::uint32_t(BitmapCompression::BitFields));
         },
         NotValid},
        {"RunLengthTopDown",
         [] {
             return With(With(Valid8Bit(), CompressionField, std::uint32_t(BitmapCompression::RunLength8)), HeightField,
                         std::uint32_t(-2));
         },
         NotValid},
        {"BitFieldMasksCutShort",
         [] {
             return Bytes(BuildBitmapFile(
                 {.width = 1, .height = 1, .bitCount = 32, .compression = BitmapCompression::BitFields}));
         },
         StreamRead},
        {"WidthZero", [] { return With(Valid8Bit(), WidthField, 0); }, NotValid},
        {"WidthNegative", [] { return With(Valid8Bit(), WidthField, std::uint32_t(-4)); }, NotValid},
        {"HeightZero", [] { return With(Valid8Bit(), HeightField, 0); }, NotValid},
        {"HeightInt32Min", [] { return With(Valid8Bit(), HeightField, 0x80000000u); }, NotValid},
        {"NegativeWidthAndHeightInt32Min",
         [] { return With(With(Valid8Bit(), WidthField, std::uint32_t(-4)), HeightField, 0x80000000u); }, NotValid},
        {"BitsPerPixelAndPlanes30000",
         [] { return With(With(Valid8Bit(), BitCountField, 30000, 2), PlanesField, 30000, 2); }, NotValid},
        {"ColourCount0x12341234At24Bits",
         [] { return With(With(Valid8Bit(), BitCountField, 24, 2), ColorsUsedField, 0x12341234); }, StreamRead},
    };
}

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, EndsWithTheReadersMessage)
{
    try {
        Read(GetParam().file());
        FAIL() << "read succeeded";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, GetParam().message);
        if (GetParam().message == StreamRead)
            EXPECT_NE(dynamic_cast<const EReadError*>(&error), nullptr);
        else
            EXPECT_NE(dynamic_cast<const EInvalidGraphic*>(&error), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RefusalTest, testing::ValuesIn(RefusalCases()), TestNames::CaseName);

// --- Header versions -------------------------------------------------------------

TEST(BitmapHeaderVersions, AreToldByTheHeaderSize)
{
    using enum BitmapHeaderVersion;
    const std::vector<std::pair<std::uint32_t, std::optional<BitmapHeaderVersion>>> cases =
        {
            {0, std::nullopt},  {11, std::nullopt},   {12, Core},    {13, std::nullopt},
            {16, std::nullopt},  // an OS/2 2.x header cut short
            {39, std::nullopt}, {40, Info},           {51, Info},    {52, InfoV2},
            {55, InfoV2},       {56, InfoV3},         {63, InfoV3},  {64, Os2V2},
            {65, InfoV3},       {107, InfoV3},        {108, InfoV4}, {123, InfoV4},
            {124, InfoV5},      {0xFFFFFFFF, InfoV5},
        };
    for (const auto& [size, version] : cases)
        EXPECT_EQ(HeaderVersionOfSize(size), version) << size;
}

// A file with the 64-byte OS/2 2.x header, laid out as bmpsuite's
// pal8os2v2.bmp: the info header's 40 bytes, OS/2's own fields after them,
// and 4-byte table entries, 4 by 2 pixels.
Bytes Os2V2Bitmap(std::uint16_t bitCount, std::uint32_t compression, const std::vector<RGBQUAD>& table,
                  const std::vector<std::uint8_t>& pixels)
{
    Bytes dib;
    dib.U32(64)                                          // header size: OS/2 2.x
        .I32(4)                                          // width
        .I32(2)                                          // height, bottom-up
        .U16(1)                                          // planes
        .U16(bitCount)                                   // bits per pixel
        .U32(compression)                                // compression: 3 Huffman 1D, 4 run-length 24 in OS/2
        .U32(static_cast<std::uint32_t>(pixels.size()))  // image size
        .I32(2835)                                       // horizontal resolution
        .I32(2835)                                       // vertical resolution
        .U32(0)                                          // colours used: the depth's full table
        .U32(0)                                          // important colours
        .U16(0)                                          // units of the resolution: pixels per metre
        .U16(0)                                          // reserved
        .U16(0)                                          // recording: bottom-up
        .U16(0)                                          // rendering: no halftoning
        .U32(0)                                          // first halftoning size
        .U32(0)                                          // second halftoning size
        .U32(0)                                          // colour encoding: RGB
        .U32(0);                                         // the application's own value
    for (const RGBQUAD& entry : table)
        dib.U8(entry.rgbBlue).U8(entry.rgbGreen).U8(entry.rgbRed).U8(entry.rgbReserved);
    const auto pixelOffset = static_cast<std::uint32_t>(FileHeaderSize + dib.size());
    Bytes file;
    file.Text("BM")                                                    // signature
        .U32(static_cast<std::uint32_t>(pixelOffset + pixels.size()))  // file size
        .U32(0)                                                        // reserved
        .U32(pixelOffset);                                             // offset of the pixels
    return file.Append(dib).Append(pixels);
}

// The first 40 bytes and compressions 0 to 2 mean the same in both formats,
// so such a file reads as the info header it starts with.
TEST(BitmapHeaderVersions, AnOs2V2HeaderReadsAsTheInfoHeaderItStartsWith)
{
    const std::vector<RGBQUAD> table = DistinctTable(256);
    const DecodedBitmap uncompressed = Read(Os2V2Bitmap(8, 0, table, IndexRows(4, 2, 7)));
    EXPECT_EQ(uncompressed.colorTable, table);
    EXPECT_EQ(uncompressed.pixels.Pixel(0, 1), Opaque(table[7]));  // the bottom row comes first

    const Bytes runLength = Os2V2Bitmap(8, 1, table, {4, 9, 0, 0, 4, 9, 0, 1});
    const DecodedBitmap decoded = Read(runLength);
    EXPECT_EQ(ReadBitmapFileInfo(MemorySource(runLength)).dib.header.version, BitmapHeaderVersion::Os2V2);
    EXPECT_TRUE(decoded.colorTable.empty());  // run-length: device dependent
    EXPECT_EQ(decoded.pixels.Pixel(3, 0), Opaque(table[9]));
}

// The Windows platform gives compression 3 and 4 one meaning, bit fields and
// JPEG, whatever the header; OS/2's Huffman 1D and 24-bit run-length files
// meet those rules and are refused.
TEST(BitmapHeaderVersions, Os2HuffmanAndRunLength24AreReadByTheWindowsMeaningAndRefused)
{
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"Huffman 1D", Os2V2Bitmap(1, 3, DistinctTable(2), Bytes(8, 0))},
        {"run-length 24", Os2V2Bitmap(24, 4, {}, {4, 1, 2, 3, 0, 0, 4, 1, 2, 3, 0, 1})},
    };
    for (const auto& [name, file] : files) {
        try {
            Read(file);
            ADD_FAILURE() << name << ": read succeeded";
        } catch (const EInvalidGraphic& error) {
            EXPECT_EQ(error.Message, NotValid) << name;
        }
    }
}

// Size fields that a reader does not need may lie freely; the pixel offset
// may point past the end, which leaves every pixel missing.
TEST(BitmapLimits, LyingSizeFieldsChangeNothing)
{
    const Bytes valid = Valid8Bit();
    const DecodedBitmap honest = Read(valid);
    constexpr std::size_t FileSizeField = 2;
    constexpr std::size_t ImageSizeField = 34;
    const DecodedBitmap lying = Read(With(With(valid, FileSizeField, 0xFFFFFFFF), ImageSizeField, 0xFFFFFFF0));
    EXPECT_EQ(lying.colorTable, honest.colorTable);
    EXPECT_TRUE(std::ranges::equal(lying.pixels.Pixels(), honest.pixels.Pixels()));

    constexpr std::size_t PixelOffsetField = 10;
    const DecodedBitmap pastTheEnd = Read(With(valid, PixelOffsetField, 0xFFFFFFFF));
    EXPECT_EQ(pastTheEnd.colorTable, honest.colorTable);
    for (std::uint32_t pixel : pastTheEnd.pixels.Pixels())
        ASSERT_EQ(pixel, Opaque(honest.colorTable[0]));
}

TEST(BitmapPixels, PixelOffsetIsHonouredAndAnOffsetIntoTheTableIsNot)
{
    const auto table = DistinctTable(2);
    BitmapLayout layout{.width = 1, .height = 1, .colorsUsed = 2, .colorTable = table, .pixels = {1, 0, 0, 0}};
    Bytes padded = BuildBitmapFile(layout);
    padded.insert(padded.begin() + 14 + 40 + 8, {0, 0, 0, 0});  // a gap before the pixels
    padded.PutU32(10, 14 + 40 + 8 + 4);                         // offset of the pixels
    EXPECT_EQ(Read(padded).pixels.Pixel(0, 0), Opaque(table[1]));

    Bytes intoTable = BuildBitmapFile(layout);
    intoTable.PutU32(10, 20);  // points into the header
    EXPECT_EQ(Read(intoTable).pixels.Pixel(0, 0), Opaque(table[1]));
}

TEST(BitmapPixels, EmptyFileGivesAnEmptyBitmap)
{
    const DecodedBitmap bitmap = Read({});
    EXPECT_TRUE(bitmap.pixels.Empty());
    EXPECT_TRUE(bitmap.colorTable.empty());
}

TEST(BitmapLimits, AbsurdDimensionsFailWithTheOutOfMemoryErrorBeforeAllocating)
{
    Bytes file = BuildBitmapFile({.width = 3'000'000, .height = 2'000'000, .bitCount = 24});
    file.resize(24 * 1024, 0);
    try {
        Read(file);
        FAIL() << "read succeeded";
    } catch (const EOSError& error) {
        const int outOfMemory = OutOfMemoryErrorCode();
        EXPECT_EQ(error.ErrorCode, outOfMemory);
        EXPECT_EQ(error.Message,
                  "System Error.  Code: " + std::to_string(outOfMemory) + ".\n" + SysErrorMessage(outOfMemory));
    }
}

}  // namespace
