#include "PaletteFiles.h"

#include "InputBytes.h"
#include "Limits.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

using namespace InputBytes;

namespace {

constexpr const char* PaletteFile = "Palette file";

bool StartsWith(std::span<const std::uint8_t> head, std::string_view text)
{
    return head.size() >= text.size() && std::memcmp(head.data(), text.data(), text.size()) == 0;
}

// ---- RIFF ----

constexpr std::uint64_t RiffHeaderSize = 12;  // "RIFF", the size, "PAL "
constexpr std::uint16_t LogPaletteVersion = 0x0300;

// ---- Text ----

// The text whole, within its cap, split into lines at LF with any CR before it dropped.
std::vector<std::string_view> Lines(const std::string& text)
{
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::string ReadText(const ByteSource& source)
{
    if (source.Size() > Limits::MaxPaletteTextBytes)
        RaiseInvalid(PaletteFile, "a text of more than " + std::to_string(Limits::MaxPaletteTextBytes >> 20) + " MiB");
    const std::vector<std::uint8_t> bytes = ReadRange(source, 0, static_cast<std::size_t>(source.Size()));
    return std::string(bytes.begin(), bytes.end());
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimmedStart(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// A decimal number at the start of text (after blanks), which it then leaves out.
std::optional<unsigned> TakeNumber(std::string_view& text)
{
    text = TrimmedStart(text);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// Red, green and blue of 0 to 255 at the start of a line; what follows them is left in line.
std::optional<RGBQUAD> TakeColour(std::string_view& line)
{
    const std::optional<unsigned> red = TakeNumber(line);
    const std::optional<unsigned> green = red ? TakeNumber(line) : std::nullopt;
    const std::optional<unsigned> blue = green ? TakeNumber(line) : std::nullopt;
    if (!blue || *red > 255 || *green > 255 || *blue > 255)
        return std::nullopt;
    if (!line.empty() && !IsBlank(line.front()))
        return std::nullopt;
    return RGBQUAD{static_cast<std::uint8_t>(*blue), static_cast<std::uint8_t>(*green), static_cast<std::uint8_t>(*red),
                   0};
}

std::string_view Trimmed(std::string_view text)
{
    text = TrimmedStart(text);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint8_t> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// The bytes of text, two hexadecimal digits each, when that is all it holds.
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text, std::size_t count)
{
    if (text.size() != 2 * count)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < count; ++k) {
        const std::optional<std::uint8_t> high = HexDigit(text[2 * k]);
        const std::optional<std::uint8_t> low = HexDigit(text[2 * k + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
    }
    return bytes;
}

std::string LineName(std::size_t index)
{
    return "line " + std::to_string(index + 1);
}

// The bytes of a format without a header, which only its exact size tells.
std::vector<std::uint8_t> WholeFileOfSize(const ByteSource& source, std::uint64_t size)
{
    if (source.Size() != size)
        RaiseInvalid(PaletteFile, std::to_string(source.Size()) + " bytes, not " + std::to_string(size));
    return ReadRange(source, 0, static_cast<std::size_t>(size));
}

PaletteInput RawEntries(InputKind kind, const ByteSource& source, std::uint64_t size, std::size_t entries)
{
    const std::vector<std::uint8_t> bytes = WholeFileOfSize(source, size);
    return {kind, ThreeByteEntries(bytes.data(), entries, ByteOrder::RedFirst), {}};
}

}  // namespace

bool HasRiffPaletteSignature(std::span<const std::uint8_t> head)
{
    return StartsWith(head, "RIFF") && head.size() >= RiffHeaderSize && std::memcmp(head.data() + 8, "PAL ", 4) == 0;
}

bool HasJascSignature(std::span<const std::uint8_t> head)
{
    return StartsWith(head, "JASC-PAL");
}

bool HasGplSignature(std::span<const std::uint8_t> head)
{
    return StartsWith(head, "GIMP Palette");
}

bool HasPaintNetSignature(std::span<const std::uint8_t> head)
{
    return StartsWith(head, "; paint.net Palette File");
}

bool LooksLikePaintNetPalette(std::span<const std::uint8_t> head)
{
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    if (text.starts_with(";"))
        return true;
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    return HexBytes(Trimmed(line), 4).has_value();
}

PaletteInput ReadRiffPalette(const ByteSource& source)
{
    if (!HasRiffPaletteSignature(ReadRange(source, 0, RiffHeaderSize)))
        RaiseInvalid(PaletteFile, "no RIFF \"PAL \" header");
    // Chunks of an id, a size and data padded to an even length; "data" holds the table.
    std::uint64_t offset = RiffHeaderSize;
    for (std::uint32_t visited = 0; visited < Limits::MaxChunksBeforeTable; ++visited) {
        const std::vector<std::uint8_t> chunk = ReadRange(source, offset, 8);
        const std::uint32_t size = ReadUInt32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "data", 4) != 0) {
            offset += 8 + std::uint64_t{size} + (size & 1);
            continue;
        }
        if (size < 4)
            RaiseInvalid(PaletteFile, "a RIFF data chunk of " + std::to_string(size) + " bytes");
        const std::vector<std::uint8_t> logPalette = ReadRange(source, offset + 8, 4);
        if (ReadUInt16(logPalette.data()) != LogPaletteVersion)
            RaiseInvalid(PaletteFile, "palVersion " + std::to_string(ReadUInt16(logPalette.data())) + ", not 0x0300");
        const std::uint16_t count = ReadUInt16(logPalette.data() + 2);
        if (count == 0)
            throw ENoColorTable("a RIFF palette of 0 entries");
        RequireFitsPalette(PaletteFile, count);
        if (4 + 4 * std::uint64_t{count} > size)
            RaiseInvalid(PaletteFile, "palNumEntries " + std::to_string(count) + " past the data chunk");
        const std::vector<std::uint8_t> entries = ReadRange(source, offset + 12, 4 * std::size_t{count});
        std::vector<RGBQUAD> table(count);
        for (std::size_t k = 0; k < count; ++k) {
            // PALETTEENTRY: red, green, blue, then flags for how the system realises it.
            const std::uint8_t* entry = entries.data() + 4 * k;
            table[k] = RGBQUAD{entry[2], entry[1], entry[0], 0};
        }
        return {InputKind::Riff, std::move(table), {}};
    }
    RaiseInvalid(PaletteFile, "no RIFF data chunk");
}

PaletteInput ReadJascPalette(const ByteSource& source)
{
    const std::string text = ReadText(source);
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() < 3 || lines[0] != "JASC-PAL" || lines[1] != "0100")
        RaiseInvalid(PaletteFile, "no JASC-PAL 0100 header");
    std::string_view countLine = lines[2];
    const std::optional<unsigned> count = TakeNumber(countLine);
    if (!count || !TrimmedStart(countLine).empty())
        RaiseInvalid(PaletteFile, "no JASC-PAL count");
    if (*count == 0)
        throw ENoColorTable("a JASC-PAL of 0 entries");
    RequireFitsPalette(PaletteFile, *count);
    if (lines.size() < 3 + std::size_t{*count})
        RaiseInvalid(PaletteFile, "fewer lines than its count of " + std::to_string(*count));
    std::vector<RGBQUAD> table;
    for (std::size_t k = 3; k < 3 + std::size_t{*count}; ++k) {
        std::string_view line = lines[k];
        const std::optional<RGBQUAD> colour = TakeColour(line);
        // Newer editors add an alpha after the colour; nothing else may follow.
        bool ends = TrimmedStart(line).empty();
        if (colour && !ends) {
            const std::optional<unsigned> alpha = TakeNumber(line);
            ends = alpha && *alpha <= 255 && TrimmedStart(line).empty();
        }
        if (!colour || !ends)
            RaiseInvalid(PaletteFile, LineName(k) + " is not \"R G B\"");
        table.push_back(*colour);
    }
    return {InputKind::Jasc, std::move(table), {}};
}

PaletteInput ReadGplPalette(const ByteSource& source)
{
    const std::string text = ReadText(source);
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.empty() || lines[0] != "GIMP Palette")
        RaiseInvalid(PaletteFile, "no \"GIMP Palette\" line");
    std::vector<RGBQUAD> table;
    std::vector<std::string> names;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::string_view line = lines[k];
        const std::string_view start = TrimmedStart(line);
        if (start.empty() || start.front() == '#')
            continue;
        if (table.empty() && (line.starts_with("Name:") || line.starts_with("Columns:")))
            continue;
        const std::optional<RGBQUAD> colour = TakeColour(line);
        if (!colour)
            RaiseInvalid(PaletteFile, LineName(k) + " is not \"R G B name\"");
        table.push_back(*colour);
        names.emplace_back(Trimmed(line));
        RequireFitsPalette(PaletteFile, table.size());
    }
    if (table.empty())
        throw ENoColorTable("a GIMP palette of 0 entries");
    PaletteInput palette{InputKind::Gpl, std::move(table), {}};
    palette.names = std::move(names);
    return palette;
}

