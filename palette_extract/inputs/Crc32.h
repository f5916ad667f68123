// The CRC-32 of PNG chunks and zip files (polynomial 0xEDB88320).
#pragma once

#include <cstdint>
#include <span>

// The CRC of bytes, continuing from the CRC of what came before them.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t previous = 0);
