#include "CellHint.h"

#include "PaletteTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CellHintText, GivesIndexHexDecimalChannelsAndTheFourthByte)
{
    TPaletteTable table{};
    table[37] = RGBQUAD{.rgbBlue = 16, .rgbGreen = 32, .rgbRed = 48, .rgbReserved = 0};
    table[200] = RGBQUAD{.rgbBlue = 0xAB, .rgbGreen = 0xCD, .rgbRed = 0xEF, .rgbReserved = 0x5A};
    table[255] = RGBQUAD{.rgbBlue = 255, .rgbGreen = 255, .rgbRed = 255, .rgbReserved = 255};

    EXPECT_EQ(CellHintText(37, table), "Index 37: #302010 (R 48, G 32, B 16), reserved 0");
    // Red first in the hex form although the entry stores blue first.
    EXPECT_EQ(CellHintText(200, table), "Index 200: #EFCDAB (R 239, G 205, B 171), reserved 90");
    EXPECT_EQ(CellHintText(255, table), "Index 255: #FFFFFF (R 255, G 255, B 255), reserved 255");
    EXPECT_EQ(CellHintText(0, table), "Index 0: #000000 (R 0, G 0, B 0), reserved 0");
}

TEST(CellHintText, PastTheTableSaysHowManyEntriesItHas)
{
    const std::vector<RGBQUAD> sixteen(16, RGBQUAD{1, 2, 3, 4});
    EXPECT_EQ(CellHintText(15, sixteen), "Index 15: #030201 (R 3, G 2, B 1), reserved 4");
    EXPECT_EQ(CellHintText(16, sixteen), "Index 16: not in this picture's table (16 entries)");
    EXPECT_EQ(CellHintText(200, sixteen), "Index 200: not in this picture's table (16 entries)");

    const std::vector<RGBQUAD> one(1);
    EXPECT_EQ(CellHintText(1, one), "Index 1: not in this picture's table (1 entry)");
    // A bitmap without a colour table: its grid shows no colour of its own.
    EXPECT_EQ(CellHintText(0, std::vector<RGBQUAD>{}), "Index 0: not in this picture's table (0 entries)");
}

// The reason is palette-extract's, word for word: "no colour table that Load
// copies (run-length encoded)".
TEST(CellHintWithoutTable, SaysWhyTheGridHoldsNothingOfThePicture)
{
    const auto header = [](std::uint16_t bitCount, BitmapCompression compression) {
        DibHeader dib;
        dib.size = 40;  // an info header
        dib.bitCount = bitCount;
        dib.compression = compression;
        return std::optional<DibHeader>(dib);
    };
    EXPECT_EQ(CellHintWithoutTable(12, header(8, BitmapCompression::RunLength8)),
              "Index 12: not from this picture, which has no colour table that Load copies (run-length encoded)");
    EXPECT_EQ(CellHintWithoutTable(0, header(4, BitmapCompression::RunLength4)),
              "Index 0: not from this picture, which has no colour table that Load copies (run-length encoded)");
    EXPECT_EQ(CellHintWithoutTable(255, header(24, BitmapCompression::Rgb)),
              "Index 255: not from this picture, which has no colour table that Load copies (24 bits per pixel)");
    EXPECT_EQ(CellHintWithoutTable(3, std::nullopt),
              "Index 3: not from this picture, which has no colour table that Load copies (empty file)");
}

}  // namespace
