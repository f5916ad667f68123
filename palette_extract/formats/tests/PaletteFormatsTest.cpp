/*
 * Checks the bytes that EncodePalette makes of a palette. Small known palettes are compared with
 * layouts spelt out by hand, then tables of several sizes go back through the small readers
 * defined here, and last through DetectInputKind and ReadPaletteInput. The readers defined here
 * matter because a writer and a reader that shared a mistake would still agree with each other.
 * PaddedTo256 and WithoutFourthByte cut the expected table to what a format can hold, so a change
 * to what a format keeps has to be made there as well.
 */
#include "PaletteFormats.h"

#include "BitmapBytes.h"
#include "PaletteInput.h"

#include <gtest/gtest.h>

#include <string>

using BitmapBytes::DistinctTable;
using BitmapBytes::WithoutFourthByte;

namespace {

using ByteVector = std::vector<std::uint8_t>;

std::string AsText(const ByteVector& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Takes fewer bytes when there are not enough, so a short encoding fails the comparison instead of
// being read past its end.
ByteVector Prefix(const ByteVector& bytes, std::size_t count)
{
    return ByteVector(bytes.begin(), bytes.begin() + std::min(count, bytes.size()));
}

// Looks at from up to but not including to, without a check against the size, so callers assert
// the size first.
bool AllZeroFrom(const ByteVector& bytes, std::size_t from, std::size_t to)
{
    return std::all_of(bytes.begin() + from, bytes.begin() + to, [](std::uint8_t b) { return b == 0; });
}

// Three entries whose every byte differs, the fourth byte too.
const std::vector<RGBQUAD> KnownTable = {
    {.rgbBlue = 0x10, .rgbGreen = 0x20, .rgbRed = 0x30, .rgbReserved = 0x40},
    {.rgbBlue = 1, .rgbGreen = 2, .rgbRed = 3, .rgbReserved = 0},
    {.rgbBlue = 255, .rgbGreen = 128, .rgbRed = 0, .rgbReserved = 7},
};

TEST(PaletteFormats, BinaryLayoutsOfAKnownTable)
{
    const Palette palette = PaletteOfTable(KnownTable, "sprite");

    const ByteVector quad = EncodePalette(PaletteFormat::RgbQuad, palette);
    ASSERT_EQ(quad.size(), 1024u);
    // Entries go out in memory order, blue first, with the fourth bytes 0x40 and 7 kept. The three
    // take 12 bytes and the rest of the 1024 is zero.
    EXPECT_EQ(Prefix(quad, 12), (ByteVector{0x10, 0x20, 0x30, 0x40, 1, 2, 3, 0, 255, 128, 0, 7}));
    EXPECT_TRUE(AllZeroFrom(quad, 12, 1024));

    const ByteVector rgb = EncodePalette(PaletteFormat::Rgb, palette);
    ASSERT_EQ(rgb.size(), 768u);
    // The same entries with red first and without their fourth byte, so 9 bytes are used.
    EXPECT_EQ(Prefix(rgb, 9), (ByteVector{0x30, 0x20, 0x10, 3, 2, 1, 0, 128, 255}));
    EXPECT_TRUE(AllZeroFrom(rgb, 9, 768));

    const ByteVector act = EncodePalette(PaletteFormat::Act, palette);
    ASSERT_EQ(act.size(), 772u);
    EXPECT_EQ(Prefix(act, 768), rgb);
    EXPECT_EQ(ByteVector(act.begin() + 768, act.end()),
              (ByteVector{0x00, 0x03, 0xFF, 0xFF}));  // count 3, no transparent index

    // The form size 28 is 4 for "PAL ", 8 for the chunk's id and size, and 16 of data; those 16
    // are 4 for version and count and 3 * 4 for the entries.
    const ByteVector riff = EncodePalette(PaletteFormat::Riff, palette);
    EXPECT_EQ(riff, (ByteVector{'R',  'I',  'F',  'F', 28,  0,   0,   0,  // form size: the file less these 8 bytes
                                'P',  'A',  'L',  ' ', 'd', 'a', 't', 'a',
                                16,   0,    0,    0,  // chunk size: version, count, 3 entries
                                0x00, 0x03, 3,    0,  // palVersion 0x0300, palNumEntries 3
                                0x30, 0x20, 0x10, 0,  // red, green, blue, flags
                                3,    2,    1,    0,   0,   128, 255, 0}));
}

TEST(PaletteFormats, TextLayoutsOfAKnownTable)
{
    const Palette palette = PaletteOfTable(KnownTable, "sprite");
    EXPECT_EQ(AsText(EncodePalette(PaletteFormat::Jasc, palette)),
              "JASC-PAL\r\n0100\r\n3\r\n48 32 16\r\n3 2 1\r\n0 128 255\r\n");
    // Entries without a name are written as "Index" and their number, counted from 0.
    EXPECT_EQ(AsText(EncodePalette(PaletteFormat::Gpl, palette)),
              "GIMP Palette\nName: sprite\nColumns: 16\n48 32 16\tIndex 0\n3 2 1\tIndex 1\n0 128 255\tIndex 2\n");
}

TEST(PaletteFormats, SwatchLayoutsOfANamedEntryAndATransparentOne)
{
    // KnownTable[2] becomes entry 1 here, so the name made up for it is "Index 1".
    Palette palette = PaletteOfTable({KnownTable[0], KnownTable[2]}, "sprite");
    palette.entryNames = {"\xC3\xA9"};  // é; the second entry has no name
    palette.alpha = {0xFF, 0x00};

    // Alpha leads each number: opaque 30 20 10 gives FF302010, and the transparent 00 80 FF gives
    // 000080FF.
    EXPECT_EQ(AsText(EncodePalette(PaletteFormat::PaintNet, palette)),
              "; paint.net Palette File\r\n"
              "; Lines that start with a semicolon are comments\r\n"
              "; Colors are written as 8-digit hexadecimal numbers: aarrggbb\r\n"
              "; 2 colors\r\n"
              "FF302010\r\n"
              "000080FF\r\n");
    // Hex has lower-case digits, bare line feeds and no alpha, so the transparent entry looks like
    // any other.
    EXPECT_EQ(AsText(EncodePalette(PaletteFormat::Hex, palette)), "302010\n0080ff\n");

    // Each entry: colour space 0 (RGB), red, green and blue each byte repeated, a fourth word of 0.
    const ByteVector first{0, 0, 0x30, 0x30, 0x20, 0x20, 0x10, 0x10, 0, 0};
    const ByteVector second{0, 0, 0, 0, 0x80, 0x80, 0xFF, 0xFF, 0, 0};
    // The colours are written twice, first as a version 1 list without names, then as a version 2
    // list with a name after each colour.
    ByteVector aco{0, 1, 0, 2};  // version 1, 2 entries
    const auto append = [&](const ByteVector& bytes) { aco.insert(aco.end(), bytes.begin(), bytes.end()); };
    append(first);
    append(second);
    append({0, 2, 0, 2});  // version 2, 2 entries
    append(first);
    // The length takes 4 bytes and counts UTF-16 units, not bytes, with the closing zero included:
    // "é" is one unit and the zero another.
    append({0, 0, 0, 2, 0x00, 0xE9, 0, 0});  // 2 units with the zero: "é"
    append(second);
    append({0, 0, 0, 8, 0, 'I', 0, 'n', 0, 'd', 0, 'e', 0, 'x', 0, ' ', 0, '1', 0, 0});  // "Index 1"
    EXPECT_EQ(EncodePalette(PaletteFormat::Aco, palette), aco);

    // Only the start of the file, the first float and the total size are checked. The 24 bytes of
    // the first block are 2 for the name's length, 4 for the name and its zero, 4 for "RGB ", 12
    // for three floats and 2 for the colour type.
    const ByteVector ase = EncodePalette(PaletteFormat::Ase, palette);
    const ByteVector head{'A',  'S',  'E',  'F',  0, 1,  0, 0, 0, 0, 0, 2,  // signature, version 1.0, 2 blocks
                          0x00, 0x01, 0,    0,    0, 24,                    // colour entry of 24 bytes
                          0,    2,    0x00, 0xE9, 0, 0,                     // 2 units with the zero: "é"
                          'R',  'G',  'B',  ' '};
    EXPECT_EQ(Prefix(ase, head.size()), head);
    // Red 0x30 / 255 as the nearest 32-bit float, big-endian: 0x3E40C0C1.
    EXPECT_EQ(ByteVector(ase.begin() + head.size(), ase.begin() + head.size() + 4),
              (ByteVector{0x3E, 0x40, 0xC0, 0xC1}));
    // A header of 12, then two blocks, each with 6 bytes of type and size. The second block's name
    // has 8 units, so it holds 2 + 16 + 4 + 12 + 2 = 36 bytes, and the file comes to 84.
    EXPECT_EQ(ase.size(), 12u + 6 + 24 + 6 + 2 + 2 * 8 + 4 + 12 + 2);

    // The swatch image's tRNS lists entries up to the last that is not opaque.
    const ByteVector png = EncodePalette(PaletteFormat::Png, palette);
    const std::string text = AsText(png);
    const std::size_t trns = text.find("tRNS");
    ASSERT_NE(trns, std::string::npos);
    // A PNG chunk has its length in the 4 bytes before its type, so the slice starts there: length
    // 2, the type, then the alpha of both entries.
    EXPECT_EQ(ByteVector(png.begin() + trns - 4, png.begin() + trns + 6),
              (ByteVector{0, 0, 0, 2, 't', 'R', 'N', 'S', 0xFF, 0x00}));
}

// An ACT names one transparent entry: the first fully transparent one,
// whatever the alpha of the others, which the format cannot hold.
TEST(PaletteFormats, ActKeepsTheFirstFullyTransparentEntry)
{
    Palette palette = PaletteOfTable(KnownTable, "sprite");
    // Gives the palette a new alpha at each call and returns the 4 bytes after the colours: the
    // count and the transparent index, both big-endian.
    const auto trailer = [&](std::vector<std::uint8_t> alpha) {
        palette.alpha = std::move(alpha);
        const ByteVector act = EncodePalette(PaletteFormat::Act, palette);
        return ByteVector(act.begin() + 768, act.end());
    };
    EXPECT_EQ(trailer({0xFF, 0x00, 0x80}), (ByteVector{0x00, 0x03, 0x00, 0x01}));  // count 3, index 1
    EXPECT_EQ(trailer({0x00, 0xFF, 0x00}), (ByteVector{0x00, 0x03, 0x00, 0x00}));  // count 3, index 0
    // Only an alpha of exactly 0 counts, so even 0x01 leaves the index at 0xFFFF, which stands for
    // none.
    EXPECT_EQ(trailer({0xFF, 0x80, 0x01}), (ByteVector{0x00, 0x03, 0xFF, 0xFF}));  // none fully transparent
}

TEST(PaletteFormats, GimpNameIsOneLineOfUtf8WhateverTheFileNameHeld)
{
    // The lone E9 becomes the two bytes of "é", the line break a blank, and the valid pair C3 A9
    // is left alone. A line break let through would start a new line in the file. The table is
    // empty, so the header is all there is to compare.
    const Palette palette = PaletteOfTable({}, "caf\xE9\nnight\xC3\xA9");  // a Latin-1 byte, a line break, real UTF-8
    EXPECT_EQ(AsText(EncodePalette(PaletteFormat::Gpl, palette)),
              "GIMP Palette\nName: caf\xC3\xA9 night\xC3\xA9\nColumns: 16\n");
    EXPECT_EQ(AsUtf8("\xF0\x9F\x8E\xA8 ok"), "\xF0\x9F\x8E\xA8 ok");
    // Bytes that form no valid sequence are taken one at a time as Latin-1: C0 gives C3 80 and 80
    // gives C2 80.
    EXPECT_EQ(AsUtf8("\xC0\x80"), "\xC3\x80\xC2\x80");  // an overlong zero is no UTF-8
    EXPECT_EQ(AsUtf8("\xE2\x82"), "\xC3\xA2\xC2\x82");  // cut short
}

TEST(PaletteFormats, MergedPaletteCountsAll256)
{
    Palette palette = PaletteOfTable(DistinctTable(16), "merged");
    // Raises the count over the 16 entries given. The writers go by count, and the entries past
    // the table are there to be written as well.
    palette.count = 256;
    // The first 19 characters are 10 for the signature line, 6 for the version line and 3 for the
    // count.
    EXPECT_EQ(AsText(EncodePalette(PaletteFormat::Jasc, palette)).substr(0, 19), "JASC-PAL\r\n0100\r\n256");
    // All 256 in use: the plain 768 bytes, the form that every editor imports.
    EXPECT_EQ(EncodePalette(PaletteFormat::Act, palette), EncodePalette(PaletteFormat::Rgb, palette));
    const ByteVector riff = EncodePalette(PaletteFormat::Riff, palette);
    // 12 bytes of header, 8 for the chunk's id and size, and 4 for version and count come before
    // the entries.
    EXPECT_EQ(riff.size(), 24u + 4 * 256);
}

// ---- Round trips through readers written here, from the formats' own descriptions ----

struct ReadBack {
    std::vector<RGBQUAD> entries;  // with the fourth byte where the format keeps it
    // What the file itself says, or 256 where it has no count; it can be less than the number of
    // entries.
    unsigned count = 0;
};

std::uint32_t LittleEndian32(const ByteVector& bytes, std::size_t at)
{
    // The top byte is widened to unsigned before its shift: bytes are promoted to int, where a
    // value from 0x80 up would reach the sign bit.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t(bytes[at + 3]) << 24);
}

ReadBack ReadRgbQuad(const ByteVector& bytes)
{
    ReadBack back{std::vector<RGBQUAD>(bytes.size() / 4), 256};
    for (std::size_t k = 0; k < back.entries.size(); ++k)
        back.entries[k] = {bytes[4 * k], bytes[4 * k + 1], bytes[4 * k + 2], bytes[4 * k + 3]};
    return back;
}

// Reads 3 * entries bytes without a check of the size, and leaves the fourth byte 0. ReadAct uses
// it too, as an ACT starts with the same 768 bytes.
ReadBack ReadRgb(const ByteVector& bytes, std::size_t entries)
{
    ReadBack back{std::vector<RGBQUAD>(entries), unsigned(entries)};
    for (std::size_t k = 0; k < entries; ++k)
        back.entries[k] = {.rgbBlue = bytes[3 * k + 2], .rgbGreen = bytes[3 * k + 1], .rgbRed = bytes[3 * k]};
    return back;
}

// Takes both lengths of ACT: the bare 768 bytes mean a count of 256, and the 772 end in a count
// and a transparent index. The palettes read here have no alpha, so the index has to be 0xFFFF.
// The checks are EXPECT because gtest's ASSERT needs a function that returns void.
ReadBack ReadAct(const ByteVector& bytes)
{
    if (bytes.size() == 768)
        return ReadRgb(bytes, 256);
    EXPECT_EQ(bytes.size(), 772u);
    EXPECT_EQ(bytes[770], 0xFF);
    EXPECT_EQ(bytes[771], 0xFF);
    ReadBack back = ReadRgb(bytes, 256);
    back.count = (bytes[768] << 8) | bytes[769];
    return back;
}

ReadBack ReadRiff(const ByteVector& bytes)
{
    EXPECT_EQ(AsText(Prefix(bytes, 4)), "RIFF");
    // The form size leaves out the 8 bytes of "RIFF" and the size itself; the chunk size below
    // also leaves out "PAL " and the chunk's own 8 bytes, 20 in all.
    EXPECT_EQ(LittleEndian32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(AsText(ByteVector(bytes.begin() + 8, bytes.begin() + 16)), "PAL data");
    const std::uint32_t chunkSize = LittleEndian32(bytes, 16);
    EXPECT_EQ(chunkSize, bytes.size() - 20);
    EXPECT_EQ(bytes[20] | (bytes[21] << 8), 0x0300);
    ReadBack back;
    back.count = bytes[22] | (bytes[23] << 8);
    EXPECT_EQ(chunkSize, 4 + 4 * back.count);
    for (unsigned k = 0; k < back.count; ++k) {
        // Entries start at 24, after the headers, the version and the count, and take 4 bytes
        // each.
        const std::size_t at = 24 + 4 * k;
        EXPECT_EQ(bytes[at + 3], 0) << "flags of entry " << k;
        back.entries.push_back({.rgbBlue = bytes[at + 2], .rgbGreen = bytes[at + 1], .rgbRed = bytes[at]});
    }
    return back;
}

std::vector<RGBQUAD> PaddedTo256(std::vector<RGBQUAD> table)
{
    // The entries added are all zero, as the writers leave those past the palette's count.
    table.resize(256);
    return table;
}

TEST(PaletteFormats, BinaryFormatsRoundTrip)
{
    // 256 gives the short ACT and the other sizes the long one; 0 shows that an empty palette
    // still has a full-sized file where the size is fixed.
    for (const int entries : {256, 16, 2, 0}) {
        const std::vector<RGBQUAD> table = DistinctTable(entries, 11);
        const Palette palette = PaletteOfTable(table, "round");
        SCOPED_TRACE(entries);

        EXPECT_EQ(ReadRgbQuad(EncodePalette(PaletteFormat::RgbQuad, palette)).entries, PaddedTo256(table));
        EXPECT_EQ(ReadRgb(EncodePalette(PaletteFormat::Rgb, palette), 256).entries,
                  WithoutFourthByte(PaddedTo256(table)));

        const ReadBack act = ReadAct(EncodePalette(PaletteFormat::Act, palette));
        EXPECT_EQ(act.count, unsigned(entries));
        // An ACT always carries 256 colours, so the padded table is expected; the RIFF below holds
        // only as many as its count.
        EXPECT_EQ(act.entries, WithoutFourthByte(PaddedTo256(table)));

        const ReadBack riff = ReadRiff(EncodePalette(PaletteFormat::Riff, palette));
        EXPECT_EQ(riff.count, unsigned(entries));
        EXPECT_EQ(riff.entries, WithoutFourthByte(table));
    }
}

TEST(PaletteFormats, NamesAndExtensions)
{
    struct Case {
        const char* name;
        PaletteFormat format;
        const char* extension;
    };
    for (const Case& each : {Case{"rgbquad", PaletteFormat::RgbQuad, ".pal"}, Case{"rgb", PaletteFormat::Rgb, ".rgb"},
                             Case{"act", PaletteFormat::Act, ".act"}, Case{"jasc", PaletteFormat::Jasc, ".pal"},
                             Case{"gpl", PaletteFormat::Gpl, ".gpl"}, Case{"riff", PaletteFormat::Riff, ".pal"},
                             Case{"paintnet", PaletteFormat::PaintNet, ".txt"}, Case{"hex", PaletteFormat::Hex, ".hex"},
                             Case{"ase", PaletteFormat::Ase, ".ase"}, Case{"aco", PaletteFormat::Aco, ".aco"},
                             Case{"png", PaletteFormat::Png, ".png"}}) {
        EXPECT_EQ(PaletteFormatNamed(each.name), each.format) << each.name;
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(PaletteFormatExtension(each.format), each.extension) << each.name;
    }
    // Names are matched without regard to case, but only whole: "rgbq" begins "rgbquad" and still
    // names nothing.
    EXPECT_EQ(PaletteFormatNamed("RGB"), PaletteFormat::Rgb);
    EXPECT_EQ(PaletteFormatNamed("RgbQuad"), PaletteFormat::RgbQuad);
    EXPECT_FALSE(PaletteFormatNamed("").has_value());
    EXPECT_FALSE(PaletteFormatNamed("rgbq").has_value());
    EXPECT_EQ(PaletteFormatNames(), "rgbquad, rgb, act, jasc, gpl, riff, paintnet, hex, ase, aco, png");
}

// ---- Every format read back by the command's own input readers, found by content and extension ----

struct ReadBackCase {
    PaletteFormat format;
    InputKind kind;
    // The size of the table that is written, not of the one expected back, which is 256 for rgb
    // and rgbquad.
    int entries;
};

// gtest finds this by argument lookup, so it has to stay in the namespace of ReadBackCase;
// failures then name the format and size instead of raw bytes.
void PrintTo(const ReadBackCase& test, std::ostream* out)
{
    *out << InputKindName(test.kind) << " of " << test.entries;
}

class ReadBackThroughInputs : public testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBackThroughInputs, GivesTheEntriesThatTheFormatHolds)
{
    const ReadBackCase& test = GetParam();
    const std::vector<RGBQUAD> table = DistinctTable(test.entries, 3);
    const ByteVector bytes = EncodePalette(test.format, PaletteOfTable(table, "back"));
    const MemorySource source(bytes);
    // The extension comes with its dot and detection takes it without one.
    const std::string extension = std::string(PaletteFormatExtension(test.format)).substr(1);
    // rgbquad, jasc and riff all use .pal, so the extension alone does not settle the kind.
    const std::optional<InputKind> kind = DetectInputKind(source, extension);
    // Ends the test here when nothing was told, since the lines below dereference kind.
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, test.kind);

    std::vector<RGBQUAD> expected = table;
    const bool all256 = test.format == PaletteFormat::RgbQuad || test.format == PaletteFormat::Rgb;
    // Only these two formats have no count, so 5 entries come back as 256, the last 251 of them
    // zero.
    if (all256)
        expected = PaddedTo256(expected);
    if (test.format != PaletteFormat::RgbQuad)
        expected = WithoutFourthByte(expected);
    EXPECT_EQ(ReadPaletteInput(*kind, source).table, expected);
}

// Each format is tried full and with 5 entries. A full ACT has the same 768 bytes as a full rgb
// file, so only the extension tells those two apart.
INSTANTIATE_TEST_SUITE_P(Formats, ReadBackThroughInputs,
                         testing::Values(ReadBackCase{PaletteFormat::RgbQuad, InputKind::RgbQuad, 256},
                                         ReadBackCase{PaletteFormat::RgbQuad, InputKind::RgbQuad, 5},
                                         ReadBackCase{PaletteFormat::Rgb, InputKind::Rgb, 256},
                                         ReadBackCase{PaletteFormat::Rgb, InputKind::Rgb, 5},
                                         ReadBackCase{PaletteFormat::Act, InputKind::Act, 256},
                                         ReadBackCase{PaletteFormat::Act, InputKind::Act, 5},
                                         ReadBackCase{PaletteFormat::Jasc, InputKind::Jasc, 256},
                                         ReadBackCase{PaletteFormat::Jasc, InputKind::Jasc, 5},
                                         ReadBackCase{PaletteFormat::Gpl, InputKind::Gpl, 256},
                                         ReadBackCase{PaletteFormat::Gpl, InputKind::Gpl, 5},
                                         ReadBackCase{PaletteFormat::Riff, InputKind::Riff, 256},
                                         ReadBackCase{PaletteFormat::Riff, InputKind::Riff, 5}));

}  // namespace
