#include "Crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PALETTE_CRC32_CARRYLESS 1
#include <immintrin.h>
#endif

namespace {

#ifdef PALETTE_CRC32_CARRYLESS

// The CRC by carry-less multiplication, folding four blocks of 16 bytes at a
// time, as in Intel's "Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ" and zlib's SIMD CRC: about ten times the table's speed, and
// --list spends a third of its own time on the CRC. Takes the running CRC
// uncomplemented and a length of at least 64, a multiple of 16.
#define PALETTE_CRC32_TARGET __attribute__((target("pclmul,sse4.1")))

PALETTE_CRC32_TARGET inline __m128i Load(const std::uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the two halves of k, added to next.
PALETTE_CRC32_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

PALETTE_CRC32_TARGET std::uint32_t FoldedCrc(const std::uint8_t* data, std::size_t size, std::uint32_t crc)
{
    // The bit-reflected constants of the paper for polynomial 0x04C11DB7:
    // x^(4*128+32), x^(4*128-32), x^(128+32), x^(128-32) and x^64 mod P, and
    // the Barrett reduction's P' and P.
    alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(data + 16);
    __m128i x3 = Load(data + 32);
    __m128i x4 = Load(data + 48);
    data += 64;
    size -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    for (; size >= 64; data += 64, size -= 64) {
        x1 = Fold(x1, k, Load(data));
        x2 = Fold(x2, k, Load(data + 16));
        x3 = Fold(x3, k, Load(data + 32));
        x4 = Fold(x4, k, Load(data + 48));
    }
    // Four lanes into one, then the blocks of 16 left.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    for (; size >= 16; data += 16, size -= 16)
        x1 = Fold(x1, k, Load(data));

    // 128 bits to 64, then Barrett's reduction to 32.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x00), _mm_srli_si128(x, 4));
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}

bool HasCarrylessMultiply()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

#endif

}  // namespace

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
#ifdef PALETTE_CRC32_CARRYLESS
    if (size >= 64 && HasCarrylessMultiply()) {
        k = size & ~std::size_t{15};
        crc = FoldedCrc(data, k, crc);
    }
#endif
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
