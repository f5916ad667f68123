#include "Aco.h"

#include "AdobeSwatches.h"
#include "InputBytes.h"
#include "Limits.h"
#include "PaletteFiles.h"
#include "Unicode.h"

#include <algorithm>
#include <cmath>

using namespace AdobeSwatches;
using namespace InputBytes;
using namespace PaletteFiles;

namespace Aco {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "Adobe Color swatches, version 1 then version 2\n"
                                  "with the entries' names";

namespace {

constexpr const char* FormatInMessages = "Adobe color file";

constexpr std::size_t EntrySize = 10;  // colour space and four values
// An entry's colour space.
enum ColourSpace : std::uint16_t {
    RgbSpace = 0,
    HsbSpace = 1,
    CmykSpace = 2,
    LabSpace = 7,
    GreySpace = 8,
    WideCmykSpace = 9
};
constexpr std::uint16_t GreyFull = 10000;  // the gray value's range, as a tenth of a per cent of ink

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
    const int sextant = static_cast<int>(h);  // 0 to 5: the hue is under a turn
    const double f = h - sextant;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    // Which of v, p, q and t red, green and blue take in each sextant.
    const double values[] = {v, p, q, t};
    constexpr std::uint8_t Taken[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    const std::uint8_t* channels = Taken[sextant];
    return RGBQUAD{Rounded(values[channels[2]]), Rounded(values[channels[1]]), Rounded(values[channels[0]]), 0};
}

RGBQUAD ColourOf(const std::uint8_t* entry, std::size_t index, const std::string& name)
{
    const std::uint16_t space = ReadUInt16BigEndian(entry);
    const auto value = [&](std::size_t k) { return ReadUInt16BigEndian(entry + 2 + 2 * k); };
    switch (space) {
    case RgbSpace:
        return RGBQUAD{EightBitsOfSixteen(value(2)), EightBitsOfSixteen(value(1)), EightBitsOfSixteen(value(0)), 0};
    case HsbSpace:
        return ColourOfHsb(value(0), value(1), value(2));
    case GreySpace:
        if (value(0) > GreyFull)
            RaiseInvalid(FormatInMessages, EntryText(index, name) + " has a gray value over 10000");
        return Grey(Rounded(255.0 * (GreyFull - value(0)) / GreyFull));
    case CmykSpace:
    case WideCmykSpace:
        RefuseColourModel(FormatInMessages, index, name, "CMYK");
    case LabSpace:
        RefuseColourModel(FormatInMessages, index, name, "Lab");
    default:
        RefuseColourModel(FormatInMessages, index, name, "in colour space " + std::to_string(space));
    }
}

struct Section {
    PaletteInput palette;
    std::uint64_t end = 0;
};

// One section at offset: version, count, then the entries, with names in version 2.
Section ReadSection(const ByteSource& source, std::uint64_t offset, std::uint16_t version)
{
    const std::vector<std::uint8_t> header = ReadRange(source, offset, 4);
    const std::uint16_t count = ReadUInt16BigEndian(header.data() + 2);
    RequireFitsPalette(FormatInMessages, count);
    Section section{{}, offset + 4};
    for (std::size_t k = 0; k < count; ++k) {
        const std::vector<std::uint8_t> entry = ReadRange(source, section.end, EntrySize);
        section.end += EntrySize;
        std::string name;
        if (version == 2) {
            // The name: a 32-bit count of UTF-16 units, the zero at its end included.
            const std::uint32_t units = ReadUInt32BigEndian(ReadRange(source, section.end, 4).data());
            if (units > source.Size() / 2)
                RaiseInvalid(FormatInMessages, "the name of entry " + std::to_string(k) + " runs past the file");
            const std::vector<std::uint8_t> text = ReadRange(source, section.end + 4, 2 * std::size_t{units});
            name = Utf8OfUtf16(Utf16BigEndian(text.data(), units));
            section.end += 4 + 2 * std::uint64_t{units};
        }
        section.palette.table.push_back(ColourOf(entry.data(), k, name));
        if (version == 2)
            section.palette.names.push_back(std::move(name));
    }
    if (count == 0)
        throw ENoColorTable("an Adobe color file of 0 entries");
    return section;
}

}  // namespace

namespace {

PaletteInput Read(const ByteSource& source)
{
    const std::uint16_t version = ReadUInt16BigEndian(ReadRange(source, 0, 2).data());
    if (version != 1 && version != 2)
        RaiseInvalid(FormatInMessages, "version " + std::to_string(version) + ", not 1 or 2");
    Section section = ReadSection(source, 0, version);
    // A version-2 section after the first holds the same entries with their names.
    if (version == 1 && source.Reaches(section.end + 4) &&
        ReadUInt16BigEndian(ReadRange(source, section.end, 2).data()) == 2) {
        Section named = ReadSection(source, section.end, 2);
        if (named.palette.table.size() != section.palette.table.size())
            RaiseInvalid(FormatInMessages, "the named section has " + std::to_string(named.palette.table.size()) +
                                               " entries, the first " + std::to_string(section.palette.table.size()));
        return std::move(named.palette);
    }
    return std::move(section.palette);
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout)
{
    // Version 1 for every reader, then version 2 with the names, which
    // readers that know it take instead.
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t version : {1u, 2u}) {
        AppendUInt16BigEndian(bytes, version);
        AppendUInt16BigEndian(bytes, palette.count);
        for (unsigned k = 0; k < palette.count; ++k) {
            const RGBQUAD& entry = palette.entries[k];
            AppendUInt16BigEndian(bytes, RgbSpace);  // 16 bits a channel
            for (const std::uint8_t channel : {entry.rgbRed, entry.rgbGreen, entry.rgbBlue})
                AppendUInt16BigEndian(bytes, channel * 257u);  // the byte repeated: 255 is 65535
            AppendUInt16BigEndian(bytes, 0);
            if (version == 2) {
                const std::vector<std::uint16_t> name = NameUnits(palette, k);
                AppendUInt32BigEndian(bytes, static_cast<std::uint32_t>(name.size()));
                AppendUtf16BigEndian(bytes, name);
            }
        }
    }
    return bytes;
}

}  // namespace

constexpr FormatUnit Unit{"aco", Read, Write, ".aco", Help, {.count = true, .names = true}};

}  // namespace Aco
