#include "AdobeSwatches.h"

#include "InputBytes.h"
#include "Limits.h"
#include "Unicode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

using namespace InputBytes;

namespace {

constexpr const char* Ase = "Adobe swatch exchange file";
constexpr const char* Aco = "Adobe color file";

// ---- Shared ----

// An entry's name in messages: its index, and its name when it has one.
std::string EntryText(std::size_t index, const std::string& name)
{
    return "entry " + std::to_string(index) + (name.empty() ? "" : " (\"" + name + "\")");
}

[[noreturn]] void RefuseColourModel(const char* format, std::size_t index, const std::string& name,
                                    const std::string& model)
{
    throw EInvalidGraphic(std::string(format) + ": " + EntryText(index, name) + " is " + model +
                          ", which has no exact conversion to 8-bit RGB");
}

std::vector<std::uint16_t> Utf16BigEndian(const std::uint8_t* bytes, std::size_t units)
{
    std::vector<std::uint16_t> text(units);
    for (std::size_t k = 0; k < units; ++k)
        text[k] = ReadUInt16BigEndian(bytes + 2 * k);
    // The count includes the terminating zero; a name stops at its first zero.
    for (std::size_t k = 0; k < text.size(); ++k)
        if (text[k] == 0) {
            text.resize(k);
            break;
        }
    return text;
}

RGBQUAD Grey(std::uint8_t level)
{
    return RGBQUAD{level, level, level, 0};
}

// ---- Swatch Exchange ----

constexpr std::size_t AseHeaderSize = 12;  // signature, version 1.0, block count
constexpr std::uint16_t AseColourEntry = 0x0001;
constexpr std::uint16_t AseGroupStart = 0xC001;
constexpr std::uint16_t AseGroupEnd = 0xC002;

// A float of 0 to 1 as the nearest 8-bit value.
std::uint8_t EightBitsOfUnit(std::uint32_t bits, std::size_t index, const std::string& name)
{
    const float value = std::bit_cast<float>(bits);
    if (!(value >= 0.0f && value <= 1.0f))
        RaiseInvalid(Ase, EntryText(index, name) + " has a value outside 0 to 1");
    return static_cast<std::uint8_t>(std::lround(static_cast<double>(value) * 255.0));
}

// A colour entry's data: name length in UTF-16 units with its zero, the
// name, the model's four characters, its floats, and the colour type.
void ReadAseEntry(const std::vector<std::uint8_t>& data, PaletteInput& palette)
{
    const std::size_t index = palette.table.size();
    if (data.size() < 2)
        RaiseInvalid(Ase, "entry " + std::to_string(index) + " ends early");
    const std::size_t nameUnits = ReadUInt16BigEndian(data.data());
    const std::size_t modelAt = 2 + 2 * nameUnits;
    if (data.size() < modelAt + 4)
        RaiseInvalid(Ase, "entry " + std::to_string(index) + " ends early");
    const std::string name = Utf8OfUtf16(Utf16BigEndian(data.data() + 2, nameUnits));
    const std::string model(data.begin() + modelAt, data.begin() + modelAt + 4);
    const std::size_t valuesAt = modelAt + 4;
    const auto value = [&](std::size_t k) {
        return EightBitsOfUnit(ReadUInt32BigEndian(data.data() + valuesAt + 4 * k), index, name);
    };
    std::size_t values = 0;
    if (model == "RGB ")
        values = 3;
    else if (model == "Gray")
        values = 1;
    else if (model == "CMYK" || model == "LAB ")
        RefuseColourModel(Ase, index, name, model == "CMYK" ? "CMYK" : "LAB");
    else
        RaiseInvalid(Ase, EntryText(index, name) + " has an unknown colour model");
    if (data.size() < valuesAt + 4 * values + 2)
        RaiseInvalid(Ase, EntryText(index, name) + " ends early");
    palette.table.push_back(values == 3 ? RGBQUAD{value(2), value(1), value(0), 0} : Grey(value(0)));
    palette.names.push_back(name);
    RequireFitsPalette(Ase, palette.table.size());
}

// ---- Adobe Color ----

constexpr std::size_t AcoEntrySize = 10;  // colour space and four values
constexpr std::uint16_t AcoRgb = 0;
constexpr std::uint16_t AcoHsb = 1;
constexpr std::uint16_t AcoCmyk = 2;
constexpr std::uint16_t AcoLab = 7;
constexpr std::uint16_t AcoGrey = 8;
constexpr std::uint16_t AcoWideCmyk = 9;
constexpr std::uint16_t AcoGreyFull = 10000;  // the gray value's range, as a tenth of a per cent of ink

std::uint8_t Rounded(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// Hue, saturation and brightness over the full 16 bits, the hue a turn.
RGBQUAD ColourOfHsb(std::uint16_t hue, std::uint16_t saturation, std::uint16_t brightness)
{
    const double h = hue / 65536.0 * 6.0;  // sextants of the turn
    const double s = saturation / 65535.0;
    const double v = brightness / 65535.0 * 255.0;
    const int sextant = static_cast<int>(h);
    const double f = h - sextant;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sextant) {
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    case 5:
        r = v, g = p, b = q;
        break;
    default:
        break;
    }
    return RGBQUAD{Rounded(b), Rounded(g), Rounded(r), 0};
}

RGBQUAD AcoColour(const std::uint8_t* entry, std::size_t index, const std::string& name)
{
    const std::uint16_t space = ReadUInt16BigEndian(entry);
    const auto value = [&](std::size_t k) { return ReadUInt16BigEndian(entry + 2 + 2 * k); };
    switch (space) {
    case AcoRgb:
        return RGBQUAD{EightBitsOfSixteen(value(2)), EightBitsOfSixteen(value(1)), EightBitsOfSixteen(value(0)), 0};
    case AcoHsb:
        return ColourOfHsb(value(0), value(1), value(2));
    case AcoGrey:
        if (value(0) > AcoGreyFull)
            RaiseInvalid(Aco, EntryText(index, name) + " has a gray value over 10000");
        return Grey(Rounded(255.0 * (AcoGreyFull - value(0)) / AcoGreyFull));
    case AcoCmyk:
    case AcoWideCmyk:
        RefuseColourModel(Aco, index, name, "CMYK");
    case AcoLab:
        RefuseColourModel(Aco, index, name, "Lab");
    default:
        RefuseColourModel(Aco, index, name, "in colour space " + std::to_string(space));
    }
}

struct AcoSection {
    PaletteInput palette;
    std::uint64_t end = 0;
};

// One section at offset: version, count, then the entries, with names in version 2.
AcoSection ReadAcoSection(const ByteSource& source, std::uint64_t offset, std::uint16_t version)
{
    const std::vector<std::uint8_t> header = ReadRange(source, offset, 4);
    const std::uint16_t count = ReadUInt16BigEndian(header.data() + 2);
    RequireFitsPalette(Aco, count);
    AcoSection section{{InputKind::Aco, {}, {}}, offset + 4};
    for (std::size_t k = 0; k < count; ++k) {
        const std::vector<std::uint8_t> entry = ReadRange(source, section.end, AcoEntrySize);
        section.end += AcoEntrySize;
        std::string name;
        if (version == 2) {
            // The name: a 32-bit count of UTF-16 units, the zero at its end included.
            const std::uint32_t units = ReadUInt32BigEndian(ReadRange(source, section.end, 4).data());
            if (units > source.Size() / 2)
                RaiseInvalid(Aco, "the name of entry " + std::to_string(k) + " runs past the file");
            const std::vector<std::uint8_t> text = ReadRange(source, section.end + 4, 2 * std::size_t{units});
            name = Utf8OfUtf16(Utf16BigEndian(text.data(), units));
            section.end += 4 + 2 * std::uint64_t{units};
        }
        section.palette.table.push_back(AcoColour(entry.data(), k, name));
        if (version == 2)
            section.palette.names.push_back(std::move(name));
    }
    if (count == 0)
        throw ENoColorTable("an Adobe color file of 0 entries");
    return section;
}

}  // namespace

