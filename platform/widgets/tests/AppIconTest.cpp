#include "AppIcon.h"

#include "ByteSource.h"
#include "IconReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

// The Windows build's icon resource is a file, not drawn at run time: it
// must stay the picture that the Qt window and the installed icons show.
TEST(AppIconTest, TheWindowsIconFileIsTheSamePicture)
{
    const DecodedIcon icon = ReadIconFile(FileSource(PALETTE_VIEWER_WINDOWS_ICON));
    const int size = icon.pixels.Width();
    ASSERT_EQ(icon.pixels.Height(), size);
    const std::vector<std::uint32_t> drawn = DrawAppIcon(size);
    EXPECT_TRUE(std::ranges::equal(icon.pixels.Pixels(), drawn)) << "size " << size;
}

// Sixteen cells and the lines between them, opaque and unblended, at every
// size from the smallest: a cell never shrinks to nothing.
TEST(AppIconTest, EverySizeShowsSixteenCellsAndTheLines)
{
    for (const int size : AppIconSizes) {
        const std::vector<std::uint32_t> pixels = DrawAppIcon(size);
        ASSERT_EQ(pixels.size(), std::size_t(size) * size);
        const std::set<std::uint32_t> colours(pixels.begin(), pixels.end());
        EXPECT_EQ(colours.size(), 17u) << "size " << size;
        EXPECT_TRUE(std::ranges::all_of(colours, [](std::uint32_t pixel) { return pixel >> 24 == 0xFF; }));
    }
}
