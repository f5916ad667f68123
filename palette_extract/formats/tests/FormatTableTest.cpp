// The table of formats as detection, -f and --list read it: one row for
// each kind, -f naming exactly the kinds that have a writer.
#include "PaletteFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr InputKind EveryKind[] = {
    InputKind::Bitmap,  InputKind::Png,      InputKind::Gif, InputKind::Pcx,  InputKind::Tga,
    InputKind::RgbQuad, InputKind::Rgb,      InputKind::Act, InputKind::Jasc, InputKind::Gpl,
    InputKind::Riff,    InputKind::PaintNet, InputKind::Hex, InputKind::Ase,  InputKind::Aco,
};

TEST(FormatTable, EveryKindIsOneRowAndFNamesTheWrittenOnes)
{
    EXPECT_EQ(FormatTable.size(), std::size(EveryKind));
    for (const InputKind kind : EveryKind) {
        const std::string name = InputKindName(kind);
        SCOPED_TRACE(name);
        EXPECT_EQ(std::count_if(FormatTable.begin(), FormatTable.end(),
                                [kind](const FormatRow& row) { return row.kind == kind; }),
                  1);
        const FormatUnit& unit = UnitOf(kind);
        EXPECT_NE(unit.read, nullptr);
        if (unit.write != nullptr) {
            EXPECT_EQ(PaletteFormatNamed(name), kind);
            EXPECT_EQ(std::string(unit.extension).front(), '.');
            EXPECT_NE(PaletteFormatHelp().find(" " + name), std::string::npos);
        } else {
            EXPECT_EQ(PaletteFormatNamed(name), std::nullopt);
            EXPECT_THROW(EncodePalette(kind, Palette{}), Exception);
        }
    }
    EXPECT_NE(UnitOf(DefaultPaletteFormat).write, nullptr);
}

// Every kind that a rule of detection gives is read by its row's reader.
TEST(FormatTable, DetectionGivesOnlyKindsOfTheTable)
{
    for (const DetectionRule& rule : DetectionOrder)
        EXPECT_NE(std::find(std::begin(EveryKind), std::end(EveryKind), rule.kind), std::end(EveryKind));
}

}  // namespace
