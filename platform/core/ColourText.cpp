#include "ColourText.h"

#include <cstdio>

std::string ColourText(const RGBQUAD& entry)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    return text;
}
