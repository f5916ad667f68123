#include "InputBytes.h"

#include "Limits.h"

namespace InputBytes {

std::vector<std::uint8_t> ReadRange(const ByteSource& source, std::uint64_t offset, std::size_t size)
{
    // Reaches, not the size: a stream is then read only as far as this range.
    if (offset > UINT64_MAX - size || !source.Reaches(offset + size))
        throw EReadError(Messages::StreamReadError);
    std::vector<std::uint8_t> bytes(size);
    if (source.ReadAt(offset, bytes) != size)
        throw EReadError(Messages::StreamReadError);
    return bytes;
}

void RaiseInvalid(const char* format, const std::string& why)
{
    throw EInvalidGraphic(std::string(format) + " is not valid (" + why + ")");
}

void RequireFitsPalette(const char* format, std::uint64_t entries)
{
    if (entries > Limits::MaxColorTableEntries)
        RaiseInvalid(format, std::to_string(entries) + " entries, more than the 256 a palette holds");
}

std::vector<RGBQUAD> ThreeByteEntries(const std::uint8_t* bytes, std::size_t entries, ByteOrder order)
{
    std::vector<RGBQUAD> table(entries);
    for (std::size_t k = 0; k < entries; ++k) {
        const std::uint8_t* entry = bytes + 3 * k;
        const bool redFirst = order == ByteOrder::RedFirst;
        table[k] = RGBQUAD{redFirst ? entry[2] : entry[0], entry[1], redFirst ? entry[0] : entry[2], 0};
    }
    return table;
}

}  // namespace InputBytes
