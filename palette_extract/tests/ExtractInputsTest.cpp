// palette-extract on the inputs that Load does not read: palette files of
// every format it writes, converted into one another, and the tables of
// PNG, GIF, PCX and TGA pictures. --merge and --check keep Load's rules.
#include "ExtractCommand.h"
#include "PaletteFormats.h"

#include "PaletteImageBytes.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using BitmapBytes::Bytes;
using BitmapBytes::DistinctTable;
using namespace PaletteImageBytes;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class ExtractInputsTest : public testing::Test {
protected:
    Outcome Run(const std::vector<std::string>& arguments)
    {
        std::ostringstream out, err;
        const int status = RunPaletteExtract(arguments, out, err);
        return {status, out.str(), err.str()};
    }
    std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        return folder_.Write(name, bytes).make_preferred().string();
    }
    std::string Path(const std::string& name) const { return (folder_ / name).make_preferred().string(); }

    TemporaryFolder folder_;
};

std::string AsText(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string Encoded(PaletteFormat format, const std::vector<RGBQUAD>& table, const std::string& name)
{
    return AsText(EncodePalette(format, PaletteOfTable(table, name)));
}

// A GIMP palette's own name goes with it into the formats that name a
// palette; one without a name is named after its file.
TEST_F(ExtractInputsTest, ConvertingAGimpPaletteKeepsItsName)
{
    const auto text = [](const std::string& chars) { return std::vector<std::uint8_t>(chars.begin(), chars.end()); };
    const std::string named = Put("sunset-v2.gpl", text("GIMP Palette\nName: Sunset \n255 0 0\tRed\n"));
    const std::string unnamed = Put("dusk.gpl", text("GIMP Palette\n255 0 0\tRed\n"));
    EXPECT_EQ(Run({"-f", "gpl", "-o", "-", named}).out, "GIMP Palette\nName: Sunset\nColumns: 16\n255 0 0\tRed\n");
    EXPECT_EQ(Run({"-f", "gpl", "-o", "-", unnamed}).out, "GIMP Palette\nName: dusk\nColumns: 16\n255 0 0\tRed\n");
}

TEST_F(ExtractInputsTest, ConvertsBetweenThePaletteFormats)
{
    const auto sixteen = WithoutFourthByte(DistinctTable(16, 4));
    const auto all = WithoutFourthByte(DistinctTable(256, 9));

    // JASC of 16 to ACT: the 772-byte form that names its count.
    const std::string jasc = Put("warm.pal", EncodePalette(PaletteFormat::Jasc, PaletteOfTable(sixteen, "warm")));
    const Outcome act = Run({"-f", "act", "-o", "-", jasc});
    EXPECT_EQ(act.status, ExitStatus::Success) << act.err;
    EXPECT_EQ(act.out, Encoded(PaletteFormat::Act, sixteen, "warm"));
    EXPECT_EQ(act.out.size(), 772u);

    // A GIMP palette of 256 to ACT: the plain 768 bytes, which GIMP itself imports.
    const std::string gpl = Put("all.gpl", EncodePalette(PaletteFormat::Gpl, PaletteOfTable(all, "all")));
    EXPECT_EQ(Run({"-f", "act", "-o", "-", gpl}).out, Encoded(PaletteFormat::Rgb, all, "all"));

    // RIFF to JASC, and the 768-byte ACT back to the viewer's own file.
    const std::string riff = Put("cold.riff", EncodePalette(PaletteFormat::Riff, PaletteOfTable(sixteen, "cold")));
    EXPECT_EQ(Run({"-f", "jasc", "-o", "-", riff}).out, Encoded(PaletteFormat::Jasc, sixteen, "cold"));
    const std::string plainAct = Put("all.act", EncodePalette(PaletteFormat::Act, PaletteOfTable(all, "all")));
    EXPECT_EQ(Run({"-o", "-", plainAct}).out, Encoded(PaletteFormat::RgbQuad, all, "all"));
}

TEST_F(ExtractInputsTest, TheViewersOwnFileCopiesToItselfByteForByte)
{
    const auto table = DistinctTable(256, 2);  // every fourth byte set
    const std::string saved = Put("saved.pal", EncodePalette(PaletteFormat::RgbQuad, PaletteOfTable(table, "saved")));
    const Outcome copy = Run({"-f", "rgbquad", "-o", "-", saved});
    EXPECT_EQ(copy.out, Encoded(PaletteFormat::RgbQuad, table, "saved"));
}

TEST_F(ExtractInputsTest, ExtractsThePicturesTablesAndSaysWhenThereIsNone)
{
    const auto table = WithoutFourthByte(DistinctTable(16, 1));
    const std::vector<std::pair<std::string, Bytes>> pictures = {
        {"sprite.png", BuildIndexedPng({.table = table, .bitDepth = 4})},
        {"sprite.gif", BuildGif({.globalTable = table})},
        {"sprite.pcx", BuildPcx({.bitsPerPixel = 1, .planes = 4, .headerPalette = table})},
        {"sprite.tga", BuildTga({.mapEntries = BlueGreenRed(table)})},
    };
    for (const auto& [name, bytes] : pictures) {
        const Outcome outcome = Run({"-f", "gpl", "-o", "-", Put(name, bytes)});
        EXPECT_EQ(outcome.status, ExitStatus::Success) << name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, Encoded(PaletteFormat::Gpl, table, "sprite")) << name;
    }

    const std::string truecolour = Put("photo.png", BuildIndexedPng({.colorType = 2, .withTable = false}));
    const Outcome none = Run({"-o", "-", truecolour});
    EXPECT_EQ(none.status, ExitStatus::FileFailed);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, truecolour + ": no colour table (a truecolour PNG)\n");
}

