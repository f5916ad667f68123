// The memory that loading a bitmap which claims far more than it holds costs
// on Windows: the header and table of a 16384 by 16384 8-bit bitmap with no
// pixels, 1,078 bytes, loaded as Load loads it, and the same of 8192 by 8192.
// make test-windows prints the rows beside the bound that Linux meets, twice
// the file plus 40 MiB.
//
//   raster-memory-probe FOLDER    (the file is written there, then loaded)
#include "BitmapBuilder.h"
#include "Graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// In a file of its own, since Graphics.h declares the drawing types itself.
std::size_t PeakWorkingSetBytes();

// Loads a file of the header and table alone for a side by side pixels and
// prints the row; each size in a process of its own would show the same,
// since the peak of the larger comes first.
void Probe(const std::string& folder, std::int32_t side)
{
    const std::string name = "8bit-" + std::to_string(side) + "x" + std::to_string(side) + "-header-only.bmp";
    const std::string path = folder + "\\" + name;
    std::vector<RGBQUAD> table(256);
    for (std::size_t k = 0; k < table.size(); ++k)
        table[k] = {std::uint8_t(k), std::uint8_t(255 - k), std::uint8_t(k / 2), 0};
    const BitmapBuilder::Bytes file =
        BitmapBuilder::BuildBitmapFile({.width = side, .height = side, .colorTable = table});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    const std::size_t before = PeakWorkingSetBytes();
    std::string outcome = "decoded";
    {
        TPicture picture;
        try {
            picture.LoadFromFile(path);
        } catch (const std::exception& error) {
            outcome = error.what();
            std::replace(outcome.begin(), outcome.end(), '\n', ' ');
        }
    }
    const std::size_t after = PeakWorkingSetBytes();
    std::remove(path.c_str());
    constexpr double MiB = 1 << 20;
    const double bound = (2.0 * double(file.size()) + 40 * MiB) / MiB;
    const double grown = double(after - before) / MiB;
    std::printf("peak working set, %s (%zu bytes, %s): %.1f MiB more than before; "
                "bound 2 x file + 40 MiB (%.0f MiB): %s\n",
                name.c_str(), file.size(), outcome.c_str(), grown, bound, grown <= bound ? "met" : "NOT met");
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    for (const std::int32_t side : {16384, 8192})
        Probe(argv[1], side);
    return 0;
}
