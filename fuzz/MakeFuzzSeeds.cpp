// Writes the seed corpus of the fuzz targets: small valid files of every
// kind that each reader accepts, so that fuzzing starts from deep inside the
// formats instead of having to find "BM" by chance.
//   make-fuzz-seeds FOLDER   writes FOLDER/bitmap, FOLDER/icon, FOLDER/metafile, FOLDER/palette,
//                            FOLDER/usedcolours
#include "BitmapBytes.h"
#include "BitmapReader.h"
#include "PaletteFormats.h"
#include "PaletteImageBytes.h"
#include "PictureBytes.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

using BitmapBytes::BitmapLayout;
using BitmapBytes::BuildBitmapFile;
using BitmapBytes::DistinctTable;
using BitmapBytes::IndexRows;
using PictureBytes::Bytes;

namespace {

using Seeds = std::vector<std::pair<std::string, Bytes>>;

Seeds BitmapSeeds()
{
    const auto table256 = DistinctTable(256);
    const auto table16 = DistinctTable(16);
    return {
        {"8bit.bmp", BuildBitmapFile({.width = 5, .height = 3, .colorTable = table256, .pixels = IndexRows(5, 3)})},
        {"8bit-count-12.bmp",
         BuildBitmapFile(
             {.width = 3, .height = -2, .colorsUsed = 12, .colorTable = DistinctTable(12), .pixels = IndexRows(3, 2)})},
        {"4bit.bmp", BuildBitmapFile({.width = 7,
                                      .height = 2,
                                      .bitCount = 4,
                                      .colorTable = table16,
                                      .pixels = {0x01, 0x23, 0x45, 0x60, 0x89, 0xAB, 0xCD, 0xE0}})},
        {"1bit.bmp", BuildBitmapFile({.width = 9,
                                      .height = 2,
                                      .bitCount = 1,
                                      .colorTable = DistinctTable(2),
                                      .pixels = {0xA5, 0x80, 0, 0, 0x5A, 0x00, 0, 0}})},
        {"core-8bit.bmp",
         BuildBitmapFile(
             {.width = 3, .height = 2, .headerSize = 12, .colorTable = DistinctTable(256), .pixels = IndexRows(3, 2)})},
        {"core-24bit.bmp",
         BuildBitmapFile(
             {.width = 1, .height = 2, .bitCount = 24, .headerSize = 12, .pixels = {1, 2, 3, 0, 4, 5, 6, 0}})},
        {"v5-8bit.bmp", BuildBitmapFile({.width = 2,
                                         .height = 2,
                                         .colorsUsed = 4,
                                         .headerSize = 124,
                                         .colorTable = DistinctTable(4),
                                         .pixels = {0, 1, 0, 0, 2, 3, 0, 0}})},
        {"rle8.bmp", BuildBitmapFile({.width = 6,
                                      .height = 3,
                                      .compression = BitmapCompression::RunLength8,
                                      .colorsUsed = 16,
                                      .colorTable = table16,
                                      .pixels = {3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 2, 9, 0, 0, 1, 4, 0, 1}})},
        {"rle4.bmp", BuildBitmapFile({.width = 7,
                                      .height = 2,
                                      .bitCount = 4,
                                      .compression = BitmapCompression::RunLength4,
                                      .colorTable = table16,
                                      .pixels = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 2, 0, 2, 0xFE, 0, 1}})},
        {"16bit.bmp", BuildBitmapFile({.width = 2, .height = 1, .bitCount = 16, .pixels = {0xFF, 0x7F, 0x1F, 0x00}})},
        {"16bit-565.bmp", BuildBitmapFile({.width = 1,
                                           .height = 1,
                                           .bitCount = 16,
                                           .compression = BitmapCompression::BitFields,
                                           .masks = {0xF800, 0x07E0, 0x001F},
                                           .pixels = {0xE0, 0x07, 0, 0}})},
        {"24bit.bmp",
         BuildBitmapFile(
             {.width = 2, .height = 2, .bitCount = 24, .pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}})},
        {"32bit.bmp", BuildBitmapFile({.width = 2, .height = 1, .bitCount = 32, .pixels = {1, 2, 3, 4, 5, 6, 7, 8}})},
        {"32bit-fields-v3.bmp", BuildBitmapFile({.width = 1,
                                                 .height = 1,
                                                 .bitCount = 32,
                                                 .compression = BitmapCompression::BitFields,
                                                 .headerSize = 56,
                                                 .pixels = {1, 2, 3, 4}})},
    };
}

