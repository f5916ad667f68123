#include "PaletteInputTypes.h"

std::vector<std::uint8_t> AlphaWithTransparentIndex(std::size_t entries, std::size_t index)
{
    std::vector<std::uint8_t> alpha(entries, 0xFF);
    alpha.at(index) = 0;
    return alpha;
}

std::optional<std::size_t> TransparentIndexOf(const std::vector<std::uint8_t>& alpha)
{
    std::optional<std::size_t> transparent;
    for (std::size_t k = 0; k < alpha.size(); ++k) {
        if (alpha[k] == 0xFF)
            continue;
        if (alpha[k] != 0 || transparent)
            return std::nullopt;
        transparent = k;
    }
    return transparent;
}
