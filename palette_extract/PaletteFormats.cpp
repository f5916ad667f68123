#include "PaletteFormats.h"

#include "PaletteInputTypes.h"
#include "PngSwatch.h"
#include "SysUtils.h"
#include "Unicode.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

struct FormatName {
    std::string_view name;
    PaletteFormat format;
    const char* extension;
};

// Named as --list names such a file when it reads one back.
constexpr std::array<FormatName, 11> FormatNames{{
    {InputKindName(InputKind::RgbQuad), PaletteFormat::RgbQuad, ".pal"},
    {InputKindName(InputKind::Rgb), PaletteFormat::Rgb, ".rgb"},
    {InputKindName(InputKind::Act), PaletteFormat::Act, ".act"},
    {InputKindName(InputKind::Jasc), PaletteFormat::Jasc, ".pal"},
    {InputKindName(InputKind::Gpl), PaletteFormat::Gpl, ".gpl"},
    {InputKindName(InputKind::Riff), PaletteFormat::Riff, ".pal"},
    {InputKindName(InputKind::PaintNet), PaletteFormat::PaintNet, ".txt"},
    {InputKindName(InputKind::Hex), PaletteFormat::Hex, ".hex"},
    {InputKindName(InputKind::Ase), PaletteFormat::Ase, ".ase"},
    {InputKindName(InputKind::Aco), PaletteFormat::Aco, ".aco"},
    {InputKindName(InputKind::Png), PaletteFormat::Png, ".png"},
}};

void AppendText(std::vector<std::uint8_t>& bytes, std::string_view text)
{
    for (const char c : text)
        bytes.push_back(static_cast<std::uint8_t>(c));
}

void AppendUInt16LittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.push_back(value & 0xFF);
    bytes.push_back((value >> 8) & 0xFF);
}

void AppendUInt32LittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    AppendUInt16LittleEndian(bytes, value & 0xFFFF);
    AppendUInt16LittleEndian(bytes, value >> 16);
}

void AppendUInt16BigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.push_back((value >> 8) & 0xFF);
    bytes.push_back(value & 0xFF);
}

void AppendUInt32BigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    AppendUInt16BigEndian(bytes, value >> 16);
    AppendUInt16BigEndian(bytes, value & 0xFFFF);
}

std::string HexByte(std::uint8_t value, const char* digits)
{
    return {digits[value >> 4], digits[value & 0xF]};
}

// "R G B" in decimal, as both text formats give an entry; not the "#RRGGBB"
// of ColourText.h, which the reports show.
std::string DecimalChannels(const RGBQUAD& entry)
{
    return std::to_string(entry.rgbRed) + " " + std::to_string(entry.rgbGreen) + " " + std::to_string(entry.rgbBlue);
}

// A name for a one-line header field: no line breaks or other control characters.
std::string OneLine(std::string_view name)
{
    std::string line(name);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return line;
}

std::vector<std::uint8_t> RgbQuad(const Palette& palette)
{
    std::vector<std::uint8_t> bytes(sizeof(TPaletteTable));
    std::copy_n(reinterpret_cast<const std::uint8_t*>(palette.entries.data()), bytes.size(), bytes.begin());
    return bytes;
}

std::vector<std::uint8_t> Rgb(const Palette& palette)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(3 * palette.entries.size());
    for (const RGBQUAD& entry : palette.entries) {
        bytes.push_back(entry.rgbRed);
        bytes.push_back(entry.rgbGreen);
        bytes.push_back(entry.rgbBlue);
    }
    return bytes;
}

std::vector<std::uint8_t> Act(const Palette& palette)
{
    std::vector<std::uint8_t> bytes = Rgb(palette);
    // The trailer is there only to say that fewer entries are used or which
    // one is transparent; GIMP, for one, imports only the plain 768 bytes.
    // It holds one fully transparent entry; any other alpha is lost.
    const std::optional<std::size_t> transparent = TransparentIndexOf(palette.alpha);
    if (palette.count == palette.entries.size() && !transparent)
        return bytes;
    AppendUInt16BigEndian(bytes, palette.count);
    AppendUInt16BigEndian(bytes, transparent ? static_cast<std::uint32_t>(*transparent) : 0xFFFF);
    return bytes;
}

std::vector<std::uint8_t> Jasc(const Palette& palette)
{
    std::vector<std::uint8_t> bytes;
    AppendText(bytes, "JASC-PAL\r\n0100\r\n" + std::to_string(palette.count) + "\r\n");
    for (unsigned k = 0; k < palette.count; ++k)
        AppendText(bytes, DecimalChannels(palette.entries[k]) + "\r\n");
    return bytes;
}

