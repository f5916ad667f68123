// The tables of PNG, GIF, PCX and TGA pictures, from files built field by
// field: what each reader takes, and what it refuses with which message.
#include "Limits.h"
#include "PaletteImageBytes.h"
#include "ReadTest.h"

#include <gtest/gtest.h>

namespace {

using BitmapBytes::Bytes;
using BitmapBytes::DistinctTable;
using namespace PaletteImageBytes;

// ---- PNG ----

TEST(PngPalette, ReadsPlteWithTheFourthByteZeroWhateverTrnsSays)
{
    const auto table = DistinctTable(256);
    const PaletteInput png = ReadBytes(InputKind::Png, BuildIndexedPng({.table = table, .withTransparency = true}));
    EXPECT_EQ(png.table, WithoutFourthByte(table));
    EXPECT_EQ(png.detail, "8 bpp");
    // tRNS holds the alpha of each entry apart from the table.
    EXPECT_EQ(png.alpha, std::vector<std::uint8_t>(256, 0x80));
}

TEST(PngPalette, TrnsOfFewerEntriesLeavesTheRestOpaque)
{
    const auto table = DistinctTable(4);
    const Bytes trns = PictureBytes::PngChunk("tRNS", Bytes{0x00, 0x40});  // entries 0 and 1 only
    Bytes png = BuildIndexedPng({.table = table});
    const std::size_t idat = 8 + 25 + 12 + 3 * 4;  // signature, IHDR, PLTE of 4 entries
    png.insert(png.begin() + idat, trns.begin(), trns.end());
    EXPECT_EQ(ReadBytes(InputKind::Png, png).alpha, (std::vector<std::uint8_t>{0x00, 0x40, 0xFF, 0xFF}));
    EXPECT_TRUE(ReadBytes(InputKind::Png, BuildIndexedPng({.table = table})).alpha.empty());
}

TEST(PngPalette, StepsOverTheChunksBeforePlteUnread)
{
    // A text chunk whose CRC is wrong: it is skipped, not checked.
    Bytes text = PictureBytes::PngChunk("tEXt", Bytes{'a', 0, 'b'});
    text.back() ^= 0xFF;
    const auto table = DistinctTable(4);
    const PaletteInput png =
        ReadBytes(InputKind::Png, BuildIndexedPng({.table = table, .bitDepth = 2, .chunksBeforeTable = {text}}));
    EXPECT_EQ(png.table, WithoutFourthByte(table));
}

class ReaderRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(ReaderRefusal, SaysWhy)
{
    EXPECT_EQ(RefusalOf(GetParam().kind, GetParam().file), GetParam().message);
}

// The first bytes of a file, as a cut copy would hold them.
Bytes Prefix(const Bytes& bytes, std::size_t size)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes WithByteFlipped(Bytes bytes, std::size_t offset)
{
    bytes[offset] ^= 0x01;
    return bytes;
}

const Bytes IndexedPng = BuildIndexedPng({.table = DistinctTable(16)});
// Signature 8, IHDR 25 (length, type, 13 bytes, CRC), then PLTE's length at 33 and its first entry at 41.
constexpr std::size_t IhdrWidth = 16;
constexpr std::size_t PlteFirstEntry = 41;

INSTANTIATE_TEST_SUITE_P(
    png, ReaderRefusal,
    testing::Values(Refusal{"plte_crc", InputKind::Png, WithByteFlipped(IndexedPng, PlteFirstEntry),
                            "PNG image is not valid (CRC of PLTE)"},
                    Refusal{"ihdr_crc", InputKind::Png, WithByteFlipped(IndexedPng, IhdrWidth),
                            "PNG image is not valid (CRC of IHDR)"},
                    Refusal{"no_signature", InputKind::Png, WithByteFlipped(IndexedPng, 1),
                            "PNG image is not valid (no PNG signature)"},
                    Refusal{"truecolour", InputKind::Png, BuildIndexedPng({.table = DistinctTable(2), .colorType = 2}),
                            "no colour table (a truecolour PNG)"},
                    Refusal{"greyscale", InputKind::Png, BuildIndexedPng({.colorType = 0, .withTable = false}),
                            "no colour table (a greyscale PNG)"},
                    Refusal{"no_plte", InputKind::Png, BuildIndexedPng({.withTable = false}),
                            "PNG image is not valid (no PLTE before the image data)"},
                    Refusal{"257_entries", InputKind::Png, BuildIndexedPng({.table = DistinctTable(257)}),
                            "PNG image is not valid (257 entries, more than the 256 a palette holds)"},
                    Refusal{"plte_not_of_triples", InputKind::Png,
                            [] {
                                Bytes png = BuildIndexedPng({.withTable = false});
                                const Bytes plte = PictureBytes::PngChunk("PLTE", Bytes{1, 2, 3, 4});
                                png.insert(png.begin() + 33, plte.begin(), plte.end());
                                return png;
                            }(),
                            "PNG image is not valid (PLTE of 4 bytes)"},
                    Refusal{"cut_in_plte", InputKind::Png, Prefix(IndexedPng, PlteFirstEntry + 5), "Stream read error"},
                    // The PNG format allows one PLTE, and no more entries than the depth indexes.
                    Refusal{"two_plte", InputKind::Png,
                            [] {
                                Bytes png = BuildIndexedPng({.table = DistinctTable(4), .withTransparency = true});
                                const Bytes second = PictureBytes::PngChunk("PLTE", RedGreenBlue(DistinctTable(4, 7)));
                                // after the first PLTE (33 + 12 + 12 bytes) and its tRNS (12 + 4 bytes)
                                png.insert(png.begin() + 33 + 24 + 16, second.begin(), second.end());
                                return png;
                            }(),
                            "PNG image is not valid (a second PLTE chunk)"},
                    Refusal{"2_bit_with_256_entries", InputKind::Png,
                            BuildIndexedPng({.table = DistinctTable(256), .bitDepth = 2}),
                            "PNG image is not valid (PLTE of 256 entries, more than a 2-bit image indexes (4))"},
                    Refusal{"huge_chunk_length", InputKind::Png,
                            [] {
                                Bytes png = BuildIndexedPng({.table = DistinctTable(2)});
                                png[33] = 0x80;  // PLTE's length: 2^31 and more
                                return png;
                            }(),
                            "PNG image is not valid (chunk length over 2^31 - 1)"}),
    TestNames::CaseName);

TEST(PngPalette, GivesUpAfterItsCapOfChunksBeforePlte)
{
    IndexedPngLayout layout{.table = DistinctTable(2)};
    layout.chunksBeforeTable.assign(Limits::MaxChunksBeforeTable, PictureBytes::PngChunk("tEXt", {}));
    EXPECT_EQ(RefusalOf(InputKind::Png, BuildIndexedPng(layout)),
              "PNG image is not valid (more than 65536 chunks before PLTE)");
    layout.chunksBeforeTable.pop_back();
    EXPECT_EQ(ReadBytes(InputKind::Png, BuildIndexedPng(layout)).table.size(), 2u);
}

// ---- GIF ----

// The first image's pixels index its local table where it has one: that is
// the picture's table, and the global one only where it has none.
TEST(GifPalette, ReadsTheFirstImagesLocalTableOverTheGlobalOne)
{
    const auto global = DistinctTable(8);
    const auto local = DistinctTable(4, 9);
    const PaletteInput gif = ReadBytes(InputKind::Gif, BuildGif({.globalTable = global, .localTable = local}));
    EXPECT_EQ(gif.table, WithoutFourthByte(local));
    EXPECT_EQ(gif.detail, "local table of the first image");
    EXPECT_TRUE(gif.alpha.empty());

    const PaletteInput globalOnly = ReadBytes(InputKind::Gif, BuildGif({.globalTable = global}));
    EXPECT_EQ(globalOnly.table, WithoutFourthByte(global));
    EXPECT_EQ(globalOnly.detail, "global table");
    EXPECT_TRUE(globalOnly.alpha.empty());

    // A local table that the file cuts short is no reason to take the global one.
    Bytes cut = BuildGif({.globalTable = global, .localTable = DistinctTable(256, 9)});
    cut.resize(13 + 3 * 8 + 10 + 30);  // header, global table, image descriptor, part of the local table
    EXPECT_EQ(RefusalOf(InputKind::Gif, cut), "GIF image is not valid (cut short in the first image's local table)");
}

TEST(GifPalette, TheFirstImagesGraphicControlGivesTheTransparentIndex)
{
    const auto global = DistinctTable(8);
    const Bytes transparent3 = GifExtension(0xF9, {0x01, 0x00, 0x00, 0x03});  // packed: transparent flag; index 3
    const Bytes flagOff = GifExtension(0xF9, {0x00, 0x00, 0x00, 0x03});       // an index without the flag
    const PaletteInput gif =
        ReadBytes(InputKind::Gif, BuildGif({.globalTable = global, .blocksBeforeImage = {transparent3}}));
    EXPECT_EQ(gif.table, WithoutFourthByte(global));
    EXPECT_EQ(gif.alpha, AlphaWithTransparentIndex(8, 3));
    EXPECT_TRUE(
        ReadBytes(InputKind::Gif, BuildGif({.globalTable = global, .blocksBeforeImage = {flagOff}})).alpha.empty());
    // An index past the table names no entry.
    const Bytes past = GifExtension(0xF9, {0x01, 0x00, 0x00, 0x09});
    EXPECT_TRUE(
        ReadBytes(InputKind::Gif, BuildGif({.globalTable = global, .blocksBeforeImage = {past}})).alpha.empty());
    // A file that ends after its global table, or within the first image's
    // descriptor, may have lost a local table there: it is refused. Only a
    // trailer ends it with the global table.
    Bytes cut = BuildGif({.globalTable = global, .withImage = false});
    EXPECT_EQ(ReadBytes(InputKind::Gif, cut).table, WithoutFourthByte(global));
    cut.pop_back();  // the trailer
    const std::string cutGif = "no colour table (a GIF cut short before the end of its first image descriptor)";
    EXPECT_EQ(RefusalOf(InputKind::Gif, cut), cutGif);
    const Bytes withControl = BuildGif({.globalTable = global, .blocksBeforeImage = {transparent3}});
    for (const std::size_t size : {13 + 3 * 8 + 1, 13 + 3 * 8 + 4, 13 + 3 * 8 + 8 + 1, 13 + 3 * 8 + 8 + 9})
        EXPECT_EQ(RefusalOf(InputKind::Gif, Prefix(withControl, size)), cutGif) << size;
}

TEST(GifPalette, ReadsTheFirstImagesLocalTablePastTheExtensions)
{
    const auto local = DistinctTable(256, 3);
    const Bytes comment = GifExtension(0xFE, Bytes(600, 'x'));           // a comment in three sub-blocks
    const Bytes control = GifExtension(0xF9, {0x01, 0x00, 0x00, 0x07});  // graphic control: transparent index 7
    const PaletteInput gif =
        ReadBytes(InputKind::Gif, BuildGif({.blocksBeforeImage = {comment, control}, .localTable = local}));
    EXPECT_EQ(gif.table, WithoutFourthByte(local));
    EXPECT_EQ(gif.detail, "local table of the first image");
}

INSTANTIATE_TEST_SUITE_P(
    gif, ReaderRefusal,
    testing::Values(Refusal{"no_table", InputKind::Gif, BuildGif({}),
                            "no colour table (a GIF without a global table or a local table on its first image)"},
                    Refusal{"no_image", InputKind::Gif, BuildGif({.withImage = false}),
                            "no colour table (a GIF without a global table or any image)"},
                    Refusal{"bad_block", InputKind::Gif,
                            [] {
                                Bytes gif = BuildGif({});
                                gif[13] = 0x99;  // the first block's introducer
                                return gif;
                            }(),
                            "GIF image is not valid (block introducer 153)"},
                    Refusal{"cut_in_screen_descriptor", InputKind::Gif, Prefix(BuildGif({}), 10),
                            "GIF image is not valid (cut short in its logical screen descriptor)"},
                    Refusal{"cut_in_global_table", InputKind::Gif,
                            Prefix(BuildGif({.globalTable = DistinctTable(16)}), 13 + 40),
                            "GIF image is not valid (cut short in its global table)"},
                    Refusal{"cut_in_extension", InputKind::Gif,
                            Prefix(BuildGif({.blocksBeforeImage = {GifExtension(0xFE, Bytes(300, 'x'))}}), 200),
                            "no colour table (a GIF cut short before the end of its first image descriptor)"},
                    Refusal{"no_signature", InputKind::Gif, Bytes{'G', 'I', 'F', '9', '0', 'a', 0, 0, 0, 0, 0, 0, 0},
                            "GIF image is not valid (no GIF87a or GIF89a signature)"}),
    TestNames::CaseName);

TEST(GifPalette, GivesUpAfterItsCapOfBlocksBeforeTheImage)
{
    // Extensions of one empty sub-block each: two bytes of label and terminator, and no data.
    std::vector<Bytes> blocks(Limits::MaxChunksBeforeTable, GifExtension(0xFE, {}));
    EXPECT_EQ(RefusalOf(InputKind::Gif, BuildGif({.blocksBeforeImage = blocks, .localTable = DistinctTable(2)})),
              "GIF image is not valid (more than 65536 blocks before the first image)");
}

// ---- PCX ----

TEST(PcxPalette, ReadsThe256ColourTableAtTheEnd)
{
    const auto table = DistinctTable(256, 5);
    const PaletteInput pcx =
        ReadBytes(InputKind::Pcx, BuildPcx({.headerPalette = DistinctTable(16), .endTable = table}));
    EXPECT_EQ(pcx.table, WithoutFourthByte(table));
    EXPECT_EQ(pcx.detail, "256-colour table at the end");
}

constexpr std::uint8_t EndTableMarkerByte = 0x0C;

// The table follows the pixels: a file cut short, whose last 769 bytes start
// inside the pixel data at a byte of 0x0C, has no table, whatever its end holds.
TEST(PcxPalette, AFileCutShortHasNoTableEvenWhereItsEndLooksLikeOne)
{
    const auto table = DistinctTable(256, 5);
    // 8 by 8, every pixel index 12 written as a literal byte: 0x0C all through the data.
    const Bytes whole = BuildPcx({.endTable = table, .width = 8, .height = 8, .pixels = Bytes(64, EndTableMarkerByte)});
    ASSERT_EQ(ReadBytes(InputKind::Pcx, whole).table, WithoutFourthByte(table));
    constexpr std::size_t pixelsEnd = 128 + 64;
    for (std::size_t size = 128; size < whole.size(); ++size)
        EXPECT_EQ(RefusalOf(InputKind::Pcx, Prefix(whole, size)),
                  // Cut just after the pixels, it is a file without a table.
                  size == pixelsEnd ? "no colour table (an 8-bit PCX without the 256-colour table at its end)"
                                    : "no colour table (a cut PCX)")
            << size;
}

TEST(PcxPalette, RunsAcrossRowsAndUncodedPixelsEndWhereTheirLengthsSay)
{
    const auto table = DistinctTable(256, 8);
    // Two rows of 4 bytes as one run of 8 (runs may cross rows), then literals.
    Bytes runs;
    runs.U8(0xC8).U8(EndTableMarkerByte);
    EXPECT_EQ(ReadBytes(InputKind::Pcx, BuildPcx({.endTable = table, .width = 4, .height = 2, .pixels = runs})).table,
              WithoutFourthByte(table));
    // One byte short of the data that the rows need: the marker is a pixel,
    // and what follows it is no table.
    Bytes shortRuns;
    shortRuns.U8(0xC7).U8(0);
    EXPECT_EQ(RefusalOf(InputKind::Pcx, BuildPcx({.endTable = table, .width = 4, .height = 2, .pixels = shortRuns})),
              "no colour table (an 8-bit PCX without the 256-colour table at its end)");
    Bytes uncoded = BuildPcx({.endTable = table, .width = 4, .height = 2, .pixels = Bytes(8, 1)});
    uncoded[2] = 0;  // encoding: none
    EXPECT_EQ(ReadBytes(InputKind::Pcx, uncoded).table, WithoutFourthByte(table));
}

struct PcxHeaderCase {
    std::uint8_t bitsPerPixel;
    std::uint8_t planes;
    std::size_t entries;
};

class PcxHeaderPalette : public testing::TestWithParam<PcxHeaderCase> {};

TEST_P(PcxHeaderPalette, GivesTheEntriesThatItsDepthIndexes)
{
    const auto palette = DistinctTable(16, 2);
    const PaletteInput pcx = ReadBytes(
        InputKind::Pcx,
        BuildPcx({.bitsPerPixel = GetParam().bitsPerPixel, .planes = GetParam().planes, .headerPalette = palette}));
    const std::vector<RGBQUAD> expected(palette.begin(), palette.begin() + GetParam().entries);
    EXPECT_EQ(pcx.table, WithoutFourthByte(expected));
}

INSTANTIATE_TEST_SUITE_P(Depths, PcxHeaderPalette,
                         testing::Values(PcxHeaderCase{1, 4, 16}, PcxHeaderCase{4, 1, 16}, PcxHeaderCase{1, 1, 2},
                                         PcxHeaderCase{2, 1, 4}, PcxHeaderCase{1, 3, 8}));

INSTANTIATE_TEST_SUITE_P(
    pcx, ReaderRefusal,
    testing::Values(
        Refusal{"no_end_table", InputKind::Pcx, BuildPcx({}),
                "no colour table (an 8-bit PCX without the 256-colour table at its end)"},
        Refusal{"wrong_marker", InputKind::Pcx, BuildPcx({.endTable = DistinctTable(256), .endMarker = 0x0D}),
                "no colour table (an 8-bit PCX without the 256-colour table at its end)"},
        Refusal{"version_3_end_table", InputKind::Pcx, BuildPcx({.version = 3, .endTable = DistinctTable(256)}),
                "no colour table (an 8-bit PCX without the 256-colour table at its end)"},
        Refusal{"24_bits", InputKind::Pcx, BuildPcx({.planes = 3}), "no colour table (a PCX of 24 bits per pixel)"},
        Refusal{"5_planes", InputKind::Pcx, BuildPcx({.bitsPerPixel = 1, .planes = 5}),
                "PCX image is not valid (5 planes)"},
        Refusal{"not_zsoft", InputKind::Pcx,
                [] {
                    Bytes pcx = BuildPcx({});
                    pcx[0] = 11;  // manufacturer
                    return pcx;
                }(),
                "PCX image is not valid (no PCX header)"},
        Refusal{"cut_header", InputKind::Pcx, Prefix(BuildPcx({}), 100),
                "PCX image is not valid (cut short in its 128-byte header)"}),
    TestNames::CaseName);

// ---- TGA ----

TEST(TgaPalette, Reads24And32BitEntriesPastTheImageId)
{
    const auto table = DistinctTable(200);
    const PaletteInput tga24 = ReadBytes(InputKind::Tga, BuildTga({.id = "sprite", .mapEntries = BlueGreenRed(table)}));
    EXPECT_EQ(tga24.table, WithoutFourthByte(table));
    EXPECT_EQ(tga24.detail, "24-bit entries");

    Bytes bgra;
    for (const RGBQUAD& entry : table)
        bgra.U8(entry.rgbBlue).U8(entry.rgbGreen).U8(entry.rgbRed).U8(0x80);  // alpha: no part of the table
    const PaletteInput tga32 =
        ReadBytes(InputKind::Tga, BuildTga({.imageType = 9, .entryBits = 32, .mapEntries = bgra}));
    EXPECT_EQ(tga32.table, WithoutFourthByte(table));
    EXPECT_EQ(tga32.alpha, std::vector<std::uint8_t>(200, 0x80));

    // A map whose every alpha is zero comes from a writer without alpha: opaque.
    for (std::size_t k = 3; k < bgra.size(); k += 4)
        bgra[k] = 0;
    EXPECT_TRUE(ReadBytes(InputKind::Tga, BuildTga({.entryBits = 32, .mapEntries = bgra})).alpha.empty());
    bgra[3] = 0xFF;  // entry 0 opaque, the rest transparent
    EXPECT_EQ(ReadBytes(InputKind::Tga, BuildTga({.entryBits = 32, .mapEntries = bgra})).alpha[1], 0);
    EXPECT_TRUE(tga24.alpha.empty());
}

TEST(TgaPalette, Widens15And16BitEntriesToTheNearest8BitValue)
{
    // ARRRRRGG GGGBBBBB: red 31, green 16, blue 1; then red 0, green 3, blue 24 with the attribute bit set.
    const Bytes map{0x01, 0x7E, 0x78, 0x80};
    for (const std::uint8_t bits : {15, 16}) {
        const PaletteInput tga = ReadBytes(InputKind::Tga, BuildTga({.entryBits = bits, .mapEntries = map}));
        ASSERT_EQ(tga.table.size(), 2u);
        // 255 * v / 31, rounded: 1 gives 8, 16 gives 132, 3 gives 25, 24 gives 197.
        EXPECT_EQ(tga.table[0], (RGBQUAD{8, 132, 255, 0}));
        EXPECT_EQ(tga.table[1], (RGBQUAD{197, 25, 0, 0}));
    }
}

TEST(TgaPalette, PutsTheMapAtItsFirstIndexWithZerosBefore)
{
    const auto table = DistinctTable(10);
    const PaletteInput tga =
        ReadBytes(InputKind::Tga, BuildTga({.firstEntry = 246, .mapEntries = BlueGreenRed(table)}));
    ASSERT_EQ(tga.table.size(), 256u);
    EXPECT_EQ(tga.table[245], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<RGBQUAD>(tga.table.begin() + 246, tga.table.end()), WithoutFourthByte(table));
}

INSTANTIATE_TEST_SUITE_P(
    tga, ReaderRefusal,
    testing::Values(
        Refusal{"no_map", InputKind::Tga, BuildTga({.imageType = 2, .colorMapType = 0}),
                "no colour table (a TGA of type 2 without a colour map)"},
        Refusal{"truecolour_with_map", InputKind::Tga,
                BuildTga({.imageType = 2, .mapEntries = BlueGreenRed(DistinctTable(4))}),
                "no colour table (a TGA of type 2, whose pixels do not index its map)"},
        Refusal{"empty_map", InputKind::Tga, BuildTga({}), "no colour table (a TGA whose colour map has no entries)"},
        Refusal{"past_256", InputKind::Tga, BuildTga({.firstEntry = 250, .mapEntries = BlueGreenRed(DistinctTable(7))}),
                "TGA image is not valid (257 entries, more than the 256 a palette holds)"},
        Refusal{"entry_size", InputKind::Tga, BuildTga({.entryBits = 8, .mapEntries = Bytes(4, 1)}),
                "TGA image is not valid (colour map entries of 8 bits)"},
        Refusal{"map_type", InputKind::Tga, BuildTga({.colorMapType = 2}),
                "TGA image is not valid (colour map type 2)"},
        Refusal{"cut_map", InputKind::Tga, BuildTga({.mapLength = 100, .mapEntries = BlueGreenRed(DistinctTable(4))}),
                "Stream read error"}),
    TestNames::CaseName);

}  // namespace
