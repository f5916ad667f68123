// Hostile bytes through every reader of palette-extract's other inputs
// (palette and swatch files, and the tables of PNG, GIF, PCX and TGA
// pictures, with their names and transparency), and
// through the choice of reader by content and extension.
#include "HostileBytes.h"
#include "Limits.h"
#include "PaletteInput.h"

#include <array>
#include <cstdint>
#include <span>

using HostileBytes::ReadExpectingOnlyReaderFailures;
using HostileBytes::Require;

namespace {

constexpr std::array<const char*, 10> Extensions{"", "pal", "act", "tga", "pcx", "gpl", "txt", "hex", "ase", "aco"};

void Check(const PaletteInput& input)
{
    Require(input.table.size() <= Limits::MaxColorTableEntries, "at most 256 entries");
    // Names and alpha, where a file has them, are one for each entry.
    Require(input.names.empty() || input.names.size() == input.table.size(), "a name for each entry");
    Require(input.alpha.empty() || input.alpha.size() == input.table.size(), "an alpha for each entry");
    // Only a bitmap and the viewer's own file carry a fourth byte of their own.
    if (input.kind == InputKind::Bitmap || input.kind == InputKind::RgbQuad)
        return;
    for (const RGBQUAD& entry : input.table)
        Require(entry.rgbReserved == 0, "the fourth byte 0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const MemorySource source(std::span(data, size));
    for (const FormatRow& row : FormatTable)
        ReadExpectingOnlyReaderFailures([&] { Check(ReadPaletteInput(row.kind, source)); });
    for (const char* extension : Extensions) {
        const std::optional<InputKind> kind = DetectInputKind(source, extension);
        if (kind)
            ReadExpectingOnlyReaderFailures(
                [&] { Require(ReadPaletteInput(*kind, source).kind == *kind, "the kind detected"); });
    }
    return 0;
}
