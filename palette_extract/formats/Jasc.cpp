/*
 * Reads and writes palettes of decimal colours whose third line gives their number. The reader
 * checks the two fixed lines, then the count, then that enough lines follow, and only then parses
 * colours, so the loop can index lines without further tests. The writer emits the same three
 * header lines, with the count taken from the palette, and ends its lines with CR and LF.
 */
#include "Jasc.h"

#include "InputBytes.h"
#include "PaletteFiles.h"

using namespace InputBytes;
using namespace PaletteFiles;

namespace Jasc {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "JASC-PAL text";

// Tests a prefix only, while Read wants the whole first line to be equal, so a file can match here
// and still be refused there.
bool HasSignature(std::span<const std::uint8_t> head)
{
    return StartsWith(WithoutByteOrderMark(head), "JASC-PAL");
}

namespace {

PaletteInput Read(const ByteSource& source)
{
    const std::string text = ReadText(source);
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() < 3 || lines[0] != "JASC-PAL" || lines[1] != "0100")
        RaiseInvalid(PaletteFile, "no JASC-PAL 0100 header");
    std::string_view countLine = lines[2];
    // TakeNumber removes the digits from countLine, so the next test sees only what follows them:
    // "16 x" is refused, as is a number too large for unsigned.
    const std::optional<unsigned> count = TakeNumber(countLine);
    if (!count || !TrimmedStart(countLine).empty())
        RaiseInvalid(PaletteFile, "no JASC-PAL count");
    if (*count == 0)
        throw ENoColorTable("a JASC-PAL of 0 entries");
    RequireFitsPalette(PaletteFile, *count);
    if (lines.size() < 3 + std::size_t{*count})
        RaiseInvalid(PaletteFile, "fewer lines than its count of " + std::to_string(*count));
    std::vector<RGBQUAD> table;
    // Lines past the count are ignored.
    for (std::size_t k = 3; k < 3 + std::size_t{*count}; ++k) {
        std::string_view line = lines[k];
        const std::optional<RGBQUAD> colour = TakeColour(line);
        // Newer editors add an alpha after the colour; nothing else may follow.
        bool ends = TrimmedStart(line).empty();
        // The alpha is checked but not kept: "1 2 3 255" is accepted as the colour 1 2 3, while "1
        // 2 3 256" and "1 2 3 4 5" are refused.
        if (colour && !ends) {
            const std::optional<unsigned> alpha = TakeNumber(line);
            ends = alpha && *alpha <= 255 && TrimmedStart(line).empty();
        }
        if (!colour || !ends)
            RaiseInvalid(PaletteFile, LineName(k) + " is not \"R G B\"");
        table.push_back(*colour);
    }
    return PaletteInputOf(std::move(table));
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout)
{
    std::vector<std::uint8_t> bytes;
    AppendText(bytes, "JASC-PAL\r\n0100\r\n" + std::to_string(palette.count) + "\r\n");
    for (unsigned k = 0; k < palette.count; ++k)
        AppendText(bytes, DecimalChannels(palette.entries[k]) + "\r\n");
    return bytes;
}

}  // namespace

constexpr FormatUnit Unit{"jasc", Read, Write, ".pal", Help, {.count = true}, Encoding::Text};

}  // namespace Jasc
