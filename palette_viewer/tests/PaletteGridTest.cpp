#include "PaletteGrid.h"
#include "Unit1.h"

#include "BitmapBytes.h"

#include <gtest/gtest.h>

using namespace BitmapBytes;

namespace {

TPaletteTable NumberedTable()
{
    TPaletteTable table;
    const auto distinct = DistinctTable(256, 3);
    std::copy(distinct.begin(), distinct.end(), table.begin());
    return table;
}

TColor ColourOf(const RGBQUAD& entry)
{
    return RGBToColor(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

class PaletteGridTest : public testing::Test {
protected:
    void SetUp() override { form_ = std::make_unique<TForm1>(nullptr); }

    TColor Pixel(TImage& image, int x, int y) { return image.Canvas().Pixels(x, y); }

    // Loads a bitmap into Image1 as Load does, every pixel index 0.
    void LoadIntoImage1(int width, int height, const std::vector<RGBQUAD>& table)
    {
        const Bytes file =
            BuildBitmapFile({.width = width,
                             .height = height,
                             .colorsUsed = std::uint32_t(table.size()),
                             .colorTable = table,
                             .pixels = std::vector<std::uint8_t>(std::size_t((width + 3) / 4 * 4) * height, 0)});
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromSource(MemorySource(file));
        form_->Image1->Picture.SetGraphic(std::move(bitmap));
    }

    std::unique_ptr<TForm1> form_;
};

TEST(PaletteGridLayout, CellsFollowTheGridRule)
{
    EXPECT_EQ(PaletteGrid::CellRect(0), Rect(1, 1, 16, 16));
    EXPECT_EQ(PaletteGrid::CellRect(15), Rect(241, 1, 256, 16));
    EXPECT_EQ(PaletteGrid::CellRect(16), Rect(1, 17, 16, 32));
    EXPECT_EQ(PaletteGrid::CellRect(255), Rect(241, 241, 256, 256));
}

TEST(PaletteGridLayout, PointsMapToTheCellThatHoldsThem)
{
    struct Case {
        int x;
        int y;
        std::optional<int> entry;
        const char* what;
    };
    const Case cases[] = {
        {1, 1, 0, "first pixel of entry 0"},
        {15, 15, 0, "last pixel of entry 0"},
        {8, 8, 0, "middle of entry 0"},
        {17, 1, 1, "first pixel of entry 1"},
        {241, 1, 15, "top-right cell"},
        {1, 17, 16, "second row starts at entry 16"},
        {88, 40, 37, "entry 37: sixth column, third row"},
        {255, 255, 255, "x and y 255 lie in the last cell"},
        {255, 8, 15, "x 255 lies in the last column"},
        {8, 255, 240, "y 255 lies in the last row"},
        {0, 8, std::nullopt, "left edge line"},
        {8, 0, std::nullopt, "top edge line"},
        {0, 0, std::nullopt, "corner of the grid"},
        {16, 8, std::nullopt, "line between columns 1 and 2"},
        {240, 100, std::nullopt, "last line between columns"},
        {100, 240, std::nullopt, "last line between rows"},
        {32, 32, std::nullopt, "crossing of two lines"},
        {256, 8, std::nullopt, "x 256: right of the grid"},
        {8, 256, std::nullopt, "y 256: Image2's row below the grid"},
        {100, 256, std::nullopt, "y 256 under a middle column"},
        {256, 256, std::nullopt, "x and y 256"},
        {-1, 8, std::nullopt, "left of the control"},
        {8, -1, std::nullopt, "above the control"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteGrid::CellAt(c.x, c.y), c.entry) << c.what << " (" << c.x << ", " << c.y << ")";

    // Every filled pixel of every cell maps back to that cell's entry.
    for (int entry = 0; entry < 256; ++entry) {
        const TRect cell = PaletteGrid::CellRect(entry);
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x)
                ASSERT_EQ(PaletteGrid::CellAt(x, y), entry) << "x " << x << " y " << y;
    }
}

TEST_F(PaletteGridTest, GridAloneFillsCellInteriorsAndLeavesLinesAndTheLastRowWhite)
{
    const TPaletteTable table = NumberedTable();
    const TPaletteTable copy = table;
    form_->DrawRDGQuadArray(table, *form_->Image2);
    EXPECT_EQ(table, copy);

    TImage& image = *form_->Image2;
    ASSERT_EQ(image.Picture.Bitmap()->Width(), 256);
    ASSERT_EQ(image.Picture.Bitmap()->Height(), 257);
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool line = x % 16 == 0 || y % 16 == 0 || y == 256;
            const TColor expected = line ? clWhite : ColourOf(table[(y / 16) * 16 + x / 16]);
            ASSERT_EQ(Pixel(image, x, y), expected) << "x " << x << " y " << y;
        }
}

TEST_F(PaletteGridTest, CellColourIsRedGreenBlueWhateverTheReservedByte)
{
    TPaletteTable table{};
    table[37] = RGBQUAD{16, 32, 48, 0xEE};
    form_->DrawRDGQuadArray(table, *form_->Image2);
    const TRect cell = PaletteGrid::CellRect(37);
    EXPECT_EQ(Pixel(*form_->Image2, cell.Left, cell.Top), RGBToColor(48, 32, 16));
    EXPECT_EQ(Pixel(*form_->Image2, cell.Left - 1, cell.Top), clWhite);
    // An all-zero table gives black cells.
    EXPECT_EQ(Pixel(*form_->Image2, 1, 1), clBlack);
}

TEST_F(PaletteGridTest, DrawingTheSameTableTwiceChangesNothingMore)
{
    const TPaletteTable table = NumberedTable();
    form_->DrawRDGQuadArray(table, *form_->Image2);
    const Raster& pixels = form_->Image2->Picture.Bitmap()->Pixels();
    const std::vector<std::uint32_t> first(pixels.Pixels().begin(), pixels.Pixels().end());
    form_->DrawRDGQuadArray(table, *form_->Image2);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), pixels.Pixels().begin()));
}

