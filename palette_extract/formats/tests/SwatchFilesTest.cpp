// The swatch files that pixel artists trade: Paint.NET and hex texts, and
// Adobe's .ase and .aco, built byte by byte: what each reader takes, and
// what it refuses with which message.
#include "AdobeSwatches.h"
#include "PaletteFiles.h"
#include "ReadTest.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using BitmapBytes::Bytes;

// Appends the high byte first, so 0x1234 becomes 12 34. It returns the buffer it was given, which
// lets the helpers below end with a call to it.
Bytes& BigEndian16(Bytes& bytes, std::uint16_t value)
{
    return bytes.U8(value >> 8).U8(value & 0xFF);
}

Bytes& BigEndian32(Bytes& bytes, std::uint32_t value)
{
    // The comma operator finishes its left side first, so the high half is in place before the low
    // one: 1000 becomes 00 00 03 E8.
    return BigEndian16(bytes, value >> 16), BigEndian16(bytes, value & 0xFFFF);
}

Bytes& Float32(Bytes& bytes, float value)
{
    // The bits of the float are kept as they are and only their byte order is set here: 1.0f is
    // 0x3F800000 and becomes 3F 80 00 00 on any host with IEEE floats.
    return BigEndian32(bytes, std::bit_cast<std::uint32_t>(value));
}

// UTF-16 big-endian code units, with the terminating zero.
Bytes& Utf16Name(Bytes& bytes, const std::vector<std::uint16_t>& units)
{
    // Units are written as given, so a character above U+FFFF must be passed as its two
    // surrogates.
    for (const std::uint16_t unit : units)
        BigEndian16(bytes, unit);
    // The zero is written for an empty name too, which therefore takes two bytes. Length fields
    // that count it must add one to the number of units.
    return BigEndian16(bytes, 0);
}

// ---- Paint.NET and hex ----

TEST(PaintNetPalette, ReadsCommentsAlphaAndEitherCase)
{
    // Comments, a blank line, spaces around a value, lower-case digits and a last line without a
    // line end are all mixed in. The three colours must come out in file order with nothing added
    // or lost.
    const PaletteInput palette = ReadBytes(InputKind::PaintNet, TextBytes("; paint.net Palette File\r\n"
                                                                          "; a comment\r\n"
                                                                          "FFFF0000\r\n"
                                                                          "\r\n"
                                                                          "  00008000  \r\n"
                                                                          "80aabbcc"));
    // The text reads alpha, red, green, blue, while RGBQUAD starts with blue: 80aabbcc gives
    // {0xCC, 0xBB, 0xAA, 0}. The fourth byte stays 0, because alpha is returned in a list of its
    // own.
    EXPECT_EQ(palette.table, (std::vector<RGBQUAD>{{0, 0, 255, 0}, {0, 128, 0, 0}, {0xCC, 0xBB, 0xAA, 0}}));
    // One alpha value per table entry, in the same order. The fully transparent 00 must be kept
    // and not taken for a missing value.
    EXPECT_EQ(palette.alpha, (std::vector<std::uint8_t>{0xFF, 0x00, 0x80}));
    // All opaque: no alpha to carry.
    EXPECT_TRUE(ReadBytes(InputKind::PaintNet, TextBytes("FF010203\n")).alpha.empty());
}

TEST(HexPalette, ReadsWithAndWithoutHashAndCrlf)
{
    // Lines with and without the hash, both line ends, both letter cases and an empty line share
    // one file, so the reader cannot settle on one style from the first line.
    const PaletteInput palette = ReadBytes(InputKind::Hex, TextBytes("ff0000\r\n#008000\r\n\r\nAABBCC\n"));
    EXPECT_EQ(palette.table, (std::vector<RGBQUAD>{{0, 0, 255, 0}, {0, 128, 0, 0}, {0xCC, 0xBB, 0xAA, 0}}));
    // Six digits leave no room for alpha, so the list is empty and not filled with 0xFF.
    EXPECT_TRUE(palette.alpha.empty());
    EXPECT_TRUE(palette.names.empty());
}

