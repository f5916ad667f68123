// Writes the application's icon as PNG files in the layout of an icon
// theme: FOLDER/16x16/apps/palette-viewer.png and so on for every size, so
// that the installed icons are the very picture that the window shows.
#include "AppIcon.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: make-icons FOLDER\n";
        return 2;
    }
    for (const int size : AppIconSizes) {
        const std::string side = std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
        std::filesystem::create_directories(folder);
        // PNG keeps red, green, blue and alpha in that byte order.
        std::vector<std::uint8_t> bytes;
        bytes.reserve(std::size_t(size) * std::size_t(size) * 4);
        for (const std::uint32_t pixel : DrawAppIcon(size))
            bytes.insert(bytes.end(), {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel),
                                       std::uint8_t(pixel >> 24)});
        const std::string file = (folder / "palette-viewer.png").string();
        if (stbi_write_png(file.c_str(), size, size, 4, bytes.data(), size * 4) == 0) {
            std::cerr << file << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}
