// The command with the swatch formats: names and transparency carried from
// file to file, --list showing what is kept, the swatch image's layout, and
// each refusal a one-line message that names the file.
#include "CommandRun.h"
#include "ExtractCommand.h"

#include "PaletteImageBytes.h"
#include "PngDecoder.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using BitmapBytes::Bytes;
using BitmapBytes::DistinctTable;
using namespace PaletteImageBytes;

using CommandRun::Outcome;
using CommandRun::RunCommand;

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// What --list says of a file, less its name.
std::string Listed(const std::string& path)
{
    const Outcome listed = RunCommand({"--list", path});
    EXPECT_EQ(listed.status, 0) << listed.err;
    return listed.out.substr(path.size() + 2);
}

TEST(ExtractSwatches, NamesGoFromGimpToAdobeFormatsAndBack)
{
    TemporaryFolder folder;
    const std::string gpl =
        folder.Write("named.gpl", TextBytes("GIMP Palette\nName: x\n255 0 0\tFire\n0 0 255\tDeep sea\n")).string();
    const std::string ase = (folder / "named.ase").string();
    const std::string aco = (folder / "named.aco").string();
    ASSERT_EQ(RunCommand({"-f", "ase", "-o", ase, gpl}).status, 0);
    ASSERT_EQ(RunCommand({"-f", "aco", "-o", aco, ase}).status, 0);
    const Outcome back = RunCommand({"-f", "gpl", "-o", "-", aco});
    EXPECT_EQ(back.out, "GIMP Palette\nName: named\nColumns: 16\n255 0 0\tFire\n0 0 255\tDeep sea\n");
}

TEST(ExtractSwatches, TransparencyIsListedKeptWhereItFitsAndSeenToGo)
{
    TemporaryFolder folder;
    const auto table = DistinctTable(8);
    const Bytes control = GifExtension(0xF9, {0x01, 0x00, 0x00, 0x05});  // graphic control: transparent index 5
    const std::string gif =
        folder.Write("sprite.gif", BuildGif({.globalTable = table, .blocksBeforeImage = {control}})).string();
    const std::string listed = Listed(gif);
    EXPECT_TRUE(listed.starts_with("gif, global table, 8 entries, crc32 ")) << listed;
    EXPECT_TRUE(listed.ends_with(", transparent index 5\n")) << listed;
    const Outcome json = RunCommand({"--list", "--json", gif});
    EXPECT_NE(json.out.find("\"transparentIndex\": 5}"), std::string::npos) << json.out;

    // ACT's trailer holds the index.
    const Outcome act = RunCommand({"-f", "act", "-o", "-", gif});
    ASSERT_EQ(act.out.size(), 772u);
    EXPECT_EQ(act.out.substr(768), std::string("\x00\x08\x00\x05", 4));  // count 8, transparent index 5
    // Paint.NET writes it as the entry's alpha.
    const Outcome paintNet = RunCommand({"-f", "paintnet", "-o", "-", gif});
    EXPECT_NE(paintNet.out.find("\r\n00"), std::string::npos) << paintNet.out;
    // JASC holds none: --list of what it wrote shows none.
    const std::string jasc = (folder / "sprite.pal").string();
    ASSERT_EQ(RunCommand({"-f", "jasc", "-o", jasc, gif}).status, 0);
    EXPECT_EQ(Listed(jasc).find("transparent"), std::string::npos);

    // A PNG's partial alpha goes to Paint.NET whole, and an ACT keeps none of it.
    const std::string png =
        folder.Write("soft.png", BuildIndexedPng({.table = DistinctTable(2), .withTransparency = true})).string();
    EXPECT_NE(Listed(png).find(", alpha 80 80\n"), std::string::npos) << Listed(png);
    const std::string txt = (folder / "soft.txt").string();
    ASSERT_EQ(RunCommand({"-f", "paintnet", "-o", txt, png}).status, 0);
    EXPECT_NE(Listed(txt).find(", alpha 80 80\n"), std::string::npos) << Listed(txt);
    EXPECT_EQ(RunCommand({"-f", "act", "-o", "-", png}).out.substr(768), std::string("\x00\x02\xFF\xFF", 4));
}

