#include "PaletteFormats.h"

#include "PaletteInputTypes.h"
#include "SysUtils.h"

#include <algorithm>
#include <array>

namespace {

struct FormatName {
    std::string_view name;
    PaletteFormat format;
    const char* extension;
};

// Named as --list names such a file when it reads one back.
constexpr std::array<FormatName, 6> FormatNames{{
    {InputKindName(InputKind::RgbQuad), PaletteFormat::RgbQuad, ".pal"},
    {InputKindName(InputKind::Rgb), PaletteFormat::Rgb, ".rgb"},
    {InputKindName(InputKind::Act), PaletteFormat::Act, ".act"},
    {InputKindName(InputKind::Jasc), PaletteFormat::Jasc, ".pal"},
    {InputKindName(InputKind::Gpl), PaletteFormat::Gpl, ".gpl"},
    {InputKindName(InputKind::Riff), PaletteFormat::Riff, ".pal"},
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

std::string ColourText(const RGBQUAD& entry)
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
    // The count is there only to say that fewer entries are used; GIMP, for
    // one, imports only the plain 768 bytes.
    if (palette.count == palette.entries.size())
        return bytes;
    bytes.push_back((palette.count >> 8) & 0xFF);  // the count, big-endian
    bytes.push_back(palette.count & 0xFF);
    bytes.push_back(0xFF);  // no transparent index
    bytes.push_back(0xFF);
    return bytes;
}

std::vector<std::uint8_t> Jasc(const Palette& palette)
{
    std::vector<std::uint8_t> bytes;
    AppendText(bytes, "JASC-PAL\r\n0100\r\n" + std::to_string(palette.count) + "\r\n");
    for (unsigned k = 0; k < palette.count; ++k)
        AppendText(bytes, ColourText(palette.entries[k]) + "\r\n");
    return bytes;
}

std::vector<std::uint8_t> Gpl(const Palette& palette)
{
    std::vector<std::uint8_t> bytes;
    AppendText(bytes, "GIMP Palette\nName: " + AsUtf8(OneLine(palette.name)) + "\nColumns: 16\n");
    for (unsigned k = 0; k < palette.count; ++k)
        AppendText(bytes, ColourText(palette.entries[k]) + "\tIndex " + std::to_string(k) + "\n");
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

const char* PaletteFormatExtension(PaletteFormat format)
{
    for (const FormatName& each : FormatNames)
        if (each.format == format)
            return each.extension;
    return "";
}

Palette PaletteOfTable(const std::vector<RGBQUAD>& table, std::string name)
{
    Palette palette;
    palette.count = static_cast<unsigned>(std::min(table.size(), palette.entries.size()));
    std::copy_n(table.begin(), palette.count, palette.entries.begin());
    palette.name = std::move(name);
    return palette;
}

std::vector<std::uint8_t> EncodePalette(PaletteFormat format, const Palette& palette)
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
    case PaletteFormat::Riff:
        break;
    }
    return Riff(palette);
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < minimum || code > 0x10FFFF || surrogate ? 0 : length;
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