std::vector<std::uint8_t> Gpl(const Palette& palette)
{
    std::vector<std::uint8_t> bytes;
    AppendText(bytes, "GIMP Palette\nName: " + AsUtf8(OneLine(palette.name)) + "\nColumns: 16\n");
    for (unsigned k = 0; k < palette.count; ++k)
        AppendText(bytes, DecimalChannels(palette.entries[k]) + "\t" + AsUtf8(OneLine(palette.EntryName(k))) + "\n");
    return bytes;
}

std::vector<std::uint8_t> PaintNet(const Palette& palette)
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
        AppendText(bytes, HexByte(palette.Alpha(k), Digits) + HexByte(entry.rgbRed, Digits) +
                              HexByte(entry.rgbGreen, Digits) + HexByte(entry.rgbBlue, Digits) + "\r\n");
    }
    return bytes;
}

std::vector<std::uint8_t> Hex(const Palette& palette)
{
    std::vector<std::uint8_t> bytes;
    for (unsigned k = 0; k < palette.count; ++k) {
        const RGBQUAD& entry = palette.entries[k];
        constexpr const char* Digits = "0123456789abcdef";
        AppendText(bytes, HexByte(entry.rgbRed, Digits) + HexByte(entry.rgbGreen, Digits) +
                              HexByte(entry.rgbBlue, Digits) + "\n");
    }
    return bytes;
}

// A name as UTF-16 code units with the terminating zero that both Adobe formats count.
std::vector<std::uint16_t> AdobeName(const Palette& palette, unsigned index)
{
    std::vector<std::uint16_t> units = Utf16OfUtf8(palette.EntryName(index));
    units.push_back(0);
    return units;
}

void AppendUtf16BigEndian(std::vector<std::uint8_t>& bytes, const std::vector<std::uint16_t>& units)
{
    for (const std::uint16_t unit : units)
        AppendUInt16BigEndian(bytes, unit);
}

// An 8-bit value as the 32-bit float of 0 to 1 that reads back to it: the
// nearest float to value / 255, which times 255 lies within a rounding of value.
std::uint32_t UnitFloatBits(std::uint8_t value)
{
    return std::bit_cast<std::uint32_t>(static_cast<float>(value / 255.0));
}

std::vector<std::uint8_t> Ase(const Palette& palette)
{
    std::vector<std::uint8_t> bytes;
    AppendText(bytes, "ASEF");
    AppendUInt16BigEndian(bytes, 1);  // version 1.0
    AppendUInt16BigEndian(bytes, 0);
    AppendUInt32BigEndian(bytes, palette.count);  // blocks: one colour entry each
    for (unsigned k = 0; k < palette.count; ++k) {
        const std::vector<std::uint16_t> name = AdobeName(palette, k);
        AppendUInt16BigEndian(bytes, 0x0001);  // colour entry
        // Name length and name, model, three floats, colour type.
        AppendUInt32BigEndian(bytes, static_cast<std::uint32_t>(2 + 2 * name.size() + 4 + 12 + 2));
        AppendUInt16BigEndian(bytes, static_cast<std::uint32_t>(name.size()));
        AppendUtf16BigEndian(bytes, name);
        AppendText(bytes, "RGB ");
        const RGBQUAD& entry = palette.entries[k];
        for (const std::uint8_t channel : {entry.rgbRed, entry.rgbGreen, entry.rgbBlue})
            AppendUInt32BigEndian(bytes, UnitFloatBits(channel));
        AppendUInt16BigEndian(bytes, 2);  // colour type: normal, neither global nor spot
    }
    return bytes;
}

std::vector<std::uint8_t> Aco(const Palette& palette)
{
    // Version 1 for every reader, then version 2 with the names, which
    // readers that know it take instead.
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t version : {1u, 2u}) {
        AppendUInt16BigEndian(bytes, version);
        AppendUInt16BigEndian(bytes, palette.count);
        for (unsigned k = 0; k < palette.count; ++k) {
            const RGBQUAD& entry = palette.entries[k];
            AppendUInt16BigEndian(bytes, 0);  // colour space: RGB, 16 bits a channel
            for (const std::uint8_t channel : {entry.rgbRed, entry.rgbGreen, entry.rgbBlue})
                AppendUInt16BigEndian(bytes, channel * 257u);  // the byte repeated: 255 is 65535
            AppendUInt16BigEndian(bytes, 0);
            if (version == 2) {
                const std::vector<std::uint16_t> name = AdobeName(palette, k);
                AppendUInt32BigEndian(bytes, static_cast<std::uint32_t>(name.size()));
                AppendUtf16BigEndian(bytes, name);
            }
        }
    }
    return bytes;
}