Bytes IconOf(std::uint8_t width, std::uint8_t height, std::uint16_t bitCount, const Bytes& image)
{
    return PictureBytes::BuildIconFile({{width, height, 0, 1, bitCount, image}});
}

Seeds IconSeeds()
{
    PictureBytes::IconDibLayout eightBit;
    eightBit.width = 3;
    eightBit.height = 2;
    eightBit.bitCount = 8;
    eightBit.colorsUsed = 3;
    eightBit.colorTable = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    eightBit.colorRows = {0, 1, 2, 0, 2, 1, 0, 0};
    eightBit.maskRows = {0x80, 0, 0, 0, 0x20, 0, 0, 0};

    PictureBytes::IconDibLayout alpha;
    alpha.width = 2;
    alpha.height = 1;
    alpha.colorRows = {0x01, 0x02, 0x03, 0x80, 0x04, 0x05, 0x06, 0x00};
    alpha.maskRows = {0x40, 0, 0, 0};

    PictureBytes::IconDibLayout oneBit;
    oneBit.width = 4;
    oneBit.height = 2;
    oneBit.bitCount = 1;
    oneBit.colorTable = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    oneBit.colorRows = {0xA0, 0, 0, 0, 0x50, 0, 0, 0};
    oneBit.maskRows = {0x10, 0, 0, 0, 0x80, 0, 0, 0};

    const std::vector<std::uint32_t> rgba = {0x80112233, 0x00445566, 0xFF778899, 0x01AABBCC};
    return {
        {"8bit-mask.ico", IconOf(3, 2, 8, PictureBytes::BuildIconDib(eightBit))},
        {"32bit-alpha.ico", IconOf(2, 1, 32, PictureBytes::BuildIconDib(alpha))},
        {"1bit.ico", IconOf(4, 2, 1, PictureBytes::BuildIconDib(oneBit))},
        {"png.ico", IconOf(2, 2, 32, PictureBytes::BuildRgbaPng(2, 2, rgba))},
        {"two-images.ico", PictureBytes::BuildIconFile({{16, 16, 0, 1, 32, PictureBytes::SolidIconDib(1, 2, 3)},
                                                        {32, 32, 0, 1, 32, PictureBytes::SolidIconDib(4, 5, 6)}})},
    };
}

Seeds MetafileSeeds()
{
    PictureBytes::EmfHeaderLayout longer;
    longer.recordSize = 108;
    return {
        {"placeable.wmf", PictureBytes::BuildPlaceableMetafile(0, 0, 1440, 720, 1440)},
        {"standard.wmf", PictureBytes::BuildWindowsMetafile()},
        {"disk-version1.wmf", PictureBytes::BuildWindowsMetafile({.type = 2, .version = 0x0100})},
        {"plain.emf", PictureBytes::BuildEnhancedMetafile()},
        {"longer-header.emf", PictureBytes::BuildEnhancedMetafile(longer)},
    };
}

