#include "CellHint.h"
#include "PaletteGrid.h"
#include "Unit1.h"

#include "BitmapBytes.h"
#include "BitmapReader.h"
#include "Exceptions.h"
#include "PictureBytes.h"
#include "TestNames.h"
#include "ViewerFolder.h"
#include "ViewerWindowTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <filesystem>

namespace fs = std::filesystem;
using namespace BitmapBytes;

namespace {

using TestNames::PrintTo;

TColor ColourOf(const RGBQUAD& entry)
{
    return RGBToColor(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

TPaletteTable Merged(TPaletteTable palette, const std::vector<RGBQUAD>& table)
{
    std::copy(table.begin(), table.end(), palette.begin());
    return palette;
}

// As large as the grid, so that every cell of it is drawn; every pixel index 0.
Bytes FourBitFullSize(const std::vector<RGBQUAD>& table)
{
    return BuildBitmapFile({.width = 256,
                            .height = 256,
                            .bitCount = 4,
                            .colorTable = table,
                            .pixels = std::vector<std::uint8_t>(128 * 256, 0)});
}

// The point in the middle of entry's cell.
int CellMiddleX(int entry)
{
    return PaletteGrid::CellRect(entry).Left + 7;
}
int CellMiddleY(int entry)
{
    return PaletteGrid::CellRect(entry).Top + 7;
}

// A folder "genew" beside a stand-in executable and a fresh window.
class LoadWalkTest : public ViewerWindowTest {
protected:
    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) { folder_.Put(name, bytes); }
    void PutAlone(const std::string& name, const std::vector<std::uint8_t>& bytes) { folder_.PutAlone(name, bytes); }
    void ClickLoad() { form_->Button1->Click(); }
    // first.bmp loaded, then second.bmp loaded alone in the folder over it.
    void LoadFirstThenSecondAlone(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second)
    {
        Put("first.bmp", first);
        ClickLoad();
        PutAlone("second.bmp", second);
        ClickLoad();
    }
    std::vector<std::string> SystemOrder() const { return folder_.SystemOrder(); }

    TColor Image1Pixel(int x, int y) { return form_->Image1->Canvas().Pixels(x, y); }
    TColor Image2Pixel(int x, int y) { return form_->Image2->Canvas().Pixels(x, y); }

    void ExpectImage2Shows(const TPaletteTable& palette)
    {
        for (int entry = 0; entry < 256; ++entry) {
            const TRect cell = PaletteGrid::CellRect(entry);
            ASSERT_EQ(Image2Pixel(cell.Left, cell.Top), ColourOf(palette[entry])) << "entry " << entry;
        }
    }

    ViewerFolder folder_;
};

TEST_F(LoadWalkTest, OneEightBitBitmapFillsThePaletteAndBothGrids)
{
    const auto table = DistinctTable(256, 1);
    Put("picture.bmp", EightBit(table));
    ClickLoad();

    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(form_->Caption(), "picture.bmp");
    EXPECT_TRUE(std::equal(table.begin(), table.end(), CurrentPalette.begin()));
    ExpectImage2Shows(CurrentPalette);
    // Image1: the grid over the picture, whose own pixels show on the lines.
    EXPECT_EQ(Image1Pixel(1, 1), ColourOf(table[0]));
    EXPECT_EQ(Image1Pixel(17, 1), ColourOf(table[1]));
    const int bottomRowIndex = 0;  // the file's first row is the picture's bottom one
    EXPECT_EQ(Image1Pixel(0, 19), ColourOf(table[bottomRowIndex]));
    EXPECT_EQ(Image1Pixel(16, 0), ColourOf(table[(19 * 20 + 16) % 256]));
}

TEST_F(LoadWalkTest, ShorterTablesOverwriteOnlyTheirOwnEntries)
{
    const auto eight = DistinctTable(256, 1);
    const auto four = DistinctTable(16, 77);
    LoadFirstThenSecondAlone(EightBit(eight), FourBit(four));
    EXPECT_EQ(CurrentPalette, Merged(Merged({}, eight), four));
    ExpectImage2Shows(CurrentPalette);

    const auto hundred = DistinctTable(100, 200);
    PutAlone("third.bmp", EightBit(hundred, 100));
    ClickLoad();
    EXPECT_EQ(CurrentPalette, Merged(Merged(Merged({}, eight), four), hundred));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(LoadWalkTest, EntriesAreHandledInTheFileSystemsOrderHiddenOnesToo)
{
    std::map<std::string, std::vector<RGBQUAD>> tables;
    int seed = 0;
    for (const char* name : {"a.bmp", "b.BMP", ".hidden.bmp", "d.bmp"}) {
        tables[name] = DistinctTable(16, std::uint8_t(seed += 40));
        Put(name, FourBit(tables[name]));
    }
    ClickLoad();
    EXPECT_TRUE(failures_.empty());
    const std::vector<std::string> order = SystemOrder();
    EXPECT_EQ(form_->Caption(), order.back());
    EXPECT_EQ(CurrentPalette, Merged({}, tables[order.back()]));
}

TEST_F(LoadWalkTest, BitmapsWithoutATableLeaveThePaletteAndGoOn)
{
    const auto table = DistinctTable(256, 5);
    Put("first.bmp", EightBit(table));
    ClickLoad();
    const TPaletteTable before = CurrentPalette;

    PutAlone("deep.bmp", TwentyFourBit());
    Put("empty.bmp", {});
    Put("rle.bmp", BuildBitmapFile({.width = 2,
                                    .height = 1,
                                    .compression = BitmapCompression::RunLength8,
                                    .colorTable = DistinctTable(256),
                                    .pixels = {2, 1, 0, 1}}));
    ClickLoad();
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(CurrentPalette, before);
    ExpectImage2Shows(before);
    if (form_->Caption() == "empty.bmp") {
        EXPECT_TRUE(form_->Image1->Picture.Bitmap()->Empty());
    }
}

TEST_F(LoadWalkTest, AnEmptyBitmapFileLeavesAnEmptyPicture)
{
    Put("empty.bmp", {});
    ClickLoad();
    EXPECT_TRUE(failures_.empty());
    ASSERT_NE(form_->Image1->Picture.Bitmap(), nullptr);
    EXPECT_TRUE(form_->Image1->Picture.Bitmap()->Empty());
    EXPECT_EQ(CurrentPalette, TPaletteTable{});
}

struct StopCase {
    const char* name;
    const char* file;
    std::function<Bytes()> bytes;
    std::string message;
};

class LoadWalkStopTest : public LoadWalkTest, public testing::WithParamInterface<StopCase> {};

TEST_P(LoadWalkStopTest, EndsTheWalkWithTheMessageAndKeepsWhatCameBefore)
{
    const auto table = DistinctTable(256, 9);
    Put("first.bmp", EightBit(table));
    ClickLoad();
    TGraphic* previous = form_->Image1->Picture.Graphic();

    PutAlone(GetParam().file, GetParam().bytes());
    ClickLoad();

    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0], GetParam().message);
    EXPECT_EQ(form_->Caption(), GetParam().file);
    EXPECT_EQ(CurrentPalette, Merged({}, table));
    ExpectImage2Shows(CurrentPalette);
    if (GetParam().message == Messages::CanOnlyModifyBitmap) {
        EXPECT_NE(dynamic_cast<TIcon*>(form_->Image1->Picture.Graphic()), nullptr);
    } else {
        EXPECT_EQ(form_->Image1->Picture.Graphic(), previous);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, LoadWalkStopTest,
                         testing::Values(StopCase{"UnknownExtension", "notes.txt",
                                                  [] {
                                                      return Bytes{'h', 'i'};
                                                  },
                                                  "Unknown picture file extension (.txt)"},
                                         StopCase{"NoExtension", "README",
                                                  [] {
                                                      return Bytes{'h', 'i'};
                                                  },
                                                  "Unknown picture file extension (.)"},
                                         StopCase{"BadSignature", "bad.bmp",
                                                  [] {
                                                      Bytes b = TwentyFourBit();
                                                      b[0] = 'X';
                                                      return b;
                                                  },
                                                  Messages::BitmapImageIsNotValid},
                                         StopCase{"Truncated", "short.bmp",
                                                  [] {
                                                      return Bytes{'B', 'M', 1, 2, 3};
                                                  },
                                                  Messages::StreamReadError},
                                         StopCase{"Icon", "icon.ico",
                                                  [] {
                                                      return PictureBytes::BuildIconFile({PictureBytes::IconImage{
                                                          .image = PictureBytes::SolidIconDib(1, 2, 3)}});
                                                  },
                                                  Messages::CanOnlyModifyBitmap},
                                         StopCase{"BadIcon", "bad.ico", [] { return Bytes{0, 0, 1, 0, 0, 0}; },
                                                  Messages::IconImageIsNotValid}),
                         TestNames::CaseName);

TEST_F(LoadWalkTest, AStopEndsEveryLaterWalkAtTheSamePlace)
{
    Put("zzz.txt", {'x'});
    for (int k = 0; k < 10; ++k)
        Put("picture" + std::to_string(k) + ".bmp", FourBit(DistinctTable(16, std::uint8_t(k))));
    const std::vector<std::string> order = SystemOrder();
    const auto stop = std::find(order.begin(), order.end(), "zzz.txt");
    ClickLoad();
    ClickLoad();
    EXPECT_EQ(failures_, std::vector<std::string>(2, "Unknown picture file extension (.txt)"));
    if (stop == order.begin()) {
        EXPECT_EQ(CurrentPalette, TPaletteTable{});
    } else {
        // The last bitmap handled is the one listed just before the stop.
        const std::string last = *(stop - 1);
        const int k = std::stoi(last.substr(7));
        EXPECT_EQ(CurrentPalette, Merged({}, DistinctTable(16, std::uint8_t(k))));
    }
}

TEST_F(LoadWalkTest, MissingOrEmptyFolderChangesNothingAndSaysNothing)
{
    ClickLoad();  // empty
    fs::remove_all(folder_.Genew());
    ClickLoad();  // missing
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(form_->Caption(), "Form1");
    EXPECT_EQ(form_->Image1->Picture.Graphic(), nullptr);
    EXPECT_EQ(form_->Image2->Picture.Graphic(), nullptr);
    EXPECT_EQ(CurrentPalette, TPaletteTable{});
}

TEST_F(LoadWalkTest, ShownWindowPaintsBothGridsAndStartsWithTheFocusOnLoad)
{
    const auto table = DistinctTable(256, 3);
    Put("picture.bmp", EightBit(table));
    form_->Show();
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Form1")
            window = widget;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Form1");
    EXPECT_EQ(window->focusWidget(), window->findChild<QWidget*>("Button1"));

    ClickLoad();
    EXPECT_EQ(window->windowTitle(), "picture.bmp");
    const QImage image1 = window->findChild<QWidget*>("Image1")->grab().toImage();
    const QImage image2 = window->findChild<QWidget*>("Image2")->grab().toImage();
    EXPECT_EQ(image2.size(), QSize(256, 257));
    EXPECT_EQ(image2.pixelColor(8, 8), QColor(table[0].rgbRed, table[0].rgbGreen, table[0].rgbBlue));
    EXPECT_EQ(image2.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image2.pixelColor(100, 256), QColor(Qt::white));
    EXPECT_EQ(image1.pixelColor(18, 8), QColor(table[1].rgbRed, table[1].rgbGreen, table[1].rgbBlue));
    // Past the 20 by 20 picture the control shows the window's background.
    EXPECT_EQ(image1.pixelColor(100, 100), window->palette().color(QPalette::Window));
}

TEST_F(LoadWalkTest, HintsNameTheEntryOfEachGridFromTheTableItShows)
{
    const auto eight = DistinctTable(256, 1);
    const auto four = DistinctTable(16, 77);
    LoadFirstThenSecondAlone(EightBit(eight), FourBitFullSize(four));
    ASSERT_TRUE(failures_.empty());

    const TPaletteTable palette = CurrentPalette;
    const auto copy = [](const TImage& image) {
        const auto pixels = image.Picture.Bitmap()->Pixels().Pixels();
        return std::vector<std::uint32_t>(pixels.begin(), pixels.end());
    };
    const std::vector<std::uint32_t> image1Before = copy(*form_->Image1);
    const std::vector<std::uint32_t> image2Before = copy(*form_->Image2);
    TImage& image1 = *form_->Image1;
    TImage& image2 = *form_->Image2;

    // Image1: the 16 entries of the picture shown, and nothing past them.
    EXPECT_EQ(image1.HintAt(CellMiddleX(5), CellMiddleY(5)), "Index 5: #70FA52 (R 112, G 250, B 82), reserved 95");
    EXPECT_EQ(image1.HintAt(CellMiddleX(200), CellMiddleY(200)), "Index 200: not in this picture's table (16 entries)");
    EXPECT_EQ(image1.HintAt(255, 255), "Index 255: not in this picture's table (16 entries)");
    // Image2: CurrentPalette, where the first picture's entries still stand past the sixteenth.
    EXPECT_EQ(image2.HintAt(CellMiddleX(5), CellMiddleY(5)), "Index 5: #70FA52 (R 112, G 250, B 82), reserved 95");
    EXPECT_EQ(image2.HintAt(CellMiddleX(200), CellMiddleY(200)),
              "Index 200: #7937C9 (R 121, G 55, B 201), reserved 146");
    // Lines and the row below Image2's grid give none.
    for (TImage* image : {&image1, &image2}) {
        EXPECT_EQ(image->HintAt(16, 8), "");
        EXPECT_EQ(image->HintAt(8, 0), "");
        EXPECT_EQ(image->HintAt(240, 240), "");
    }
    EXPECT_EQ(image2.HintAt(8, 256), "");

    // Asking changed nothing.
    EXPECT_EQ(form_->Caption(), "second.bmp");
    EXPECT_EQ(CurrentPalette, palette);
    EXPECT_EQ(copy(image1), image1Before);
    EXPECT_EQ(copy(image2), image2Before);
    EXPECT_EQ(image1.Picture.Bitmap()->ColorTable(), four);
}

TEST_F(LoadWalkTest, NoHintWhereNoGridIsShown)
{
    TImage& image1 = *form_->Image1;
    TImage& image2 = *form_->Image2;
    // Before the first Load neither image has a picture, and asking makes none.
    EXPECT_EQ(image1.HintAt(8, 8), "");
    EXPECT_EQ(image2.HintAt(8, 8), "");
    EXPECT_EQ(image1.Picture.Graphic(), nullptr);
    EXPECT_EQ(image2.Picture.Graphic(), nullptr);

    // Image1's grid is clipped to its 20 by 20 picture; Image2's is whole.
    const auto table = DistinctTable(256, 3);
    Put("small.bmp", EightBit(table));
    ClickLoad();
    EXPECT_EQ(image1.HintAt(8, 8), CellHintText(0, table));
    EXPECT_EQ(image1.HintAt(19, 19), CellHintText(17, table));
    EXPECT_EQ(image1.HintAt(20, 8), "");
    EXPECT_EQ(image1.HintAt(8, 20), "");
    EXPECT_EQ(image2.HintAt(40, 8), CellHintText(2, table));

    // A bitmap without a colour table: its grid holds no entry of its own.
    PutAlone(
        "deep.bmp",
        BuildBitmapFile({.width = 32, .height = 32, .bitCount = 24, .pixels = std::vector<std::uint8_t>(96 * 32, 0)}));
    ClickLoad();
    EXPECT_EQ(image1.HintAt(8, 8),
              "Index 0: not from this picture, which has no colour table that Load copies (24 bits per pixel)");
    EXPECT_EQ(image2.HintAt(8, 8), CellHintText(0, table));

    // A run-length encoded bitmap, as ImageMagick writes one by default:
    // Load copies no table, so Image2 keeps the earlier one and no message
    // is shown, but Image1's hint says why its grid is black.
    PutAlone("rle.bmp", BuildBitmapFile({.width = 256,
                                         .height = 256,
                                         .bitCount = 8,
                                         .compression = BitmapCompression::RunLength8,
                                         .colorTable = DistinctTable(256, 9),
                                         .pixels = {0, 1}}));  // end of bitmap
    ClickLoad();
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(image1.HintAt(CellMiddleX(12), CellMiddleY(12)),
              "Index 12: not from this picture, which has no colour table that Load copies (run-length encoded)");
    EXPECT_EQ(image2.HintAt(8, 8), CellHintText(0, table));

    // An icon stops the walk before any grid is drawn on it.
    PutAlone("icon.ico",
             PictureBytes::BuildIconFile({PictureBytes::IconImage{.image = PictureBytes::SolidIconDib(1, 2, 3)}}));
    ClickLoad();
    ASSERT_EQ(failures_, std::vector<std::string>{Messages::CanOnlyModifyBitmap});
    ASSERT_NE(dynamic_cast<TIcon*>(image1.Picture.Graphic()), nullptr);
    EXPECT_EQ(image1.HintAt(8, 8), "");
    EXPECT_EQ(image2.HintAt(8, 8), CellHintText(0, table));
}

}  // namespace
