// Which reader a file goes to: its content first, its extension second.
#include "PaletteImageBytes.h"
#include "ReadTest.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

using BitmapBytes::Bytes;
using BitmapBytes::DistinctTable;
using TestNames::PrintTo;
using namespace PaletteImageBytes;

// An empty kind means that detection must decline the file. The extension goes in without its dot,
// and is an empty string for a file that has none.
struct DetectionCase {
    const char* name;
    Bytes file;
    std::string extension;
    std::optional<InputKind> kind;
};

class Detection : public testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, TellsTheKind)
{
    const MemorySource source(GetParam().file);
    const std::optional<InputKind> kind = DetectInputKind(source, GetParam().extension);
    // Compare presence first and stop on a mismatch: the dereference of the expected kind below
    // would be undefined if only the detected one held a value.
    ASSERT_EQ(kind.has_value(), GetParam().kind.has_value());
    if (kind) {
        // Compared as names, so that a failure prints two readable words.
        EXPECT_STREQ(InputKindName(*kind), InputKindName(*GetParam().kind));
    }
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

const Bytes Png = BuildIndexedPng({.table = DistinctTable(4)});
const Bytes Pcx = BuildPcx({.endTable = DistinctTable(256)});
const Bytes ColourMappedTga = BuildTga({.mapEntries = BlueGreenRed(DistinctTable(4))});
// 768 bytes of a palette whose first entries read like a PCX header: 10, 5, 1, 8.
const Bytes PcxLikeRgb = [] {
    // 768 is 256 entries of three bytes, so the size alone also fits a raw RGB palette. The same
    // bytes appear twice below, where the extension decides between the two readings.
    Bytes rgb(768, 0);
    rgb[0] = 10, rgb[1] = 5, rgb[2] = 1, rgb[3] = 8;
    return rgb;
}();
const Bytes CountedAct = [] {
    // Four bytes after the 768 make 772. They form two words, high byte first: 0x0010 and 0xFFFF.
    // The all-zero file of the same size below has a count of 0 and is no known kind.
    Bytes act(768, 0);
    return act.U8(0).U8(16).U8(0xFF).U8(0xFF);  // count 16, no transparent index
}();

// Several rows hold the bytes fixed and change only the extension. A truecolour TGA is known by
// its name and declined without it; the 768 bytes that look like a PCX are RGB as "pal" and PCX
// unnamed. "TGA" and "PAL" show that case does not matter. The 500-byte "pal" is still given a
// kind, so detection does not check that the size is a valid one.
INSTANTIATE_TEST_SUITE_P(
    Files, Detection,
    testing::Values(
        DetectionCase{"png_by_signature_under_any_name", Png, "pal", InputKind::Png},
        DetectionCase{"gif_without_extension", BuildGif({.globalTable = DistinctTable(2)}), "", InputKind::Gif},
        DetectionCase{"riff_pal", Bytes{}.Text("RIFF").U32(16).Text("PAL data"), "pal", InputKind::Riff},
        DetectionCase{"jasc_pal", Text("JASC-PAL\r\n0100\r\n"), "pal", InputKind::Jasc},
        DetectionCase{"gpl_as_txt", Text("GIMP Palette\n"), "txt", InputKind::Gpl},
        DetectionCase{"bitmap_not_named_bmp",
                      BitmapBytes::BuildBitmapFile({.colorTable = DistinctTable(256), .pixels = Bytes(8)}), "dat",
                      InputKind::Bitmap},
        DetectionCase{"pcx_without_extension", Pcx, "", InputKind::Pcx},
        DetectionCase{"tga_by_its_header", ColourMappedTga, "", InputKind::Tga},
        DetectionCase{"truecolour_tga_by_name", BuildTga({.imageType = 2, .colorMapType = 0}), "TGA", InputKind::Tga},
        DetectionCase{"truecolour_tga_unnamed", BuildTga({.imageType = 2, .colorMapType = 0}), "", std::nullopt},
        DetectionCase{"raw_pal_768_is_rgb_before_a_pcx_look", PcxLikeRgb, "pal", InputKind::Rgb},
        DetectionCase{"unnamed_pcx_look_of_768_bytes", PcxLikeRgb, "", InputKind::Pcx},
        DetectionCase{"raw_pal_1024_is_rgbquad", Bytes(1024, 1), "PAL", InputKind::RgbQuad},
        DetectionCase{"unnamed_1024", Bytes(1024, 1), "", InputKind::RgbQuad},
        DetectionCase{"act_768", Bytes(768, 1), "act", InputKind::Act},
        DetectionCase{"act_772_by_its_count", CountedAct, "", InputKind::Act},
        DetectionCase{"772_without_a_count", Bytes(772, 0), "", std::nullopt},
        DetectionCase{"pal_of_a_wrong_size", Bytes(500, 0), "pal", InputKind::Rgb},
        DetectionCase{"text", Text("hello"), "txt", std::nullopt}, DetectionCase{"empty", Bytes{}, "", std::nullopt}),
    TestNames::CaseName);

TEST(PaletteInputFile, ReadsByContentAndRefusesWhatNoReaderKnowsAsLoadWould)
{
    TemporaryFolder folder;
    const auto table = DistinctTable(16);
    // The extension names no known format, so the signature alone must lead to the PNG reader.
    const std::string png = folder.Write("sprite.data", BuildIndexedPng({.table = table})).string();
    const PaletteInput input = ReadPaletteInputFile(png);
    EXPECT_EQ(input.kind, InputKind::Png);
    // A PNG palette entry holds three bytes, so the fourth byte of each table entry cannot survive
    // the trip through the file.
    EXPECT_EQ(input.table, WithoutFourthByte(table));

    const std::string notes = folder.Write("notes.txt", Text("hello")).string();
    // Caught by hand, because the message is checked as well as the type. FAIL() keeps a read that
    // succeeds from passing unnoticed.
    try {
        ReadPaletteInputFile(notes);
        FAIL() << "read notes.txt";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message, "Unknown picture file extension (.txt)");
    }
    // A file that cannot be opened keeps its own error type and is not reported as an unknown
    // picture.
    EXPECT_THROW(ReadPaletteInputFile((folder / "missing.png").string()), EFOpenError);

    // A bitmap under another name, read as Load would read it: a 24-bit one has no table.
    const std::string truecolour =
        folder
            .Write("photo.dat",
                   BitmapBytes::BuildBitmapFile({.width = 1, .height = 1, .bitCount = 24, .pixels = {1, 2, 3, 0}}))
            .string();
    // One 24-bit pixel takes three bytes, and the zero pads its row to the four-byte multiple that
    // bitmaps use. The error must be about the missing table: one about the ".dat" extension would
    // mean that the content was not recognised.
    try {
        ReadPaletteInputFile(truecolour);
        FAIL() << "read a table from a 24-bit bitmap";
    } catch (const ENoColorTable& error) {
        EXPECT_EQ(error.Message, "no colour table (a bitmap of 24 bits per pixel with no table that Load copies)");
    }
}

}  // namespace