std::vector<std::uint8_t> Riff(const Palette& palette)
{
    const std::uint32_t dataSize = 4 + 4 * palette.count;  // the LOGPALETTE: version, count, entries
    std::vector<std::uint8_t> bytes;
    bytes.reserve(20 + dataSize);
    AppendText(bytes, "RIFF");
    AppendUInt32LittleEndian(bytes, 4 + 8 + dataSize);  // the form type and the one chunk
    AppendText(bytes, "PAL data");
    AppendUInt32LittleEndian(bytes, dataSize);
    AppendUInt16LittleEndian(bytes, 0x0300);  // palVersion
    AppendUInt16LittleEndian(bytes, palette.count);
    for (unsigned k = 0; k < palette.count; ++k) {
        const RGBQUAD& entry = palette.entries[k];
        bytes.push_back(entry.rgbRed);
        bytes.push_back(entry.rgbGreen);
        bytes.push_back(entry.rgbBlue);
        // peFlags tell the system how to realise the colour; a colour
        // table's fourth byte means nothing of the kind.
        bytes.push_back(0);
    }
    return bytes;
}

}  // namespace

std::optional<PaletteFormat> PaletteFormatNamed(std::string_view name)
{
    const std::string key = LowerCaseAnsi(std::string(name));
    for (const FormatName& each : FormatNames)
        if (each.name == key)
            return each.format;
    return std::nullopt;
}

std::string PaletteFormatNames()
{
    std::string names;
    for (const FormatName& each : FormatNames)
        names += (names.empty() ? "" : ", ") + std::string(each.name);
    return names;
}

bool IsTextFormat(PaletteFormat format)
{
    return format == PaletteFormat::Jasc || format == PaletteFormat::Gpl || format == PaletteFormat::PaintNet ||
           format == PaletteFormat::Hex;
}

const char* PaletteFormatExtension(PaletteFormat format)
{
    for (const FormatName& each : FormatNames)
        if (each.format == format)
            return each.extension;
    return "";
}

std::string Palette::EntryName(unsigned index) const
{
    if (index < entryNames.size() && !entryNames[index].empty())
        return entryNames[index];
    return "Index " + std::to_string(index);
}

Palette PaletteOfTable(const std::vector<RGBQUAD>& table, std::string name)
{
    Palette palette;
    palette.count = static_cast<unsigned>(std::min(table.size(), palette.entries.size()));
    std::copy_n(table.begin(), palette.count, palette.entries.begin());
    palette.name = std::move(name);
    return palette;
}

Palette PaletteOfInput(const PaletteInput& input, std::string name)
{
    Palette palette = PaletteOfTable(input.table, std::move(name));
    palette.entryNames = input.names;
    palette.alpha = input.alpha;
    palette.entryNames.resize(std::min<std::size_t>(palette.entryNames.size(), palette.count));
    palette.alpha.resize(std::min<std::size_t>(palette.alpha.size(), palette.count));
    return palette;
}

std::vector<std::uint8_t> EncodePalette(PaletteFormat format, const Palette& palette, SwatchLayout layout)
{
    switch (format) {
    case PaletteFormat::RgbQuad:
        return RgbQuad(palette);
    case PaletteFormat::Rgb:
        return Rgb(palette);
    case PaletteFormat::Act:
        return Act(palette);
    case PaletteFormat::Jasc:
        return Jasc(palette);
    case PaletteFormat::Gpl:
        return Gpl(palette);
    case PaletteFormat::PaintNet:
        return PaintNet(palette);
    case PaletteFormat::Hex:
        return Hex(palette);
    case PaletteFormat::Ase:
        return Ase(palette);
    case PaletteFormat::Aco:
        return Aco(palette);
    case PaletteFormat::Png:
        return PngSwatch(palette, layout.squareSide);
    case PaletteFormat::Riff:
        break;
    }
    return Riff(palette);
}

std::string AsUtf8(std::string_view bytes)
{
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, at);
        if (length > 0) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            const unsigned char latin1 = static_cast<unsigned char>(bytes[at++]);
            text.push_back(static_cast<char>(0xC0 | (latin1 >> 6)));
            text.push_back(static_cast<char>(0x80 | (latin1 & 0x3F)));
        }
    }
    return text;
}