TEST(SwatchFiles, TellsPaintNetTextsFromOtherTexts)
{
    // Gives the kind as text, with "none" for an undetected file, so that both outcomes compare as
    // plain strings.
    const auto kindOf = [](const std::string& text, const char* extension) {
        const Bytes bytes = TextBytes(text);
        const MemorySource source(bytes);
        const std::optional<InputKind> kind = DetectInputKind(source, extension);
        return kind ? std::string(InputKindName(*kind)) : std::string("none");
    };
    // The full heading is enough without an extension. A plain comment or bare digits are tested
    // with "txt", and there the lines must also look like a palette: a shopping list is declined.
    // "aco" is accepted by extension whatever the content, and the four letters ASEF by content,
    // although that file is too short to be read.
    EXPECT_EQ(kindOf("; paint.net Palette File\r\nFF000000\r\n", ""), "paintnet");
    EXPECT_EQ(kindOf("; colours\nFF000000\n", "txt"), "paintnet");
    EXPECT_EQ(kindOf("FF000000\n", "TXT"), "paintnet");
    EXPECT_EQ(kindOf("shopping list\n", "txt"), "none");
    EXPECT_EQ(kindOf("ff0000\n", "hex"), "hex");
    EXPECT_EQ(kindOf("anything", "aco"), "aco");
    EXPECT_EQ(kindOf("ASEF", ""), "ase");
}

// ---- Adobe Swatch Exchange ----

Bytes AseHeader(std::uint32_t blocks)
{
    // The block count is written as given and not checked against what the caller appends. Group
    // starts and ends count as blocks too. The finished header is 12 bytes long.
    Bytes bytes = TextBytes("ASEF");  // signature
    BigEndian16(bytes, 1);            // version 1.0
    BigEndian16(bytes, 0);
    return BigEndian32(bytes, blocks);  // block count
}

// A colour entry block: type, length, name length and name, model, values, colour type.
Bytes& AseEntry(Bytes& bytes, const std::vector<std::uint16_t>& name, const std::string& model,
                const std::vector<float>& values)
{
    BigEndian16(bytes, 0x0001);                                                                // colour entry
    // The length leaves out the six bytes of block type and length. For "Red" in RGB it is 2 + 2 *
    // 4 + 4 + 4 * 3 + 2 = 28. The sum takes the model as four bytes, so a shorter name must be
    // padded, as in "RGB ".
    BigEndian32(bytes, std::uint32_t(2 + 2 * (name.size() + 1) + 4 + 4 * values.size() + 2));  // block length
    // Counted in 16-bit units, not in bytes, unlike the block length above it.
    BigEndian16(bytes, std::uint16_t(name.size() + 1));  // name length with its zero
    Utf16Name(bytes, name).Text(model);
    for (const float value : values)
        Float32(bytes, value);
    return BigEndian16(bytes, 2);  // colour type: normal
}

Bytes& AseGroupStart(Bytes& bytes, const std::vector<std::uint16_t>& name)
{
    BigEndian16(bytes, 0xC001);                                    // group start
    // A group has a name but no model, values or colour type: for {'G'} the length is 2 + 2 * 2 =
    // 6.
    BigEndian32(bytes, std::uint32_t(2 + 2 * (name.size() + 1)));  // block length
    BigEndian16(bytes, std::uint16_t(name.size() + 1));
    return Utf16Name(bytes, name);
}

// The end mark has no name and no content, so its block is just the type and a zero length.
Bytes& AseGroupEnd(Bytes& bytes)
{
    BigEndian16(bytes, 0xC002);  // group end
    return BigEndian32(bytes, 0);
}