Seeds PaletteSeeds()
{
    using namespace PaletteImageBytes;
    const auto table256 = DistinctTable(256);
    const auto table16 = DistinctTable(16);
    Palette palette = PaletteOfTable(table16, "seed");
    // Names and transparency, for the formats that hold them.
    palette.entryNames = {"Sky", "Gr\xC3\xBCn", "", "Brush \xF0\x9F\x96\x8C"};
    palette.alpha.assign(16, 0xFF);
    palette.alpha[2] = 0;
    auto encoded = [&](PaletteFormat format) {
        const std::vector<std::uint8_t> bytes = EncodePalette(format, palette);
        return Bytes(bytes.begin(), bytes.end());
    };
    Bytes tga16;
    for (std::uint16_t k = 0; k < 8; ++k)
        tga16.U16(static_cast<std::uint16_t>(k * 0x1111));
    return {
        {"indexed.png", BuildIndexedPng({.table = table16,
                                         .bitDepth = 4,
                                         .chunksBeforeTable = {PictureBytes::PngChunk("tEXt", Bytes{'k', 0, 'v'})},
                                         .withTransparency = true})},
        {"global.gif", BuildGif({.globalTable = table16})},
        {"local.gif",
         BuildGif({.blocksBeforeImage = {GifExtension(0xF9, {1, 0, 0, 3}), GifExtension(0xFE, Bytes(20, 'c'))},
                   .localTable = DistinctTable(4)})},
        {"256.pcx", BuildPcx({.endTable = table256})},
        {"16.pcx", BuildPcx({.bitsPerPixel = 1, .planes = 4, .headerPalette = table16})},
        {"24bit.tga", BuildTga({.id = "id", .mapEntries = BlueGreenRed(table16)})},
        {"16bit-first-4.tga", BuildTga({.imageType = 9, .firstEntry = 4, .entryBits = 16, .mapEntries = tga16})},
        {"palette.jasc", encoded(PaletteFormat::Jasc)},
        {"palette.gpl", encoded(PaletteFormat::Gpl)},
        {"palette.riff", encoded(PaletteFormat::Riff)},
        {"palette.act", encoded(PaletteFormat::Act)},
        {"palette.rgb", encoded(PaletteFormat::Rgb)},
        {"palette.rgbquad", encoded(PaletteFormat::RgbQuad)},
        {"palette.paintnet", encoded(PaletteFormat::PaintNet)},
        {"palette.hex", encoded(PaletteFormat::Hex)},
        {"palette.ase", encoded(PaletteFormat::Ase)},
        {"palette.aco", encoded(PaletteFormat::Aco)},
        {"palette.png", encoded(PaletteFormat::Png)},
    };
}

// Pictures whose pixels --used decodes, indexed and truecolour.
Seeds UsedColoursSeeds()
{
    using namespace PaletteImageBytes;
    const auto table16 = DistinctTable(16);
    Bytes tga16;
    for (std::uint16_t k = 0; k < 8; ++k)
        tga16.U16(static_cast<std::uint16_t>(k * 0x1111));
    return {
        {"indexed.png", BuildIndexedPng({.table = table16, .bitDepth = 4, .withTransparency = true})},
        {"rgba.png", PictureBytes::BuildRgbaPng(3, 2, {0xFF102030, 0x80102030, 0xFF102030, 0, 0xFFFFFFFF, 0x01020304})},
        {"global.gif", BuildGif({.globalTable = table16, .blocksBeforeImage = {GifExtension(0xF9, {1, 0, 0, 3})}})},
        {"local.gif", BuildGif({.globalTable = table16, .localTable = DistinctTable(4)})},
        {"24bit-map.tga", BuildTga({.mapEntries = BlueGreenRed(table16)})},
        {"16bit-map.tga", BuildTga({.imageType = 9, .firstEntry = 4, .entryBits = 16, .mapEntries = tga16})},
        {"8bit.bmp",
         BuildBitmapFile({.width = 5, .height = 3, .colorTable = DistinctTable(256), .pixels = IndexRows(5, 3)})},
        {"4bit.bmp",
         BuildBitmapFile(
             {.width = 3, .height = 1, .bitCount = 4, .colorTable = table16, .pixels = {0x01, 0x2F, 0, 0}})},
        {"24bit.bmp",
         BuildBitmapFile(
             {.width = 2, .height = 2, .bitCount = 24, .pixels = {1, 2, 3, 4, 5, 6, 0, 0, 1, 2, 3, 10, 11, 12, 0, 0}})},
    };
}

bool WriteSeeds(const std::filesystem::path& folder, const Seeds& seeds)
{
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::cerr << "make-fuzz-seeds: cannot write " << (folder / name).string() << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make-fuzz-seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const bool written = WriteSeeds(folder / "bitmap", BitmapSeeds()) && WriteSeeds(folder / "icon", IconSeeds()) &&
                         WriteSeeds(folder / "metafile", MetafileSeeds()) &&
                         WriteSeeds(folder / "palette", PaletteSeeds()) &&
                         WriteSeeds(folder / "usedcolours", UsedColoursSeeds());
    return written ? 0 : 1;
}