TEST(ExtractSwatches, PngSwatchReadsBackAsTableAndAsPixels)
{
    TemporaryFolder folder;
    const auto table = WithoutFourthByte(DistinctTable(20, 9));
    const std::string hex = [&] {
        std::string text;
        for (const RGBQUAD& entry : table) {
            char line[8];
            std::snprintf(line, sizeof line, "%02x%02x%02x\n", entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
            text += line;
        }
        return folder.Write("twenty.hex", TextBytes(text)).string();
    }();
    for (const unsigned side : {0u, 3u}) {
        SCOPED_TRACE(side);
        std::vector<std::string> arguments = {"-f", "png", "-o", "-", hex};
        if (side != 0)
            arguments.push_back("--swatch-size=" + std::to_string(side));
        const Outcome written = RunCommand(arguments);
        ASSERT_EQ(written.status, 0) << written.err;
        const std::vector<std::uint8_t> bytes(written.out.begin(), written.out.end());
        const std::optional<Raster> pixels = DecodePng(bytes);
        ASSERT_TRUE(pixels.has_value());
        const unsigned cell = std::max(side, 1u);
        const unsigned columns = side == 0 ? 20 : 16;
        EXPECT_EQ(pixels->Width(), int(columns * cell));
        EXPECT_EQ(pixels->Height(), int(side == 0 ? 1 : 2 * cell));
        for (int y = 0; y < pixels->Height(); ++y)
            for (int x = 0; x < pixels->Width(); ++x) {
                const unsigned index = (y / cell) * columns + x / cell;
                const RGBQUAD& entry = table[index < 20 ? index : 0];
                const std::uint32_t expected =
                    0xFF000000u | (entry.rgbRed << 16) | (entry.rgbGreen << 8) | entry.rgbBlue;
                ASSERT_EQ(pixels->Pixel(x, y), expected) << x << "," << y;
            }
    }
    // Read back as a table: the twenty entries.
    const std::string png = (folder / "twenty.png").string();
    ASSERT_EQ(RunCommand({"-f", "png", "-o", png, hex}).status, 0);
    EXPECT_EQ(Listed(png).substr(0, 21), "png, 8 bpp, 20 entrie");
}

TEST(ExtractSwatches, RefusalsAreOneLineNamingTheFile)
{
    TemporaryFolder folder;
    Bytes cmyk = TextBytes("ASEF");
    cmyk.U8(0).U8(1).U8(0).U8(0);                   // version 1.0
    cmyk.U8(0).U8(0).U8(0).U8(1);                   // one block
    cmyk.U8(0x00).U8(0x01);                         // colour entry
    cmyk.U8(0).U8(0).U8(0).U8(2 + 2 + 4 + 16 + 2);  // block length
    cmyk.U8(0).U8(1).U8(0).U8(0);                   // a name of one unit: its zero
    cmyk.Text("CMYK").Append(Bytes(16, 0)).U8(0).U8(2);
    const std::string ase = folder.Write("print.ase", cmyk).string();
    const Outcome refused = RunCommand({"-f", "gpl", "-o", "-", ase});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              ase + ": Adobe swatch exchange file: entry 0 is CMYK, which has no exact conversion to 8-bit RGB.\n");

    const std::string broken = folder.Write("broken.hex", TextBytes("ff00ff\nnope\n")).string();
    EXPECT_EQ(RunCommand({"-o", "-", broken}).err, broken + ": Palette file is not valid (line 2 is not \"RRGGBB\")\n");
}

TEST(ExtractSwatches, SwatchSizeIsForPngOnlyAndWithinItsRange)
{
    TemporaryFolder folder;
    const std::string hex = folder.Write("one.hex", TextBytes("010203\n")).string();
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--swatch-size=4", hex},
                                                      {"-f", "gpl", "--swatch-size=4", hex},
                                                      {"-f", "png", "--swatch-size=0", hex},
                                                      {"-f", "png", "--swatch-size=65", hex},
                                                      {"-f", "png", "--swatch-size=4x", hex}}) {
        const Outcome outcome = RunCommand(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments[arguments.size() - 2];
    }
    EXPECT_EQ(RunCommand({"-f", "png", "--swatch-size", "64", "-o", "-", hex}).status, 0);
}

}  // namespace
