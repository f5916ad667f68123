// Palette files as other editors write them: texts with their line endings,
// comments and extra columns, RIFF files with more chunks, ACT with a count.
// That each format of ours reads back as written is checked beside the
// writers, in the command's tests.
#include "PaletteFiles.h"
#include "ReadTest.h"

#include <gtest/gtest.h>

namespace {

using BitmapBytes::Bytes;
using TestNames::PrintTo;

// The table that most texts below spell out. RGBQUAD starts with blue, so {40, 30, 20, 0} is what
// a file writes as 20 30 40.
const std::vector<RGBQUAD> ThreeColours{{0, 0, 255, 0}, {0, 128, 0, 0}, {40, 30, 20, 0}};

TEST(TextPalettes, ReadJascWithEitherLineEndingAndAnAlphaColumn)
{
    EXPECT_EQ(
        ReadBytes(InputKind::Jasc, TextBytes("JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 128 0\r\n20 30 40\r\n")).table,
        ThreeColours);
    // A fourth column is dropped whatever it holds: 255 and 0 here both leave the fourth byte 0,
    // and the last row has none. The text also ends without a line break, which must not lose that
    // row.
    EXPECT_EQ(ReadBytes(InputKind::Jasc, TextBytes("JASC-PAL\n0100\n3\n255 0 0 255\n0 128 0 0\n20 30 40")).table,
              ThreeColours);
}

TEST(TextPalettes, ReadGimpPalettesWithCommentsNamesAndSpacing)
{
    // The colour rows mix leading blanks, a tab or a blank before the name, a comma within a name
    // and no name at all; each must still give three numbers.
    const std::string gpl = "GIMP Palette\n"
                            "Name: Sunset # not a comment\n"
                            "Columns: 16\n"
                            "# a comment\n"
                            "\n"
                            "255   0   0\tBright red\n"
                            "  0 128   0 Leaf green, dark\n"
                            " 20  30  40\n";
    const PaletteInput palette = ReadBytes(InputKind::Gpl, TextBytes(gpl));
    EXPECT_EQ(palette.table, ThreeColours);
    // A '#' opens a comment only where it starts the line; inside the Name line it belongs to the
    // name.
    EXPECT_EQ(palette.name, "Sunset # not a comment");
}

// GIMP takes a header line that goes on past "GIMP Palette", as Calligra's
// svg-colors.gpl does with a blank.
TEST(TextPalettes, ReadGimpPalettesWhoseHeaderLineGoesOn)
{
    for (const char* header : {"GIMP Palette \n", "GIMP Palette\t\r\n"}) {
        const std::string gpl = std::string(header) + "255 0 0\n0 128 0\n20 30 40\n";
        EXPECT_EQ(ReadBytes(InputKind::Gpl, TextBytes(gpl)).table, ThreeColours) << header;
        const Bytes bytes = TextBytes(gpl);
        const MemorySource source(bytes);
        // With an empty extension only the content can tell the kind, so detection has to accept
        // the longer header line just as the reader does.
        EXPECT_EQ(DetectInputKind(source, ""), InputKind::Gpl) << header;
    }
}

// Editors on Windows start a UTF-8 text with a byte-order mark: every text
// format is told and read past it, whatever tells it.
struct MarkedText {
    const char* name;
    // Written without its dot; empty where the text must be told by content alone.
    const char* extension;
    InputKind kind;
    std::string text;  // after the mark
};

class MarkedTextPalette : public testing::TestWithParam<MarkedText> {};

// Detection and reading are separate calls on the same source, and each has to step over the three
// bytes of the mark by itself.
TEST_P(MarkedTextPalette, IsReadPastItsByteOrderMark)
{
    const MarkedText& marked = GetParam();
    const Bytes bytes = TextBytes("\xEF\xBB\xBF" + marked.text);
    const MemorySource source(bytes);
    ASSERT_EQ(DetectInputKind(source, marked.extension), marked.kind);
    EXPECT_EQ(ReadPaletteInput(marked.kind, source).table, ThreeColours);
}

// Each text spells ThreeColours in its own notation: FF141E28 is alpha FF, then 14, 1E, 28 in
// hexadecimal, which are 20, 30, 40. The paint.net text without a comment has no signature, so its
// extension has to help tell it.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkedTextPalette,
    testing::Values(
        MarkedText{"jasc", "pal", InputKind::Jasc, "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 128 0\r\n20 30 40\r\n"},
        MarkedText{"gpl", "gpl", InputKind::Gpl, "GIMP Palette\n255 0 0\n0 128 0\n20 30 40\n"},
        MarkedText{"gpl_by_content", "", InputKind::Gpl, "GIMP Palette\n255 0 0\n0 128 0\n20 30 40\n"},
        MarkedText{"paintnet", "txt", InputKind::PaintNet,
                   "; paint.net Palette File\r\nFFFF0000\r\nFF008000\r\nFF141E28\r\n"},
        MarkedText{"paintnet_without_comment", "txt", InputKind::PaintNet, "FFFF0000\r\nFF008000\r\nFF141E28\r\n"},
        MarkedText{"hex", "hex", InputKind::Hex, "ff0000\n008000\n141e28\n"}),
    TestNames::CaseName);

