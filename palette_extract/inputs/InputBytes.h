// What the palette input readers share: exact reads of a range, big-endian
// fields, and the failures they raise.
#pragma once

#include "ByteSource.h"
#include "Exceptions.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace InputBytes {

// The bytes at [offset, offset + size); a file that ends before raises
// "Stream read error". Callers bound size before they ask.
std::vector<std::uint8_t> ReadRange(const ByteSource& source, std::uint64_t offset, std::size_t size);

inline std::uint16_t ReadUInt16BigEndian(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline std::uint32_t ReadUInt32BigEndian(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// "PNG image is not valid (why)", the reader's refusal of a file.
[[noreturn]] void RaiseInvalid(const char* format, const std::string& why);

// A table of more entries than a palette holds is refused, not cut.
void RequireFitsPalette(const char* format, std::uint64_t entries);

// Entries of red, green, blue (or blue, green, red) three bytes each; the fourth byte 0.
enum class ByteOrder { RedFirst, BlueFirst };
std::vector<RGBQUAD> ThreeByteEntries(const std::uint8_t* bytes, std::size_t entries, ByteOrder order);

}  // namespace InputBytes
