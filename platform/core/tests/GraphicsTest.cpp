#include "Graphics.h"

#include "BitmapBytes.h"
#include "Exceptions.h"
#include "PictureBytes.h"
#include "PictureColorTable.h"
#include "SysUtils.h"
#include "SystemErrorCodes.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace BitmapBytes;

namespace {

// --- The drawing surface ---------------------------------------------------------

TEST(Canvas, FillRectLeavesTheRightColumnAndBottomRowAndClipsSilently)
{
    TBitmap bitmap(6, 4, clWhite);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = RGBToColor(48, 32, 16);
    canvas.FillRect(Rect(1, 1, 3, 3));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(canvas.Pixels(x, y), inside ? RGBToColor(48, 32, 16) : clWhite) << x << "," << y;
        }
    canvas.Brush.Color = clBlack;
    canvas.FillRect(Rect(4, -10, 100, 100));  // runs off three edges
    canvas.FillRect(Rect(50, 50, 60, 60));    // wholly outside
    canvas.FillRect(Rect(3, 3, 1, 1));        // inverted
    EXPECT_EQ(canvas.Pixels(5, 0), clBlack);
    EXPECT_EQ(canvas.Pixels(3, 3), clWhite);
}

TEST(Canvas, SameSurfaceOnEveryAccessAndFillsReportTheChange)
{
    TBitmap bitmap(2, 2, clWhite);
    int changes = 0;
    bitmap.OnChange = [&] { ++changes; };
    EXPECT_EQ(&bitmap.Canvas(), &bitmap.Canvas());
    bitmap.Canvas().FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(changes, 1);
}

TEST(ColorTableRead, CopiesWhatTheBitmapHasAndLeavesTheRest)
{
    const auto table = DistinctTable(100);
    const Bytes file =
        BuildBitmapFile({.width = 2, .height = 2, .colorsUsed = 100, .colorTable = table, .pixels = IndexRows(2, 2)});
    TBitmap bitmap;
    bitmap.LoadFromSource(MemorySource(file));
    bitmap.Canvas().FillRect(Rect(0, 0, 2, 2));  // fills never touch the table

    std::array<RGBQUAD, 256> out;
    out.fill(RGBQUAD{1, 2, 3, 4});
    EXPECT_EQ(GetDIBColorTable(bitmap.Canvas().Handle(), 0, 256, out.data()), 100u);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), out.begin()));
    EXPECT_EQ(out[100], (RGBQUAD{1, 2, 3, 4}));
    EXPECT_EQ(GetDIBColorTable(bitmap.Canvas().Handle(), 98, 256, out.data()), 2u);
    EXPECT_EQ(out[0], table[98]);
}

TEST(ColorTableRead, NothingFromABitmapWithoutTableOrAMissingHandle)
{
    TBitmap display(4, 4, clWhite);
    std::array<RGBQUAD, 256> out{};
    EXPECT_EQ(GetDIBColorTable(display.Canvas().Handle(), 0, 256, out.data()), 0u);
    EXPECT_EQ(GetDIBColorTable(nullptr, 0, 256, out.data()), 0u);
}

// --- Choosing and reading a picture file ---------------------------------------

class PictureFileTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        return folder_.Write(name, bytes).string();
    }

    static std::string MessageOf(TPicture& picture, const std::string& path)
    {
        try {
            picture.LoadFromFile(path);
        } catch (const Exception& error) {
            return error.Message;
        }
        return "loaded";
    }

    TemporaryFolder folder_;
    const Bytes bitmap_ =
        BuildBitmapFile({.width = 2, .height = 2, .colorTable = DistinctTable(256), .pixels = IndexRows(2, 2)});
};

TEST_F(PictureFileTest, ExtensionIsMatchedWithoutRegardToCase)
{
    TPicture picture;
    picture.LoadFromFile(Write("UPPER.BMP", bitmap_));
    ASSERT_NE(picture.Bitmap(), nullptr);
    EXPECT_EQ(picture.Bitmap()->ColorTable(), DistinctTable(256));
}

TEST_F(PictureFileTest, UnknownExtensionsAreSpelledAsTheNameSpellsThem)
{
    TPicture picture;
    EXPECT_EQ(MessageOf(picture, Write("photo.JPeg", {1, 2, 3})), "Unknown picture file extension (.JPeg)");
    EXPECT_EQ(MessageOf(picture, Write("README", {1})), "Unknown picture file extension (.)");
    // A dot in a folder's name is no extension of the file.
    fs::create_directories(folder_ / "dir.bmp");
    EXPECT_EQ(MessageOf(picture, (folder_ / "dir.bmp" / "plain").string()), "Unknown picture file extension (.)");
}