PaletteInput ReadPaintNetPalette(const ByteSource& source)
{
    const std::string text = ReadText(source);
    const std::vector<std::string_view> lines = Lines(text);
    PaletteInput palette{InputKind::PaintNet, {}, {}};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = Trimmed(lines[k]);
        if (line.empty() || line.front() == ';')
            continue;
        const std::optional<std::vector<std::uint8_t>> argb = HexBytes(line, 4);
        if (!argb)
            RaiseInvalid(PaletteFile, LineName(k) + " is not \"AARRGGBB\"");
        const std::vector<std::uint8_t>& value = *argb;
        palette.table.push_back(RGBQUAD{value[3], value[2], value[1], 0});
        palette.alpha.push_back(value[0]);
        RequireFitsPalette(PaletteFile, palette.table.size());
    }
    if (palette.table.empty())
        throw ENoColorTable("a Paint.NET palette of 0 entries");
    if (std::all_of(palette.alpha.begin(), palette.alpha.end(), [](std::uint8_t a) { return a == 0xFF; }))
        palette.alpha.clear();
    return palette;
}

PaletteInput ReadHexPalette(const ByteSource& source)
{
    const std::string text = ReadText(source);
    const std::vector<std::string_view> lines = Lines(text);
    PaletteInput palette{InputKind::Hex, {}, {}};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string_view line = Trimmed(lines[k]);
        if (line.empty())
            continue;
        if (line.front() == '#')
            line.remove_prefix(1);
        const std::optional<std::vector<std::uint8_t>> rgb = HexBytes(line, 3);
        if (!rgb)
            RaiseInvalid(PaletteFile, LineName(k) + " is not \"RRGGBB\"");
        palette.table.push_back(RGBQUAD{(*rgb)[2], (*rgb)[1], (*rgb)[0], 0});
        RequireFitsPalette(PaletteFile, palette.table.size());
    }
    if (palette.table.empty())
        throw ENoColorTable("a hex palette of 0 entries");
    return palette;
}