struct TextRefusal {
    const char* name;
    InputKind kind;
    std::string text;
    // Compared whole with what RefusalOf returns, so a change of wording in a reader has to be
    // made here too.
    std::string message;
};

class TextPaletteRefusal : public testing::TestWithParam<TextRefusal> {};

TEST_P(TextPaletteRefusal, SaysWhy)
{
    EXPECT_EQ(RefusalOf(GetParam().kind, TextBytes(GetParam().text)), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextPaletteRefusal,
    testing::Values(TextRefusal{"jasc_version", InputKind::Jasc, "JASC-PAL\n0200\n1\n1 2 3\n",
                                "Palette file is not valid (no JASC-PAL 0100 header)"},
                    TextRefusal{"jasc_short", InputKind::Jasc, "JASC-PAL\n0100\n3\n1 2 3\n4 5 6\n",
                                "Palette file is not valid (fewer lines than its count of 3)"},
                    TextRefusal{"jasc_over_255", InputKind::Jasc, "JASC-PAL\n0100\n1\n1 256 3\n",
                                "Palette file is not valid (line 4 is not \"R G B\")"},
                    TextRefusal{"jasc_words", InputKind::Jasc, "JASC-PAL\n0100\n1\n1 2 3 red\n",
                                "Palette file is not valid (line 4 is not \"R G B\")"},
                    TextRefusal{"jasc_count", InputKind::Jasc, "JASC-PAL\n0100\n2x\n",
                                "Palette file is not valid (no JASC-PAL count)"},
                    TextRefusal{"jasc_257", InputKind::Jasc, "JASC-PAL\n0100\n257\n",
                                "Palette file is not valid (257 entries, more than the 256 a palette holds)"},
                    TextRefusal{"jasc_empty", InputKind::Jasc, "JASC-PAL\n0100\n0\n",
                                "no colour table (a JASC-PAL of 0 entries)"},
                    TextRefusal{"gpl_signature", InputKind::Gpl, "GIMP Palett\n1 2 3\n",
                                "Palette file is not valid (no \"GIMP Palette\" line)"},
                    TextRefusal{"gpl_two_numbers", InputKind::Gpl, "GIMP Palette\n1 2\n",
                                "Palette file is not valid (line 2 is not \"R G B name\")"},
                    TextRefusal{"gpl_negative", InputKind::Gpl, "GIMP Palette\n1 -2 3\n",
                                "Palette file is not valid (line 2 is not \"R G B name\")"},
                    TextRefusal{"gpl_glued_name", InputKind::Gpl, "GIMP Palette\n1 2 3red\n",
                                "Palette file is not valid (line 2 is not \"R G B name\")"},
                    TextRefusal{"gpl_empty", InputKind::Gpl, "GIMP Palette\nName: none\n# nothing\n",
                                "no colour table (a GIMP palette of 0 entries)"}),
    TestNames::CaseName);

TEST(TextPalettes, RefuseMoreThan256EntriesAndTextsOverTheirCap)
{
    std::string gpl = "GIMP Palette\n";
    // One entry more than a palette holds, the smallest number that must be refused.
    for (int k = 0; k < 257; ++k)
        gpl += "1 2 3\n";
    EXPECT_EQ(RefusalOf(InputKind::Gpl, TextBytes(gpl)),
              "Palette file is not valid (257 entries, more than the 256 a palette holds)");
    // The refusal counts them all.
    std::string gpl448 = "GIMP Palette\n";
    std::string hex300;
    std::string paintNet300;
    for (int k = 0; k < 448; ++k)
        gpl448 += "1 2 3\tname\n";
    // 300 is well past the limit, so a reader that stopped at entry 257 would give the wrong
    // number in its message.
    for (int k = 0; k < 300; ++k) {
        hex300 += "010203\n";
        paintNet300 += "FF010203\n";
    }
    EXPECT_EQ(RefusalOf(InputKind::Gpl, TextBytes(gpl448)),
              "Palette file is not valid (448 entries, more than the 256 a palette holds)");
    EXPECT_EQ(RefusalOf(InputKind::Hex, TextBytes(hex300)),
              "Palette file is not valid (300 entries, more than the 256 a palette holds)");
    EXPECT_EQ(RefusalOf(InputKind::PaintNet, TextBytes(paintNet300)),
              "Palette file is not valid (300 entries, more than the 256 a palette holds)");

    std::string huge = "GIMP Palette\n#";
    // One byte over 1 MiB, nearly all of it a single comment line, so nothing but the length gives
    // a reason to refuse it.
    huge.resize((1 << 20) + 1, 'x');
    EXPECT_EQ(RefusalOf(InputKind::Gpl, TextBytes(huge)), "Palette file is not valid (a text of more than 1 MiB)");
}

// "RIFF", the size of what follows, "PAL ", then the chunks given.
Bytes RiffFile(const Bytes& chunks)
{
    Bytes riff;
    // The size leaves out "RIFF" and itself but counts the 4 bytes of "PAL ", hence the 4 added to
    // the chunks.
    riff.Text("RIFF").U32(static_cast<std::uint32_t>(4 + chunks.size())).Text("PAL ");
    return riff.Append(chunks);
}

// Builds the "data" chunk with a count that need not agree with the entries given, so that tests
// can make a count that overruns its chunk. The chunk size always follows from the real bytes: 4
// for version and count, then the entries.
Bytes DataChunk(std::uint16_t version, std::uint16_t count, const Bytes& entries)
{
    Bytes chunk;
    chunk.Text("data")
        .U32(static_cast<std::uint32_t>(4 + entries.size()))  // chunk id, size
        .U16(version)                                         // palVersion
        .U16(count);                                          // palNumEntries
    return chunk.Append(entries);
}

TEST(RiffPalette, ReadsTheDataChunkPastOthersAndDropsTheFlags)
{
    Bytes list;
    // The reader steps 8 + 5 + 1 = 14 bytes over this chunk; without the padding byte it would
    // look for "data" one byte too early.
    list.Text("LIST").U32(5).Text("INFOx").U8(0);  // an odd size, padded to even
    // PALETTEENTRY: red, green, blue, flags (PC_RESERVED, PC_EXPLICIT: no colour).
    const Bytes entries{255, 0, 0, 0x01, 0, 128, 0, 0x02, 20, 30, 40, 0};
    EXPECT_EQ(ReadBytes(InputKind::Riff, RiffFile(list.Append(DataChunk(0x0300, 3, entries)))).table, ThreeColours);
}

TEST(RiffPalette, RefusesAnotherVersionACountPastTheChunkAndNoDataChunk)
{
    // 0x0301 is 769 in decimal, the form in which the message gives it.
    EXPECT_EQ(RefusalOf(InputKind::Riff, RiffFile(DataChunk(0x0301, 1, Bytes(4, 0)))),
              "Palette file is not valid (palVersion 769, not 0x0300)");
    // Two entries need 4 + 2 * 4 = 12 bytes, while the chunk says 4 + 4 = 8.
    EXPECT_EQ(RefusalOf(InputKind::Riff, RiffFile(DataChunk(0x0300, 2, Bytes(4, 0)))),
              "Palette file is not valid (palNumEntries 2 past the data chunk)");
    // An empty chunk that ends the file at byte 20. The reader steps from 12 to 20 and asks for
    // another chunk header there, so the failed read is what it reports, not a missing data chunk.
    Bytes other;
    other.Text("LIST").U32(0);
    EXPECT_EQ(RefusalOf(InputKind::Riff, RiffFile(other)), "Stream read error");
}

TEST(RawPalettes, ActKeepsTheCountOfItsLongForm)
{
    Bytes act(768);
    // The values wrap at 256, so entry 1 is made of bytes 3, 4, 5 in red, green, blue order, which
    // the table holds as {5, 4, 3, 0}.
    for (std::size_t k = 0; k < act.size(); ++k)
        act[k] = static_cast<std::uint8_t>(k);
    // Without a trailer the file has no count, and all 256 entries are taken.
    EXPECT_EQ(ReadBytes(InputKind::Act, act).table.size(), 256u);
    act.U8(0).U8(16).U8(0xFF).U8(0xFF);  // count 16, big-endian; no transparent index
    const PaletteInput counted = ReadBytes(InputKind::Act, act);
    ASSERT_EQ(counted.table.size(), 16u);
    EXPECT_EQ(counted.table[1], (RGBQUAD{5, 4, 3, 0}));
    // Sets the high byte of the count to 1, so that 16 becomes 256 + 16.
    act[768] = 0x01;  // count 272
    EXPECT_EQ(RefusalOf(InputKind::Act, act),
              "Palette file is not valid (272 entries, more than the 256 a palette holds)");
    // Any length but the bare 768 is measured against the long form, 768 + 4.
    EXPECT_EQ(RefusalOf(InputKind::Act, Bytes(770)), "Palette file is not valid (770 bytes, not 772)");
}

TEST(RawPalettes, ActTrailerGivesTheTransparentIndex)
{
    Bytes act(768);
    act.U8(0).U8(16).U8(0).U8(5);  // count 16, transparent index 5
    EXPECT_EQ(ReadBytes(InputKind::Act, act).alpha, AlphaWithTransparentIndex(16, 5));
    // Sets the low byte of the index. The 16 entries are numbered 0 to 15, so 16 is the first
    // index that must be ignored; the file is still read, with no alpha.
    act[771] = 16;  // an index past the count names no entry
    EXPECT_TRUE(ReadBytes(InputKind::Act, act).alpha.empty());
}

TEST(TextPalettes, GimpNamesAreKeptTrimmed)
{
    const PaletteInput palette =
        ReadBytes(InputKind::Gpl, TextBytes("GIMP Palette\n1 2 3\tDeep sea  \n4 5 6\n7 8 9 Caf\xC3\xA9 au lait\n"));
    // Blanks at the end go and those inside a name stay. An entry without a name keeps its place
    // as an empty string, so names and table have the same indices.
    EXPECT_EQ(palette.names, (std::vector<std::string>{"Deep sea", "", "Caf\xC3\xA9 au lait"}));
}

TEST(RawPalettes, RgbQuadKeepsEveryByte)
{
    Bytes file(1024);
    for (std::size_t k = 0; k < file.size(); ++k)
        file[k] = static_cast<std::uint8_t>(k * 7);
    // Each byte is its offset times 7, cut to 8 bits. Entry 1 covers offsets 4 to 7, so 28, 35,
    // 42, 49, and the 49 shows that the fourth byte is not cleared.
    const PaletteInput palette = ReadBytes(InputKind::RgbQuad, file);
    ASSERT_EQ(palette.table.size(), 256u);
    EXPECT_EQ(palette.table[1], (RGBQUAD{28, 35, 42, 49}));
    // One byte short here and one too many below: the size must match exactly.
    EXPECT_EQ(RefusalOf(InputKind::RgbQuad, Bytes(1023)), "Palette file is not valid (1023 bytes, not 1024)");
    EXPECT_EQ(RefusalOf(InputKind::Rgb, Bytes(769)), "Palette file is not valid (769 bytes, not 768)");
}

}  // namespace
