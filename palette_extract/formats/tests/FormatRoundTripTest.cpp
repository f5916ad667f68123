// Every format written and read back by the command's own readers, then
// written as every other format and read back again: what comes out is
// exactly what both formats can hold of the entries, their count, their
// names and their transparency.
#include "PaletteFormats.h"

#include "BitmapBytes.h"
#include "PaletteInput.h"

#include <gtest/gtest.h>

#include <string>

using BitmapBytes::DistinctTable;
using BitmapBytes::WithoutFourthByte;

namespace {

enum class Alpha {
    None,
    OneTransparentIndex,  // ACT's trailer
    EveryEntry,
};

struct FormatTraits {
    PaletteFormat format;
    InputKind kind;  // the reader it goes back to
    bool always256;  // holds 256 entries whatever the count
    bool names;
    Alpha alpha;
};

const std::vector<FormatTraits> Formats = {
    {PaletteFormat::RgbQuad, InputKind::RgbQuad, true, false, Alpha::None},
    {PaletteFormat::Rgb, InputKind::Rgb, true, false, Alpha::None},
    {PaletteFormat::Act, InputKind::Act, false, false, Alpha::OneTransparentIndex},
    {PaletteFormat::Jasc, InputKind::Jasc, false, false, Alpha::None},
    {PaletteFormat::Gpl, InputKind::Gpl, false, true, Alpha::None},
    {PaletteFormat::Riff, InputKind::Riff, false, false, Alpha::None},
    {PaletteFormat::PaintNet, InputKind::PaintNet, false, false, Alpha::EveryEntry},
    {PaletteFormat::Hex, InputKind::Hex, false, false, Alpha::None},
    {PaletteFormat::Ase, InputKind::Ase, false, true, Alpha::None},
    {PaletteFormat::Aco, InputKind::Aco, false, true, Alpha::None},
    {PaletteFormat::Png, InputKind::Png, false, false, Alpha::EveryEntry},
};

void PrintTo(const FormatTraits& format, std::ostream* out)
{
    *out << InputKindName(format.kind);
}

// What a palette is, compared whole.
struct Held {
    std::vector<RGBQUAD> table;
    std::vector<std::string> names;   // empty where the format has none
    std::vector<std::uint8_t> alpha;  // empty where every entry is opaque

    bool operator==(const Held&) const = default;
};

void PrintTo(const Held& held, std::ostream* out)
{
    *out << held.table.size() << " entries, " << held.names.size() << " names:";
    for (const std::string& name : held.names)
        *out << " [" << name << "]";
    *out << ", alpha:";
    for (const std::uint8_t alpha : held.alpha)
        *out << ' ' << int(alpha);
}

std::vector<std::uint8_t> WithoutOpaque(std::vector<std::uint8_t> alpha)
{
    if (std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a == 0xFF; }))
        alpha.clear();
    return alpha;
}

// What format keeps of held: the entries padded to 256 where it always
// holds 256, the name each entry goes by where it names them, and the
// transparency that it can say.
Held Kept(const Held& held, const FormatTraits& format)
{
    Held kept;
    kept.table = held.table;
    if (format.always256)
        kept.table.resize(256);
    if (format.names) {
        Palette named;
        named.entryNames = held.names;
        for (unsigned k = 0; k < kept.table.size(); ++k)
            kept.names.push_back(named.EntryName(k));
    }
    std::vector<std::uint8_t> alpha = held.alpha;
    if (!alpha.empty())
        alpha.resize(kept.table.size(), 0xFF);
    if (format.alpha == Alpha::EveryEntry)
        kept.alpha = WithoutOpaque(alpha);
    else if (const auto zero = std::find(alpha.begin(), alpha.end(), std::uint8_t{0});
             format.alpha == Alpha::OneTransparentIndex && zero != alpha.end())
        // The first fully transparent entry; the others' alpha is lost.
        kept.alpha = AlphaWithTransparentIndex(alpha.size(), static_cast<std::size_t>(zero - alpha.begin()));
    return kept;
}

// held written as format, then told and read as the command reads a file of
// the format's own extension.
Held WrittenAndRead(const Held& held, const FormatTraits& format)
{
    PaletteInput input{InputKind::Gpl, held.table, {}};
    input.names = held.names;
    input.alpha = held.alpha;
    const std::vector<std::uint8_t> bytes = EncodePalette(format.format, PaletteOfInput(input, "round trip"));
    const MemorySource source(bytes);
    const std::string extension = std::string(PaletteFormatExtension(format.format)).substr(1);
    const std::optional<InputKind> kind = DetectInputKind(source, extension);
    EXPECT_TRUE(kind == format.kind) << "told as " << (kind ? InputKindName(*kind) : "nothing");
    const PaletteInput read = ReadPaletteInput(format.kind, source);
    return {read.table, read.names, WithoutOpaque(read.alpha)};
}

// Entries whose every channel differs, under names that test each format's
// text: accents, a character past U+FFFF, a name that is missing.
Held NamedWithATransparentEntry()
{
    Held held{WithoutFourthByte(DistinctTable(5, 40)), {"Sky", "Gr\xC3\xBCn", "", "Brush \xF0\x9F\x96\x8C", "Night"}};
    held.alpha = {0xFF, 0xFF, 0x00, 0xFF, 0xFF};
    return held;
}

// Every 8-bit value in each channel, and alpha that only some formats hold.
Held All256WithPartialAlpha()
{
    Held held{WithoutFourthByte(DistinctTable(256, 3)), {}, std::vector<std::uint8_t>(256, 0xFF)};
    for (unsigned k = 0; k < 256; k += 5)
        held.alpha[k] = static_cast<std::uint8_t>(k);
    return held;
}

Held OneOpaqueEntry()
{
    return {{RGBQUAD{1, 2, 3, 0}}, {"Only"}, {}};
}

class FormatRoundTrip : public testing::TestWithParam<FormatTraits> {};

TEST_P(FormatRoundTrip, ThroughEveryOtherFormatKeepsWhatBothHold)
{
    const FormatTraits& first = GetParam();
    for (const Held& original : {NamedWithATransparentEntry(), All256WithPartialAlpha(), OneOpaqueEntry()}) {
        SCOPED_TRACE(std::to_string(original.table.size()) + " entries");
        const Held once = WrittenAndRead(original, first);
        ASSERT_EQ(once, Kept(original, first));
        for (const FormatTraits& second : Formats) {
            SCOPED_TRACE(std::string("then ") + InputKindName(second.kind));
            EXPECT_EQ(WrittenAndRead(once, second), Kept(once, second));
        }
    }
}

// What the format's unit in the table says it keeps, the round trip finds.
TEST_P(FormatRoundTrip, KeepsWhatItsUnitSays)
{
    const FormatTraits& format = GetParam();
    const Keeps keeps = UnitOf(format.format).keeps;
    EXPECT_EQ(keeps.count, !format.always256);
    EXPECT_EQ(keeps.names, format.names);
    EXPECT_EQ(keeps.alpha, format.alpha != Alpha::None);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatRoundTrip, testing::ValuesIn(Formats),
                         [](const auto& info) { return std::string(InputKindName(info.param.kind)); });

}  // namespace
