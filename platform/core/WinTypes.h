// The small vocabulary of plain types that the drawing surface and the
// readers share: colour-table entries, colours, rectangles and device contexts.
#pragma once

#include <cstdint>

// One colour-table entry, exactly as a bitmap file stores it.
struct RGBQUAD {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;

    friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};
static_assert(sizeof(RGBQUAD) == 4, "palette files depend on four bytes an entry");

// A colour as red + 256 * green + 65536 * blue; the top byte is zero. A
// system colour has the top byte 0xFF and the system's colour index in the
// low byte: the toolkit resolves it each time it paints.
using TColor = std::uint32_t;

constexpr TColor RGBToColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return TColor{red} | (TColor{green} << 8) | (TColor{blue} << 16);
}

constexpr TColor clWhite = RGBToColor(255, 255, 255);
constexpr TColor clBlack = RGBToColor(0, 0, 0);
constexpr TColor clSystemColor = 0xFF000000;
// The system's colour of button faces (index 15, COLOR_BTNFACE), which the
// window's background uses.
constexpr TColor clBtnFace = clSystemColor | 15;

constexpr bool IsSystemColor(TColor color)
{
    return (color & 0xFF000000) == clSystemColor;
}

// Pixel coordinates; Right and Bottom are exclusive.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    return TRect{left, top, right, bottom};
}

// A device context: a drawing surface with the bitmap selected into it.
struct DeviceContext;
using HDC = DeviceContext*;
