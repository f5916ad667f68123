// What Adobe's two swatch formats share: big-endian UTF-16 names with their
// terminating zero, the refusal of colour models that 8-bit RGB cannot hold
// exactly, and the narrowing of 16-bit channels.
#pragma once

#include "FormatUnit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AdobeSwatches {

// An entry in messages: its index, and its name when it has one.
std::string EntryText(std::size_t index, const std::string& name);
// "FORMAT: entry 3 ("name") is CMYK, which has no exact conversion to 8-bit RGB".
[[noreturn]] void RefuseColourModel(const char* format, std::size_t index, const std::string& name,
                                    const std::string& model);
// units UTF-16 code units, big-endian; the name stops at its first zero.
std::vector<std::uint16_t> Utf16BigEndian(const std::uint8_t* bytes, std::size_t units);
RGBQUAD Grey(std::uint8_t level);

// An entry's name as UTF-16 code units with the terminating zero that both formats count.
std::vector<std::uint16_t> NameUnits(const Palette& palette, unsigned index);
void AppendUtf16BigEndian(std::vector<std::uint8_t>& bytes, const std::vector<std::uint16_t>& units);

}  // namespace AdobeSwatches

// A 16-bit channel as 8 bits: the high byte when the low byte repeats it, as
// in every value that an 8-bit one was widened to; else the nearest 8-bit value.
std::uint8_t EightBitsOfSixteen(std::uint16_t value);