TEST(AsePalette, ReadsRgbAndGrayEntriesInAndOutOfGroupsWithTheirNames)
{
    // Five blocks: three colours, the group start and the group end.
    Bytes ase = AseHeader(5);
    AseEntry(ase, {'R', 'e', 'd'}, "RGB ", {1.0f, 0.0f, 0.0f});
    AseGroupStart(ase, {'S', 'k', 'y'});
    // 10 / 255 and 200 / 255 have no exact float, yet must come back as 10 and 200, which a reader
    // that cut off the fraction could miss.
    AseEntry(ase, {0xD83C, 0xDF19}, "RGB ", {10 / 255.0f, 0.5f, 200 / 255.0f});  // U+1F319, a surrogate pair
    // One gray value fills all three channels: 0.6 * 255 = 153. The empty name is there to test
    // that it still takes its place in the list.
    AseEntry(ase, {}, "Gray", {0.6f});
    AseGroupEnd(ase);
    const PaletteInput palette = ReadBytes(InputKind::Ase, ase);
    // 0.5 of 255 is 127.5: the nearest 8-bit value, rounded half away from zero.
    EXPECT_EQ(palette.table, (std::vector<RGBQUAD>{{0, 0, 255, 0}, {200, 128, 10, 0}, {153, 153, 153, 0}}));
    // Names run parallel to the table, with "" for the unnamed gray. The surrogate pair becomes
    // one UTF-8 character of four bytes, and the group name "Sky" appears nowhere.
    EXPECT_EQ(palette.names, (std::vector<std::string>{"Red", "\xF0\x9F\x8C\x99", ""}));
}

// The refusal of more entries than a palette holds counts them all.
TEST(AsePalette, RefusesMoreThan256EntriesSayingHowMany)
{
    // The group start is one of the 301 blocks, so the 300 in the message shows that only colours
    // are counted. No group end is written, and the refusal is still about the number of entries.
    Bytes ase = AseHeader(301);
    AseGroupStart(ase, {'G'});
    for (int k = 0; k < 300; ++k)
        AseEntry(ase, {'c'}, "RGB ", {0.0f, 0.5f, 1.0f});
    EXPECT_EQ(RefusalOf(InputKind::Ase, ase),
              "Adobe swatch exchange file is not valid (300 entries, more than the 256 a palette holds)");
}

class SwatchRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(SwatchRefusal, SaysWhyInOneLine)
{
    // The whole message is compared, so a change of wording in a reader needs the same change in
    // its row.
    EXPECT_EQ(RefusalOf(GetParam().kind, GetParam().file), GetParam().message);
}

// Puts a valid black entry before the one under test. The bad entry is then number 1, which shows
// that the messages count from 0 and that a good first entry does not save the file.
Bytes AseOf(const std::string& model, const std::vector<float>& values)
{
    Bytes ase = AseHeader(2);
    AseEntry(ase, {'A'}, "RGB ", {0, 0, 0});
    return AseEntry(ase, {'C', 'y', 'a', 'n'}, model, values);
}

