/*
 * Reads and writes hexadecimal colours that carry their alpha in front, and tells from a file's
 * first bytes whether it may be such a text. One test wants the exact opening comment, the other
 * settles for a plausible first line. The reader splits each parsed colour between two parallel
 * lists, the table and the alpha, which share their index until an alpha list that says nothing is
 * dropped.
 */
#include "PaintNet.h"

#include "PaletteFiles.h"

#include <algorithm>

using namespace PaletteFiles;

namespace PaintNet {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "Paint.NET's .txt, with each entry's alpha";

bool HasSignature(std::span<const std::uint8_t> head)
{
    return StartsWith(WithoutByteOrderMark(head), "; paint.net Palette File");
}

// Judges the first line alone. An empty head or a blank first line gives false, since HexBytes
// wants exactly eight digits.
bool LooksLikeOne(std::span<const std::uint8_t> head)
{
    const std::span<const std::uint8_t> start = WithoutByteOrderMark(head);
    const std::string_view text(reinterpret_cast<const char*>(start.data()), start.size());
    if (text.starts_with(";"))
        return true;
    // Without a line end in head, find_first_of gives npos and substr keeps all of the text.
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    return HexBytes(Trimmed(line), 4).has_value();
}

namespace {

PaletteInput Read(const ByteSource& source)
{
    PaletteInput palette;
    for (const std::vector<std::uint8_t>& argb :
         HexColourLines(source, {.bytes = 4, .shape = "AARRGGBB", .comment = ';'})) {
        // The bytes come as alpha, red, green, blue, and RGBQUAD takes blue first: "80FF0010"
        // becomes blue 10, green 00, red FF, with 80 in the alpha list.
        palette.table.push_back(RGBQUAD{argb[3], argb[2], argb[1], 0});
        palette.alpha.push_back(argb[0]);
    }
    if (palette.table.empty())
        throw ENoColorTable("a Paint.NET palette of 0 entries");
    // An alpha list of nothing but FF is emptied, so a fully opaque palette reads the same as one
    // from a format without alpha.
    if (std::all_of(palette.alpha.begin(), palette.alpha.end(), [](std::uint8_t a) { return a == 0xFF; }))
        palette.alpha.clear();
    return palette;
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout)
{
    // The comments that Paint.NET itself writes, less its rule of exactly
    // 96 colours, which it pads with white and which no other reader keeps.
    std::vector<std::uint8_t> bytes;
    AppendText(bytes, "; paint.net Palette File\r\n"
                      "; Lines that start with a semicolon are comments\r\n"
                      "; Colors are written as 8-digit hexadecimal numbers: aarrggbb\r\n");
    AppendText(bytes, "; " + std::to_string(palette.count) + " colors\r\n");
    for (unsigned k = 0; k < palette.count; ++k) {
        const RGBQUAD& entry = palette.entries[k];
        constexpr const char* Digits = "0123456789ABCDEF";
        // Alpha leads, in the order that Read expects: an entry of red 255, green 0, blue 16 with
        // alpha 128 is written as "80FF0010".
        AppendText(bytes, HexByte(palette.Alpha(k), Digits) + HexByte(entry.rgbRed, Digits) +
                              HexByte(entry.rgbGreen, Digits) + HexByte(entry.rgbBlue, Digits) + "\r\n");
    }
    return bytes;
}

}  // namespace

constexpr FormatUnit Unit{"paintnet", Read, Write, ".txt", Help, {.count = true, .alpha = true}, Encoding::Text};

}  // namespace PaintNet