bool HasAseSignature(std::span<const std::uint8_t> head)
{
    return head.size() >= 4 && std::memcmp(head.data(), "ASEF", 4) == 0;
}

std::uint8_t EightBitsOfSixteen(std::uint16_t value)
{
    const std::uint8_t high = value >> 8;
    if ((value & 0xFF) == high)
        return high;
    return static_cast<std::uint8_t>((2 * std::uint32_t{value} + 257) / 514);  // value / 257, rounded
}

PaletteInput ReadAsePalette(const ByteSource& source)
{
    const std::vector<std::uint8_t> header = ReadRange(source, 0, AseHeaderSize);
    if (!HasAseSignature(header))
        RaiseInvalid(Ase, "no ASEF signature");
    const std::uint16_t major = ReadUInt16BigEndian(header.data() + 4);
    const std::uint16_t minor = ReadUInt16BigEndian(header.data() + 6);
    if (major != 1 || minor != 0)
        RaiseInvalid(Ase, "version " + std::to_string(major) + "." + std::to_string(minor) + ", not 1.0");
    const std::uint32_t blocks = ReadUInt32BigEndian(header.data() + 8);
    if (blocks > Limits::MaxChunksBeforeTable)
        RaiseInvalid(Ase, std::to_string(blocks) + " blocks");
    PaletteInput palette{InputKind::Ase, {}, {}};
    std::uint64_t offset = AseHeaderSize;
    for (std::uint32_t k = 0; k < blocks; ++k) {
        const std::vector<std::uint8_t> head = ReadRange(source, offset, 6);
        const std::uint16_t type = ReadUInt16BigEndian(head.data());
        const std::uint32_t length = ReadUInt32BigEndian(head.data() + 2);
        if (length > source.Size() - offset - 6)
            RaiseInvalid(Ase, "block " + std::to_string(k) + " runs past the file");
        if (type == AseColourEntry)
            ReadAseEntry(ReadRange(source, offset + 6, length), palette);
        // Groups only gather entries, which stay in the order of the file.
        else if (type != AseGroupStart && type != AseGroupEnd)
            RaiseInvalid(Ase, "block " + std::to_string(k) + " of type " + std::to_string(type));
        offset += 6 + std::uint64_t{length};
    }
    if (palette.table.empty())
        throw ENoColorTable("an Adobe swatch exchange file of 0 colour entries");
    return palette;
}

PaletteInput ReadAcoPalette(const ByteSource& source)
{
    const std::uint16_t version = ReadUInt16BigEndian(ReadRange(source, 0, 2).data());
    if (version != 1 && version != 2)
        RaiseInvalid(Aco, "version " + std::to_string(version) + ", not 1 or 2");
    AcoSection section = ReadAcoSection(source, 0, version);
    // A version-2 section after the first holds the same entries with their names.
    if (version == 1 && source.Reaches(section.end + 4) &&
        ReadUInt16BigEndian(ReadRange(source, section.end, 2).data()) == 2) {
        AcoSection named = ReadAcoSection(source, section.end, 2);
        if (named.palette.table.size() != section.palette.table.size())
            RaiseInvalid(Aco, "the named section has " + std::to_string(named.palette.table.size()) +
                                  " entries, the first " + std::to_string(section.palette.table.size()));
        return std::move(named.palette);
    }
    return std::move(section.palette);
}
