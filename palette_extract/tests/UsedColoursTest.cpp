// --used: the colours that a picture's pixels use, from pictures built byte
// by byte, through the command as a user runs it.
#include "CommandRun.h"
#include "ExtractCommand.h"

#include "BitmapBytes.h"
#include "PaletteImageBytes.h"
#include "PictureBytes.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using BitmapBytes::BuildBitmapFile;
using BitmapBytes::Bytes;
using namespace PaletteImageBytes;

using CommandRun::Outcome;
using CommandRun::RunCommand;

// What --used gives, as hex lines, or the message.
std::string Used(const TemporaryFolder& folder, const std::string& name, const Bytes& file, const char* format = "hex")
{
    const std::string path = folder.Write(name, file).string();
    const Outcome outcome = RunCommand({"--used", "-f", format, "-o", "-", path});
    return outcome.status == 0 ? outcome.out : outcome.err.substr(path.size() + 2);
}

RGBQUAD Colour(std::uint32_t rgb)
{
    return RGBQUAD{std::uint8_t(rgb & 0xFF), std::uint8_t((rgb >> 8) & 0xFF), std::uint8_t(rgb >> 16), 0};
}

TEST(UsedColours, TruecolourPicturesGiveTheirColoursInRasterOrder)
{
    TemporaryFolder folder;
    // 24 bits, 3 by 2, bottom-up rows: the file's first row is the picture's last.
    const Bytes bitmap = BuildBitmapFile({.width = 3,
                                          .height = 2,
                                          .bitCount = 24,
                                          .pixels = {
                                              0x03, 0x02, 0x01, 0x00, 0x00, 0xFF, 0x03, 0x02, 0x01, 0, 0, 0,  // bottom
                                              0x00, 0xFF, 0x00, 0x03, 0x02, 0x01, 0x00, 0xFF, 0x00, 0, 0, 0,  // top
                                          }});
    EXPECT_EQ(Used(folder, "sprite.bmp", bitmap), "00ff00\n010203\nff0000\n");

    // RGBA: alpha goes along where the format holds it.
    const Bytes png = PictureBytes::BuildRgbaPng(3, 1, {0xFF102030, 0x80102030, 0xFF102030});
    const std::string paintNet = Used(folder, "sprite.png", png, "paintnet");
    EXPECT_TRUE(paintNet.ends_with("; 2 colors\r\nFF102030\r\n80102030\r\n")) << paintNet;
}

TEST(UsedColours, IndexedPicturesGiveTheEntriesTheirPixelsUseInIndexOrder)
{
    TemporaryFolder folder;
    // Entries 0 and 2 share a colour; the pixels use 3 and 2, never 0 or 1.
    const std::vector<RGBQUAD> table = {Colour(0x111111), Colour(0x222222), Colour(0x111111), Colour(0x333333)};
    const Bytes bitmap = BuildBitmapFile(
        {.width = 2, .height = 2, .colorsUsed = 4, .colorTable = table, .pixels = {3, 2, 0, 0, 2, 2, 0, 0}});
    EXPECT_EQ(Used(folder, "indexed.bmp", bitmap), "111111\n333333\n");

    // The one pixel of each of these pictures is index 0, of the GIF index 1.
    const auto sixteen = BitmapBytes::DistinctTable(16);
    EXPECT_EQ(Used(folder, "one.png", BuildIndexedPng({.table = sixteen})).size(), 7u);
    EXPECT_EQ(Used(folder, "one.tga", BuildTga({.mapEntries = BlueGreenRed(sixteen)})).size(), 7u);

    // A TGA's pixel past what 5 bits of one channel hold, with 16-bit entries too.
    for (const std::uint8_t bits : {std::uint8_t(16), std::uint8_t(24)}) {
        Bytes map;
        for (unsigned k = 0; k < 64; ++k)
            bits == 16 ? map.U16(static_cast<std::uint16_t>(k << 5)) : map.U8(0).U8(std::uint8_t(k)).U8(0);
        Bytes tga = BuildTga({.entryBits = bits, .mapEntries = map});
        tga.back() = 40;  // the one pixel: index 40
        // Entry 40 at 16 bits: red 1 and green 8 of 31, widened to 8 and 66.
        EXPECT_EQ(Used(folder, "forty.tga", tga), bits == 16 ? "084200\n" : "002800\n") << int(bits);
    }

    // A GIF's transparent entry keeps its transparency.
    const Bytes control = GifExtension(0xF9, {0x01, 0x00, 0x00, 0x01});  // transparent index 1
    const std::string gif =
        Used(folder, "one.gif", BuildGif({.globalTable = sixteen, .blocksBeforeImage = {control}}), "paintnet");
    EXPECT_TRUE(gif.ends_with("; 1 colors\r\n0007FE01\r\n")) << gif;  // entry 1: red 7, green 254, blue 1
}

TEST(UsedColours, TheSwatchImageUsesEveryEntry)
{
    TemporaryFolder folder;
    std::string hex;
    for (int k = 0; k < 40; ++k) {
        char line[8];
        std::snprintf(line, sizeof line, "%02x%02x%02x\n", k, 255 - k, k * 3);
        hex += line;
    }
    const std::string palette = folder.Write("forty.hex", Bytes(hex.begin(), hex.end())).string();
    for (const char* size : {"--swatch-size=1", "--swatch-size=5"}) {
        const std::string png = (folder / "forty.png").string();
        ASSERT_EQ(RunCommand({"-f", "png", size, "-o", png, palette}).status, 0);
        EXPECT_EQ(RunCommand({"--used", "-f", "hex", "-o", "-", png}).out, hex) << size;
    }
}

TEST(UsedColours, RefusesMoreThan256ColoursSayingHowManyAndOtherKinds)
{
    TemporaryFolder folder;
    Bytes row;
    for (int k = 0; k < 300; ++k)
        row.U8(k & 0xFF).U8(k >> 8).U8(7);  // blue, green, red
    const Bytes bitmap = BuildBitmapFile({.width = 300, .height = 1, .bitCount = 24, .pixels = row});
    EXPECT_EQ(Used(folder, "photo.bmp", bitmap), "the picture uses 300 colours, more than the 256 a palette holds.\n");
    EXPECT_EQ(Used(folder, "tiles.pcx", BuildPcx({.endTable = BitmapBytes::DistinctTable(256)})),
              "--used reads the pixels of PNG, TGA, BMP and GIF pictures only.\n");

    const std::string picture = folder.Write("any.bmp", bitmap).string();
    EXPECT_EQ(RunCommand({"--used", "--list", picture}).status, 2);
    EXPECT_EQ(RunCommand({"--used", "--stored", picture}).status, 2);
}

}  // namespace