TEST_F(ExtractInputsTest, ListAndCompareTakeEveryInputMergeAndCheckOnlyWhatLoadReads)
{
    const auto table = DistinctTable(4, 3);
    const std::string bitmap = Put("walk/a.bmp", BitmapBytes::BuildBitmapFile({.width = 2,
                                                                               .height = 1,
                                                                               .colorsUsed = 4,
                                                                               .colorTable = WithoutFourthByte(table),
                                                                               .pixels = {0, 1, 0, 0}}));
    const std::string png = Put("walk/b.png", BuildIndexedPng({.table = table}));
    const std::string gif = Put("walk/c.gif", BuildGif({.localTable = table}));

    const Outcome list = Run({"--list", bitmap, png, gif});
    EXPECT_EQ(list.status, ExitStatus::Success) << list.err;
    EXPECT_NE(list.out.find(png + ": png, 8 bpp, 4 entries, crc32 "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(gif + ": gif, local table of the first image, 4 entries, crc32 "), std::string::npos)
        << list.out;

    const Outcome json = Run({"--list", "--json", png});
    EXPECT_NE(json.out.find("\"kind\": \"png\", \"detail\": \"8 bpp\", \"entries\": 4"), std::string::npos) << json.out;

    // The bitmap's table has its fourth bytes 0 as well: one table in three files.
    const Outcome compare = Run({"--compare", bitmap, png, gif});
    EXPECT_EQ(compare.status, ExitStatus::Success) << compare.err;
    EXPECT_EQ(compare.out.substr(0, 9), "1 table:\n");

    // The walk stops at a PNG, so --merge writes nothing and --check says so.
    for (const char* mode : {"--merge", "--check"}) {
        const Outcome outcome = Run({mode, "-o", Path("out.pal"), bitmap, png});
        EXPECT_EQ(outcome.status, ExitStatus::FileFailed) << mode;
        EXPECT_EQ(outcome.err, png + ": Unknown picture file extension (.png)\n") << mode;
    }
}

TEST_F(ExtractInputsTest, AFileThatNoReaderKnowsGetsLoadsMessage)
{
    const std::string notes = Put("notes.txt", {'h', 'i'});
    EXPECT_EQ(Run({"-o", "-", notes}).err, notes + ": Unknown picture file extension (.txt)\n");
    // A .pal of another size is a broken raw palette, and says so.
    const std::string cut = Put("cut.pal", Bytes(700, 1));
    EXPECT_EQ(Run({"-o", "-", cut}).err, cut + ": Palette file is not valid (700 bytes, not 768)\n");
}

}  // namespace
