#include "CellHint.h"

#include "ColourText.h"
#include "PictureColorTable.h"

std::string CellHintText(int entry, std::span<const RGBQUAD> table)
{
    const std::string index = "Index " + std::to_string(entry) + ": ";
    if (entry < 0 || std::size_t(entry) >= table.size()) {
        const std::size_t count = table.size();
        return index + "not in this picture's table (" + std::to_string(count) + (count == 1 ? " entry)" : " entries)");
    }
    const RGBQUAD& colour = table[std::size_t(entry)];
    return index + ColourText(colour) + " (R " + std::to_string(colour.rgbRed) + ", G " +
           std::to_string(colour.rgbGreen) + ", B " + std::to_string(colour.rgbBlue) + "), reserved " +
           std::to_string(colour.rgbReserved);
}

std::string CellHintWithoutTable(int entry, const std::optional<DibHeader>& header)
{
    return "Index " + std::to_string(entry) + ": not from this picture, which has " + NoTableThatLoadCopies + " (" +
           WhyLoadCopiesNoTable(header) + ")";
}
