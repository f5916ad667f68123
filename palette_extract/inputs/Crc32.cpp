#include "Crc32.h"

#include <array>

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t previous)
{
    // Slicing by 8: eight independent lookups for every eight bytes, where
    // the plain CRC takes eight dependent steps for each byte; a listing of
    // a folder of sprites spent most of its time here.
    static const auto slices = [] {
        std::array<std::array<std::uint32_t, 256>, 8> tables{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t crc = n;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            tables[0][n] = crc;
        }
        for (std::uint32_t n = 0; n < 256; ++n)
            for (std::size_t k = 1; k < tables.size(); ++k)
                tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
        return tables;
    }();
    std::uint32_t crc = previous ^ 0xFFFFFFFFu;
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t k = 0;
    for (; k + 8 <= size; k += 8) {
        const std::uint32_t low = crc ^ (std::uint32_t{data[k]} | (std::uint32_t{data[k + 1]} << 8) |
                                         (std::uint32_t{data[k + 2]} << 16) | (std::uint32_t{data[k + 3]} << 24));
        crc = slices[7][low & 0xFF] ^ slices[6][(low >> 8) & 0xFF] ^ slices[5][(low >> 16) & 0xFF] ^
              slices[4][low >> 24] ^ slices[3][data[k + 4]] ^ slices[2][data[k + 5]] ^ slices[1][data[k + 6]] ^
              slices[0][data[k + 7]];
    }
    for (; k < size; ++k)
        crc = slices[0][(crc ^ data[k]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
