// The application's icon: a 4 by 4 grid of colour cells parted by light
// lines. The Qt build's window icon and the installed icon files are both
// drawn from here, so a desktop's launcher shows what the window shows.
#pragma once

#include <cstdint>
#include <vector>

// The sizes, in pixels, at which the icon is drawn for a desktop.
inline constexpr int AppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The icon as size by size opaque pixels 0xAARRGGBB, top row first.
std::vector<std::uint32_t> DrawAppIcon(int size);