PaletteInput ReadActPalette(const ByteSource& source)
{
    if (source.Size() == RgbFileSize)
        return RawEntries(InputKind::Act, source, RgbFileSize, 256);
    const std::vector<std::uint8_t> bytes = WholeFileOfSize(source, ActWithCountFileSize);
    const std::uint16_t count = ReadUInt16BigEndian(bytes.data() + RgbFileSize);  // past the entries
    if (count == 0)
        throw ENoColorTable("an ACT whose count is 0");
    RequireFitsPalette(PaletteFile, count);
    PaletteInput palette{InputKind::Act, ThreeByteEntries(bytes.data(), count, ByteOrder::RedFirst), {}};
    // 0xFFFF says none; an index past the entries in use names none of them either.
    const std::uint16_t transparent = ReadUInt16BigEndian(bytes.data() + RgbFileSize + 2);
    if (transparent < count)
        palette.alpha = AlphaWithTransparentIndex(count, transparent);
    return palette;
}

PaletteInput ReadRgbPalette(const ByteSource& source)
{
    return RawEntries(InputKind::Rgb, source, RgbFileSize, 256);
}

PaletteInput ReadRgbQuadPalette(const ByteSource& source)
{
    const std::vector<std::uint8_t> bytes = WholeFileOfSize(source, RgbQuadFileSize);
    std::vector<RGBQUAD> table(256);
    std::memcpy(table.data(), bytes.data(), bytes.size());
    return {InputKind::RgbQuad, std::move(table), {}};
}
