/*
 * Serves the Aco and Ase units in both directions: for reading, it decodes entry names and words
 * the refusals; for writing, it encodes names with their terminator. The functions keep no state
 * between calls.
 */
#include "AdobeSwatches.h"

#include "Exceptions.h"
#include "InputBytes.h"
#include "PaletteFiles.h"
#include "Unicode.h"

namespace AdobeSwatches {

std::string EntryText(std::size_t index, const std::string& name)
{
    return "entry " + std::to_string(index) + (name.empty() ? "" : " (\"" + name + "\")");
}

// Has to throw on every path: the cases in Aco's ColourOf that call it have no break.
void RefuseColourModel(const char* format, std::size_t index, const std::string& name, const std::string& model)
{
    throw EInvalidGraphic(std::string(format) + ": " + EntryText(index, name) + " is " + model +
                          ", which has no exact conversion to 8-bit RGB");
}

std::vector<std::uint16_t> Utf16BigEndian(const std::uint8_t* bytes, std::size_t units)
{
    // No bounds are checked here, so the caller must have 2 * units bytes ready.
    std::vector<std::uint16_t> text(units);
    for (std::size_t k = 0; k < units; ++k)
        text[k] = InputBytes::ReadUInt16BigEndian(bytes + 2 * k);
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

std::vector<std::uint16_t> NameUnits(const Palette& palette, unsigned index)
{
    std::vector<std::uint16_t> units = Utf16OfUtf8(palette.EntryName(index));
    // Added before the writers take size() as the stored length, so that length includes it.
    units.push_back(0);
    return units;
}

void AppendUtf16BigEndian(std::vector<std::uint8_t>& bytes, const std::vector<std::uint16_t>& units)
{
    for (const std::uint16_t unit : units)
        PaletteFiles::AppendUInt16BigEndian(bytes, unit);
}

}  // namespace AdobeSwatches

std::uint8_t EightBitsOfSixteen(std::uint16_t value)
{
    const std::uint8_t high = value >> 8;
    if ((value & 0xFF) == high)
        return high;
    // Adding 257, half the divisor, rounds to nearest: 511 gives 1279 / 514 = 2, where its high
    // byte is 1.
    return static_cast<std::uint8_t>((2 * std::uint32_t{value} + 257) / 514);  // value / 257, rounded
}