TEST_F(PictureFileTest, EntriesThatCannotBeOpenedNameThePathAndTheReason)
{
    TPicture picture;
    fs::create_directories(folder_ / "folder.bmp");
    const std::string folderPath = (folder_ / "folder.bmp").string();
    EXPECT_EQ(MessageOf(picture, folderPath),
              "Cannot open file \"" + folderPath + "\". " + SysErrorMessage(SystemErrorCodes::FolderOpenedAsFile));
    const std::string missing = (folder_ / "gone.bmp").string();
    EXPECT_EQ(MessageOf(picture, missing),
              "Cannot open file \"" + missing + "\". " + SysErrorMessage(SystemErrorCodes::FileNotFound));
}

TEST_F(PictureFileTest, AFailedLoadKeepsThePreviousPicture)
{
    TPicture picture;
    picture.LoadFromFile(Write("good.bmp", bitmap_));
    TGraphic* before = picture.Graphic();
    Bytes bad = bitmap_;
    bad[0] = 'X';  // signature
    EXPECT_EQ(MessageOf(picture, Write("bad.bmp", bad)), Messages::BitmapImageIsNotValid);
    EXPECT_EQ(picture.Graphic(), before);
}

TEST_F(PictureFileTest, EmptyBitmapFileGivesAnEmptyBitmap)
{
    TPicture picture;
    picture.LoadFromFile(Write("empty.bmp", {}));
    ASSERT_NE(picture.Bitmap(), nullptr);
    EXPECT_TRUE(picture.Bitmap()->Empty());
    EXPECT_TRUE(picture.Bitmap()->ColorTable().empty());
}

// --- What a picture file gives the palette table, read without its pixels ------

// What a full load gives a colour-table read: the entries it reports, or the
// message of the failure, "Can only modify..." for a picture that is no bitmap.
std::string LoadedTableOrMessage(const std::string& path, std::vector<RGBQUAD>& table)
{
    try {
        TPicture picture;
        picture.LoadFromFile(path);
        TBitmap& bitmap = BitmapToModify(picture);
        std::vector<RGBQUAD> all(256);
        all.resize(GetDIBColorTable(bitmap.Canvas().Handle(), 0, 256, all.data()));
        table = all;
        return "ok";
    } catch (const Exception& error) {
        return error.Message;
    }
}

// From the path, or from the entry of an open folder as palette-extract reads folders.
std::string HeaderReadTableOrMessage(const std::string& path, std::vector<RGBQUAD>& table,
                                     const FolderEntry& entry = {})
{
    try {
        const PictureColorTable picture = ReadPictureColorTable(path, entry);
        if (picture.kind != PictureKind::Bitmap)
            return Messages::CanOnlyModifyBitmap;
        table = picture.colorTable;
        return "ok";
    } catch (const Exception& error) {
        return error.Message;
    }
}

// The same read of a folder's entry, opened from the open folder with the
// kind that the folder read gave it.
std::string FolderEntryReadTableOrMessage(const std::filesystem::path& path, std::vector<RGBQUAD>& table)
{
    TSearchRec rec;
    for (int result = FindFirst((path.parent_path() / "*.*").string(), faAnyFile, rec); result == 0;
         result = FindNext(rec))
        if (rec.Name == path.filename().string())
            return HeaderReadTableOrMessage(path.string(), table, CurrentEntry(rec));
    return "not found";
}