TEST_F(PaletteGridTest, BitmapGridUsesItsOwnTableKeepsItsPixelsOnTheLinesAndClearsTheRest)
{
    const std::vector<RGBQUAD> table = DistinctTable(16, 9);
    LoadIntoImage1(300, 280, table);
    TImage& image = *form_->Image1;
    const TColor background = ColourOf(table[0]);  // every pixel of the picture
    form_->DrawBMPPal(image.Canvas().Handle(), image);

    EXPECT_EQ(Pixel(image, 1, 1), ColourOf(table[0]));
    EXPECT_EQ(Pixel(image, 241, 1), ColourOf(table[15]));
    EXPECT_EQ(Pixel(image, 1, 17), clBlack);      // entry 16: past the picture's table
    EXPECT_EQ(Pixel(image, 255, 255), clBlack);   // entry 255 reaches the square's corner
    EXPECT_EQ(Pixel(image, 16, 5), background);   // a line keeps the picture
    EXPECT_EQ(Pixel(image, 256, 5), background);  // outside the square
    EXPECT_EQ(Pixel(image, 5, 256), background);
    // Drawing changed pixels, never the table.
    EXPECT_EQ(image.Picture.Bitmap()->ColorTable(), table);
}

TEST_F(PaletteGridTest, BitmapSmallerThanTheGridIsClippedWithoutError)
{
    LoadIntoImage1(100, 40, DistinctTable(256));
    TImage& image = *form_->Image1;
    EXPECT_NO_THROW(form_->DrawBMPPal(image.Canvas().Handle(), image));
    EXPECT_EQ(Pixel(image, 99, 39), ColourOf(DistinctTable(256)[2 * 16 + 6]));
}

}  // namespace
