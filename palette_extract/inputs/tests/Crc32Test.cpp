#include "Crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The CRC one bit at a time, as the PNG standard gives it.
std::uint32_t BitwiseCrc(const std::vector<std::uint8_t>& bytes, std::uint32_t previous = 0)
{
    std::uint32_t crc = previous ^ 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

TEST(Crc32, KnownValues)
{
    const std::vector<std::uint8_t> check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32(check), 0xCBF43926u);  // the CRC-32 check value
    EXPECT_EQ(Crc32({}), 0u);
    EXPECT_EQ(Crc32(std::vector<std::uint8_t>(1024, 0)), BitwiseCrc(std::vector<std::uint8_t>(1024, 0)));
}

// Every length around the blocks of 8, 16 and 64 bytes that the fast paths
// take, from every start within a buffer, and continued from a previous CRC.
TEST(Crc32, EveryLengthAndStartAgreesWithTheBitwiseCrc)
{
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(1100);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    for (std::size_t start = 0; start < 17; ++start)
        for (std::size_t size = 0; start + size <= bytes.size(); size += size < 200 ? 1 : 37) {
            const std::vector<std::uint8_t> piece(bytes.begin() + start, bytes.begin() + start + size);
            ASSERT_EQ(Crc32({bytes.data() + start, size}), BitwiseCrc(piece)) << start << " " << size;
            ASSERT_EQ(Crc32({bytes.data() + start, size}, 0x12345678u), BitwiseCrc(piece, 0x12345678u))
                << start << " " << size;
        }
}

}  // namespace
