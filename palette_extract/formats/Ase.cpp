#include "Ase.h"

#include "AdobeSwatches.h"
#include "InputBytes.h"
#include "Limits.h"
#include "PaletteFiles.h"
#include "Unicode.h"

#include <bit>
#include <cmath>
#include <cstring>

using namespace AdobeSwatches;
using namespace InputBytes;
using namespace PaletteFiles;

namespace Ase {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "Adobe Swatch Exchange, RGB entries with names";

namespace {

constexpr const char* FormatInMessages = "Adobe swatch exchange file";

constexpr std::size_t HeaderSize = 12;  // signature, version 1.0, block count
constexpr std::uint16_t ColourEntry = 0x0001;
constexpr std::uint16_t GroupStart = 0xC001;
constexpr std::uint16_t GroupEnd = 0xC002;

// A float of 0 to 1 as the nearest 8-bit value.
std::uint8_t EightBitsOfUnit(std::uint32_t bits, std::size_t index, const std::string& name)
{
    const float value = std::bit_cast<float>(bits);
    if (!(value >= 0.0f && value <= 1.0f))
        RaiseInvalid(FormatInMessages, EntryText(index, name) + " has a value outside 0 to 1");
    return static_cast<std::uint8_t>(std::lround(static_cast<double>(value) * 255.0));
}

// A colour entry's data: name length in UTF-16 units with its zero, the
// name, the model's four characters, its floats, and the colour type.
// Entries past a palette's 256 are checked and counted, not kept.
void ReadEntry(const std::vector<std::uint8_t>& data, std::size_t index, PaletteInput& palette)
{
    if (data.size() < 2)
        RaiseInvalid(FormatInMessages, "entry " + std::to_string(index) + " ends early");
    const std::size_t nameUnits = ReadUInt16BigEndian(data.data());
    const std::size_t modelAt = 2 + 2 * nameUnits;
    if (data.size() < modelAt + 4)
        RaiseInvalid(FormatInMessages, "entry " + std::to_string(index) + " ends early");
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
        RefuseColourModel(FormatInMessages, index, name, model == "CMYK" ? "CMYK" : "LAB");
    else
        RaiseInvalid(FormatInMessages, EntryText(index, name) + " has an unknown colour model");
    if (data.size() < valuesAt + 4 * values + 2)
        RaiseInvalid(FormatInMessages, EntryText(index, name) + " ends early");
    const RGBQUAD colour = values == 3 ? RGBQUAD{value(2), value(1), value(0), 0} : Grey(value(0));
    if (index >= Limits::MaxColorTableEntries)
        return;
    palette.table.push_back(colour);
    palette.names.push_back(name);
}

// An 8-bit value as the 32-bit float of 0 to 1 that reads back to it: the
// nearest float to value / 255, which times 255 lies within a rounding of value.
std::uint32_t UnitFloatBits(std::uint8_t value)
{
    return std::bit_cast<std::uint32_t>(static_cast<float>(value / 255.0));
}

}  // namespace

bool HasSignature(std::span<const std::uint8_t> head)
{
    return head.size() >= 4 && std::memcmp(head.data(), "ASEF", 4) == 0;
}

namespace {

PaletteInput Read(const ByteSource& source)
{
    const std::vector<std::uint8_t> header = ReadRange(source, 0, HeaderSize);
    if (!HasSignature(header))
        RaiseInvalid(FormatInMessages, "no ASEF signature");
    const std::uint16_t major = ReadUInt16BigEndian(header.data() + 4);
    const std::uint16_t minor = ReadUInt16BigEndian(header.data() + 6);
    if (major != 1 || minor != 0)
        RaiseInvalid(FormatInMessages, "version " + std::to_string(major) + "." + std::to_string(minor) + ", not 1.0");
    const std::uint32_t blocks = ReadUInt32BigEndian(header.data() + 8);
    if (blocks > Limits::MaxChunksBeforeTable)
        RaiseInvalid(FormatInMessages, std::to_string(blocks) + " blocks");
    PaletteInput palette;
    std::size_t entries = 0;
    std::uint64_t offset = HeaderSize;
    for (std::uint32_t k = 0; k < blocks; ++k) {
        const std::vector<std::uint8_t> head = ReadRange(source, offset, 6);
        const std::uint16_t type = ReadUInt16BigEndian(head.data());
        const std::uint32_t length = ReadUInt32BigEndian(head.data() + 2);
        if (length > source.Size() - offset - 6)
            RaiseInvalid(FormatInMessages, "block " + std::to_string(k) + " runs past the file");
        if (type == ColourEntry)
            ReadEntry(ReadRange(source, offset + 6, length), entries++, palette);
        // Groups only gather entries, which stay in the order of the file.
        else if (type != GroupStart && type != GroupEnd)
            RaiseInvalid(FormatInMessages, "block " + std::to_string(k) + " of type " + std::to_string(type));
        offset += 6 + std::uint64_t{length};
    }
    RequireFitsPalette(FormatInMessages, entries);
    if (palette.table.empty())
        throw ENoColorTable("an Adobe swatch exchange file of 0 colour entries");
    return palette;
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout)
{
    std::vector<std::uint8_t> bytes;
    AppendText(bytes, "ASEF");
    AppendUInt16BigEndian(bytes, 1);  // version 1.0
    AppendUInt16BigEndian(bytes, 0);
    AppendUInt32BigEndian(bytes, palette.count);  // blocks: one colour entry each
    for (unsigned k = 0; k < palette.count; ++k) {
        const std::vector<std::uint16_t> name = NameUnits(palette, k);
        AppendUInt16BigEndian(bytes, ColourEntry);
        // FormatInMessages length and name, model, three floats, colour type.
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

}  // namespace

constexpr FormatUnit Unit{"ase", Read, Write, ".ase", Help, {.count = true, .names = true}};

}  // namespace Ase