// An .aco section: version, count, then entries of colour space and four values.
Bytes AcoSection(std::uint16_t version, const std::vector<std::array<std::uint16_t, 5>>& entries,
                 const std::vector<std::vector<std::uint16_t>>& names = {})
{
    // With version 2, names must have at least as many elements as entries, since names[k] is read
    // without a check. With other versions it is ignored. The version is written unchecked, so
    // that a row can ask for one the reader refuses.
    Bytes bytes;
    BigEndian16(bytes, version);
    BigEndian16(bytes, std::uint16_t(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        for (const std::uint16_t word : entries[k])
            BigEndian16(bytes, word);  // colour space, w, x, y, z
        if (version == 2) {
            // This length has 32 bits, where the one in an .ase entry has 16. For {'L'} it is 2,
            // followed by four bytes of text.
            BigEndian32(bytes, std::uint32_t(names[k].size() + 1));  // name length in units, with the zero
            Utf16Name(bytes, names[k]);
        }
    }
    return bytes;
}

// Three sorts of refusal: a malformed file, a well-formed one without colours, and a colour with
// no exact RGB value. Text files are reported by line, counted from 1, and .ase and .aco files by
// entry or block, counted from 0. A header or entry list cut short gives the plain stream error.
INSTANTIATE_TEST_SUITE_P(
    Files, SwatchRefusal,
    testing::Values(
        Refusal{"paintnet_six_digits", InputKind::PaintNet, TextBytes("; ok\nFF0000\n"),
                "Palette file is not valid (line 2 is not \"AARRGGBB\")"},
        Refusal{"paintnet_empty", InputKind::PaintNet, TextBytes("; nothing\n"),
                "no colour table (a Paint.NET palette of 0 entries)"},
        Refusal{"paintnet_257", InputKind::PaintNet,
                [] {
                    // 257 is the smallest count over the limit, and each line is valid, so nothing
                    // but the count can be refused.
                    std::string text;
                    for (int k = 0; k < 257; ++k)
                        text += "FF000000\n";
                    return TextBytes(text);
                }(),
                "Palette file is not valid (257 entries, more than the 256 a palette holds)"},
        Refusal{"hex_not_hex", InputKind::Hex, TextBytes("ff0000\n#12345g\n"),
                "Palette file is not valid (line 2 is not \"RRGGBB\")"},
        Refusal{"hex_alpha", InputKind::Hex, TextBytes("ff000080\n"),
                "Palette file is not valid (line 1 is not \"RRGGBB\")"},
        Refusal{"ase_cmyk", InputKind::Ase, AseOf("CMYK", {0, 0, 0, 1}),
                "Adobe swatch exchange file: entry 1 (\"Cyan\") is CMYK, which has no exact conversion to 8-bit RGB"},
        Refusal{"ase_lab", InputKind::Ase, AseOf("LAB ", {50, 0, 0}),
                "Adobe swatch exchange file: entry 1 (\"Cyan\") is LAB, which has no exact conversion to 8-bit RGB"},
        Refusal{"ase_unknown_model", InputKind::Ase, AseOf("XYZ ", {0, 0, 0}),
                "Adobe swatch exchange file is not valid (entry 1 (\"Cyan\") has an unknown colour model)"},
        Refusal{"ase_over_one", InputKind::Ase, AseOf("RGB ", {0, 1.5f, 0}),
                "Adobe swatch exchange file is not valid (entry 1 (\"Cyan\") has a value outside 0 to 1)"},
        Refusal{"ase_no_header", InputKind::Ase, TextBytes("ASEF"), "Stream read error"},
        Refusal{"ase_version_2", InputKind::Ase,
                [] {
                    Bytes ase = AseHeader(0);
                    // Bytes 0 to 3 are the signature and bytes 4 and 5 the major version, high
                    // byte first, so byte 5 alone turns 1 into 2.
                    ase[5] = 2;  // major version 2
                    return ase;
                }(),
                "Adobe swatch exchange file is not valid (version 2.0, not 1.0)"},
        Refusal{"ase_block_past_the_end", InputKind::Ase,
                [] {
                    // The header takes 12 bytes and the block's type and length six more, so none
                    // of the promised 1000 follow.
                    Bytes ase = AseHeader(1);
                    BigEndian16(ase, 0x0001);
                    return BigEndian32(ase, 1000);  // a block of 1000 bytes in a file of 18
                }(),
                "Adobe swatch exchange file is not valid (block 0 runs past the file)"},
        Refusal{"ase_no_colours", InputKind::Ase,
                [] {
                    // Both announced blocks are present and whole: the file is refused for having
                    // no colours, not for its structure.
                    Bytes ase = AseHeader(2);
                    return AseGroupEnd(AseGroupStart(ase, {'G'}));
                }(),
                "no colour table (an Adobe swatch exchange file of 0 colour entries)"},
        Refusal{"ase_name_past_block", InputKind::Ase,
                [] {
                    Bytes ase = AseHeader(1);
                    BigEndian16(ase, 0x0001);
                    // The four bytes hold the name length and a single unit, while 100 units would
                    // need 200 bytes. The block itself fits the file, so the error must come from
                    // reading inside it.
                    BigEndian32(ase, 4);    // block length 4
                    BigEndian16(ase, 100);  // a name of 100 units
                    return BigEndian16(ase, 'A');
                }(),
                "Adobe swatch exchange file is not valid (entry 0 ends early)"},
        // Found by fuzzing: an empty block is an empty range, read without a buffer.
        Refusal{"ase_empty_entry_block", InputKind::Ase,
                [] {
                    Bytes ase = AseHeader(1);
                    // The zero length fits the file, so the block check passes and the entry fails
                    // at its first field, the name length.
                    BigEndian16(ase, 0x0001);    // colour entry
                    return BigEndian32(ase, 0);  // of no bytes
                }(),
                "Adobe swatch exchange file is not valid (entry 0 ends early)"},
        Refusal{"aco_cmyk", InputKind::Aco, AcoSection(1, {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}),
                "Adobe color file: entry 1 is CMYK, which has no exact conversion to 8-bit RGB"},
        Refusal{"aco_lab_named", InputKind::Aco, AcoSection(2, {{7, 5000, 0, 0, 0}}, {{'L'}}),
                "Adobe color file: entry 0 (\"L\") is Lab, which has no exact conversion to 8-bit RGB"},
        Refusal{"aco_space_3", InputKind::Aco, AcoSection(1, {{3, 0, 0, 0, 0}}),
                "Adobe color file: entry 0 is in colour space 3, which has no exact conversion to 8-bit RGB"},
        Refusal{"aco_version", InputKind::Aco, AcoSection(3, {}),
                "Adobe color file is not valid (version 3, not 1 or 2)"},
        Refusal{"aco_gray_over", InputKind::Aco, AcoSection(1, {{8, 10001, 0, 0, 0}}),
                "Adobe color file is not valid (entry 0 has a gray value over 10000)"},
        Refusal{"aco_empty", InputKind::Aco, AcoSection(1, {}), "no colour table (an Adobe color file of 0 entries)"},
        Refusal{"aco_short", InputKind::Aco, Bytes{0, 1, 0, 2},
                "Stream read error"},  // version 1, 2 entries, none there
        Refusal{"aco_name_past_the_end", InputKind::Aco,
                [] {
                    // Built by hand, because AcoSection would write the true length of the name.
                    // It leaves a count of 0, whose low byte is byte 3.
                    Bytes aco = AcoSection(2, {});
                    aco[3] = 1;  // count 1
                    for (const std::uint16_t word : {0, 0, 0, 0, 0})
                        BigEndian16(aco, word);
                    // At two bytes a unit this asks for 4294967294 bytes, more than a signed
                    // 32-bit size can hold. The message must name the entry, so the length has to
                    // be checked against the file before the read.
                    return BigEndian32(aco, 0x7FFFFFFF);  // a name of 2^31 - 1 units
                }(),
                "Adobe color file is not valid (the name of entry 0 runs past the file)"},
        Refusal{"aco_sections_disagree", InputKind::Aco,
                [] {
                    // Each section is valid by itself. Only a comparison of their counts, 2
                    // against 1, can find the fault.
                    Bytes aco = AcoSection(1, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
                    return aco.Append(AcoSection(2, {{0, 0, 0, 0, 0}}, {{'A'}}));
                }(),
                "Adobe color file is not valid (the named section has 1 entries, the first 2)"}),
    TestNames::CaseName);

// ---- Adobe Color ----

TEST(AcoPalette, ReadsTheNamedSectionAfterTheFirst)
{
    const std::vector<std::array<std::uint16_t, 5>> entries = {
        {0, 0xFFFF, 0x8080, 0x0000, 0},  // RGB: every low byte repeats its high byte
        {0, 0x1234, 0x00FF, 0xFF00, 0},  // RGB that no 8-bit value was widened to: rounded
        {8, 2500, 0, 0, 0},              // gray: a quarter of full ink
        {1, 0, 0xFFFF, 0xFFFF, 0},       // HSB: hue 0, full saturation and brightness, red
        {1, 21845, 0xFFFF, 0x8080, 0},   // HSB: a third of the turn, green at half brightness
    };
    // The first section is read alone, then the same bytes are extended, so the two reads differ
    // only by the named section.
    Bytes aco = AcoSection(1, entries);
    const PaletteInput unnamed = ReadBytes(InputKind::Aco, aco);
    // Blue comes first here. In the second entry 0xFF00 gives 254, 0x00FF gives 1 and 0x1234 gives
    // 18. Gray counts ink, so 2500 of 10000 leaves 0.75 * 255 = 191.25, or 191. The hue 21845 is
    // 65535 / 3, which is pure green, and the brightness 0x8080 makes it 128.
    const std::vector<RGBQUAD> table = {
        {0, 128, 255, 0}, {254, 1, 18, 0}, {191, 191, 191, 0}, {0, 0, 255, 0}, {0, 128, 0, 0},
    };
    EXPECT_EQ(unnamed.table, table);
    EXPECT_TRUE(unnamed.names.empty());

    aco.Append(AcoSection(2, entries, {{'O', 'r', 'a', 'n', 'g', 'e'}, {}, {'G'}, {'R'}, {0x00E9}}));
    const PaletteInput named = ReadBytes(InputKind::Aco, aco);
    // Still five entries: the named section repeats the colours of the first and must not be added
    // to them.
    EXPECT_EQ(named.table, table);
    // The second name is empty but keeps its place, and the unit 0x00E9 becomes two bytes of
    // UTF-8.
    EXPECT_EQ(named.names, (std::vector<std::string>{"Orange", "", "G", "R", "\xC3\xA9"}));
}

TEST(AcoPalette, ANameOfNoUnitsAtAllIsAnEmptyName)
{
    // Found by fuzzing: a name without even its zero is an empty range, read without a buffer.
    Bytes aco;
    // Written by hand, because AcoSection counts a terminating zero and so cannot produce a length
    // of 0. The file also starts directly with version 2, with no first section before it.
    BigEndian16(aco, 2);  // version 2
    BigEndian16(aco, 1);  // one entry
    for (const std::uint16_t word : {0, 0xFFFF, 0, 0, 0})
        BigEndian16(aco, word);  // RGB: red
    BigEndian32(aco, 0);         // a name of 0 units
    const PaletteInput palette = ReadBytes(InputKind::Aco, aco);
    EXPECT_EQ(palette.table, (std::vector<RGBQUAD>{{0, 0, 255, 0}}));
    // The list must hold one empty string and not be empty itself, so that names still match the
    // table entry for entry.
    EXPECT_EQ(palette.names, (std::vector<std::string>{""}));
}

TEST(AcoPalette, SixteenBitChannelsTakeTheHighByteOrTheNearestValue)
{
    // 257 is 65535 / 255, and multiplying by it repeats the byte: 0xAB becomes 0xABAB. Each 8-bit
    // value widened this way must come back unchanged.
    for (unsigned value = 0; value < 256; ++value)
        EXPECT_EQ(EightBitsOfSixteen(static_cast<std::uint16_t>(value * 257)), value);
    // This and the next value share the high byte 0x12, which is 18, but the second is nearer to
    // 19. Taking the high byte alone would fail there, and would also give 255 for 0xFF00.
    EXPECT_EQ(EightBitsOfSixteen(0x1234), 18);   // 4660 / 257 = 18.13
    EXPECT_EQ(EightBitsOfSixteen(0x12FF), 19);   // 4863 / 257 = 18.92
    EXPECT_EQ(EightBitsOfSixteen(0xFF00), 254);  // 65280 / 257 = 254.0
}

}  // namespace