TEST_F(PictureFileTest, HeaderAndTableReadReportsWhatALoadedBitmapReports)
{
    const auto table = DistinctTable(256, 3);
    Bytes badSignature = bitmap_;
    badSignature[0] = 'X';  // signature
    Bytes badPlanes = bitmap_;
    badPlanes[26] = 2;                                                       // planes
    const Bytes tableCutShort(bitmap_.begin(), bitmap_.begin() + 54 + 100);  // 25 of 256 entries
    // A declared table of 2000 entries ends at 54 + 8000, past the first 4 KiB
    // that the reader takes at once; only such a table needs the file's size.
    const Bytes longTable = BuildBitmapFile(
        {.width = 2, .height = 1, .colorsUsed = 2000, .colorTable = DistinctTable(2000), .pixels = {0, 1, 0, 0}});
    const Bytes longTableCutAtHead(longTable.begin(), longTable.begin() + 4096);
    const Bytes longTableCutPastHead(longTable.begin(), longTable.begin() + 6000);
    Bytes exactlyHead = bitmap_;  // the first read fills its 4096 bytes, and the file ends there
    exactlyHead.resize(4096);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string outcome;  // "ok" or the message
        std::size_t entries = 0;
    };
    const std::vector<Case> cases = {
        {"eight.bmp", bitmap_, "ok", 256},
        {"hundred.bmp",
         BuildBitmapFile(
             {.width = 2, .height = 1, .colorsUsed = 100, .colorTable = DistinctTable(100), .pixels = {0, 1, 0, 0}}),
         "ok", 100},
        {"four.bmp",
         BuildBitmapFile(
             {.width = 2, .height = 1, .bitCount = 4, .colorTable = DistinctTable(16), .pixels = {0x01, 0, 0, 0}}),
         "ok", 16},
        {"one.bmp",
         BuildBitmapFile(
             {.width = 2, .height = 1, .bitCount = 1, .colorTable = DistinctTable(2), .pixels = {0x40, 0, 0, 0}}),
         "ok", 2},
        {"core.bmp",
         BuildBitmapFile({.width = 1, .height = 1, .headerSize = 12, .colorTable = table, .pixels = {0, 0, 0, 0}}),
         "ok", 256},
        // More entries declared than 8 bits can index: only 256 are kept.
        {"overfull.bmp",
         BuildBitmapFile(
             {.width = 1, .height = 1, .colorsUsed = 300, .colorTable = DistinctTable(300), .pixels = {0, 0, 0, 0}}),
         "ok", 256},
        {"rle.bmp",
         BuildBitmapFile({.width = 2,
                          .height = 1,
                          .compression = BitmapCompression::RunLength8,
                          .colorTable = table,
                          .pixels = {2, 1, 0, 1}}),
         "ok"},
        {"true.bmp", BuildBitmapFile({.width = 1, .height = 1, .bitCount = 24, .pixels = {1, 2, 3, 0}}), "ok"},
        {"fields.bmp",
         BuildBitmapFile({.width = 1,
                          .height = 1,
                          .bitCount = 16,
                          .compression = BitmapCompression::BitFields,
                          .masks = {0xF800, 0x07E0, 0x001F},
                          .pixels = {0, 0, 0, 0}}),
         "ok"},
        {"empty.bmp", {}, "ok"},
        {"short.bmp", Bytes{'B', 'M', 0, 0}, Messages::StreamReadError},
        {"signature.bmp", badSignature, Messages::BitmapImageIsNotValid},
        {"planes.bmp", badPlanes, Messages::BitmapImageIsNotValid},
        {"cut.bmp", tableCutShort, Messages::StreamReadError},
        {"long.bmp", longTable, "ok", 256},
        {"long-cut-at-head.bmp", longTableCutAtHead, Messages::StreamReadError},
        {"long-cut-past-head.bmp", longTableCutPastHead, Messages::StreamReadError},
        {"exactly-head.bmp", exactlyHead, "ok", 256},
        {"notes.txt", Bytes{'h', 'i'}, "Unknown picture file extension (.txt)"},
        {"noextension", bitmap_, "Unknown picture file extension (.)"},
        {"icon.ico", PictureBytes::BuildIconFile({{.image = PictureBytes::SolidIconDib(1, 2, 3)}}),
         Messages::CanOnlyModifyBitmap},
        {"meta.wmf", PictureBytes::BuildPlaceableMetafile(0, 0, 100, 50, 1440), Messages::CanOnlyModifyBitmap},
        {"broken.emf", Bytes{1, 0, 0, 0}, Messages::MetafileIsNotValid},
    };
    for (const Case& each : cases) {
        const std::string path = Write(each.name, each.bytes);
        std::vector<RGBQUAD> loaded, headerRead;
        EXPECT_EQ(LoadedTableOrMessage(path, loaded), each.outcome) << each.name;
        EXPECT_EQ(HeaderReadTableOrMessage(path, headerRead), each.outcome) << each.name;
        EXPECT_EQ(loaded.size(), each.entries) << each.name;
        EXPECT_EQ(headerRead, loaded) << each.name;
        std::vector<RGBQUAD> entryRead;
        EXPECT_EQ(FolderEntryReadTableOrMessage(path, entryRead), each.outcome) << each.name;
        EXPECT_EQ(entryRead, loaded) << each.name;
    }
    std::vector<RGBQUAD> core;
    HeaderReadTableOrMessage((folder_.Path() / "core.bmp").string(), core);
    ASSERT_EQ(core.size(), 256u);
    EXPECT_EQ(core[5], (RGBQUAD{table[5].rgbBlue, table[5].rgbGreen, table[5].rgbRed, 0}));
}

