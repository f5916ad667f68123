#include "AppIcon.h"

#include <algorithm>
#include <cstddef>

std::vector<std::uint32_t> DrawAppIcon(int size)
{
    static constexpr std::uint32_t cells[16] = {
        0x1B2A6B, 0x2E5FA8, 0x3C9AD6, 0x7FD0F0, 0x2D6B3A, 0x4FA84A, 0x9BD25B, 0xE8E46A,
        0x8A2C2C, 0xC8452F, 0xEE8A33, 0xF6C14B, 0x4B2D6B, 0x8A4FA8, 0xC77FD6, 0x3A3A3A,
    };
    constexpr std::uint32_t opaque = 0xFF000000;
    std::vector<std::uint32_t> pixels(std::size_t(size) * std::size_t(size), opaque | 0xF0F0F0);
    // Lines of at least a pixel between the cells; the grid centred.
    const int line = std::max(1, size / 16);
    const int cellSide = (size - 3 * line) / 4;
    const int margin = (size - 4 * cellSide - 3 * line) / 2;
    for (int cell = 0; cell < 16; ++cell) {
        const int left = margin + (cellSide + line) * (cell % 4);
        const int top = margin + (cellSide + line) * (cell / 4);
        for (int y = top; y < top + cellSide; ++y)
            std::fill_n(pixels.begin() + std::ptrdiff_t(y) * size + left, cellSide, opaque | cells[cell]);
    }
    return pixels;
}