// An image control copies the pixels of an opaque graphic instead of
// blending them, so a graphic that says it is opaque must have alpha 255 in
// every pixel.
TEST_F(PictureFileTest, AGraphicIsOpaqueExactlyWhenItsPixelsAre)
{
    PictureBytes::IconDibLayout halfClear;
    halfClear.colorRows = {10, 20, 30, 0x80};  // blue, green, red, alpha
    halfClear.maskRows = {0, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes bytes;
        bool opaque;
    };
    const Case cases[] = {
        {"indexed.bmp", bitmap_, true},
        {"true.bmp", BuildBitmapFile({.width = 1, .height = 1, .bitCount = 24, .pixels = {1, 2, 3, 0}}), true},
        // The fourth byte of a 32-bit bitmap is not alpha.
        {"quad.bmp", BuildBitmapFile({.width = 1, .height = 1, .bitCount = 32, .pixels = {1, 2, 3, 0x40}}), true},
        {"clear.ico", PictureBytes::BuildIconFile({{.image = PictureBytes::BuildIconDib(halfClear)}}), false},
        {"meta.wmf", PictureBytes::BuildPlaceableMetafile(0, 0, 100, 50, 1440), false},
    };
    for (const Case& each : cases) {
        TPicture picture;
        picture.LoadFromFile(Write(each.name, each.bytes));
        const TGraphic& graphic = *picture.Graphic();
        EXPECT_EQ(graphic.Opaque(), each.opaque) << each.name;
        const Raster* pixels = graphic.DisplayPixels();
        if (pixels == nullptr)
            continue;
        const bool allOpaque = std::all_of(pixels->Pixels().begin(), pixels->Pixels().end(),
                                           [](std::uint32_t pixel) { return pixel >> 24 == 0xFF; });
        EXPECT_EQ(allOpaque, each.opaque) << each.name;
    }
}

// A system that plays metafiles gets the file's own bytes and its kind.
TEST_F(PictureFileTest, AMetafileKeepsItsRecordsForDrawing)
{
    const std::pair<const char*, Bytes> cases[] = {
        {"placeable.wmf", PictureBytes::BuildPlaceableMetafile(0, 0, 1440, 720, 1440)},
        {"enhanced.emf", PictureBytes::BuildEnhancedMetafile()},
    };
    for (const auto& [name, bytes] : cases) {
        TPicture picture;
        picture.LoadFromFile(Write(name, bytes));
        const auto* metafile = dynamic_cast<const TMetafile*>(picture.Graphic());
        ASSERT_NE(metafile, nullptr) << name;
        EXPECT_EQ(metafile->Records(), bytes) << name;
        EXPECT_EQ(metafile->Kind(), name[0] == 'e' ? MetafileKind::Enhanced : MetafileKind::Windows) << name;
    }
}

TEST_F(PictureFileTest, HeaderAndTableReadNamesTheKindAndKeepsTheHeader)
{
    const PictureColorTable bitmap = ReadPictureColorTable(Write("a.BMP", bitmap_));
    EXPECT_EQ(bitmap.kind, PictureKind::Bitmap);
    ASSERT_TRUE(bitmap.header.has_value());
    EXPECT_EQ(bitmap.header->bitCount, 8);
    EXPECT_EQ(bitmap.header->size, InfoHeaderSize);
    EXPECT_FALSE(ReadPictureColorTable(Write("empty.bmp", {})).header.has_value());
    // An icon is opened, never decoded: even a broken one reads as an icon.
    EXPECT_EQ(ReadPictureColorTable(Write("b.ico", Bytes{9, 9})).kind, PictureKind::Icon);
    EXPECT_EQ(ReadPictureColorTable(Write("c.Emf", PictureBytes::BuildEnhancedMetafile())).kind, PictureKind::Metafile);
    EXPECT_EQ(PictureKindOfFile("x/y.wmf"), PictureKind::Metafile);
    EXPECT_THROW(PictureKindOfFile("x.bmp/y"), EInvalidGraphic);
}

TEST(FailureDisplayText, RunningOutOfMemoryReadsAsTheWindowShowsIt)
{
    EXPECT_EQ(FailureDisplayText(std::bad_alloc()), "Out of memory.");
    EXPECT_EQ(FailureDisplayText(EReadError(Messages::StreamReadError)), "Stream read error.");
    EXPECT_EQ(FailureDisplayText(EOSError("System Error.  Code: 12.\nCannot allocate memory", 12)),
              "System Error.  Code: 12.\nCannot allocate memory.");
}

}  // namespace
