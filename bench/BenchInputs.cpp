#include "BenchInputs.h"

#include "BitmapBytes.h"
#include "BitmapReader.h"
#include "PictureBytes.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>

namespace fs = std::filesystem;
using namespace BitmapBytes;

namespace BenchInputs {

namespace {

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
}

std::string Sprite(int k)
{
    return "sprite" + std::to_string(k) + ".bmp";
}

// Only the headers and the table are written; the file is then made as long
// as the pixels need, which leaves them a hole that reads as zeros.
void WriteHeadAndTable(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    const std::size_t head = FileHeaderSize + InfoHeaderSize + 256 * 4;
    WriteFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(head)));
    fs::resize_file(path, bytes.size());
}

// Each file gets its own table, so no two entries of a walk look alike.
Bytes EightBit(int side, int seed)
{
    return BuildBitmapFile({.width = side,
                            .height = side,
                            .colorTable = DistinctTable(256, std::uint8_t(seed)),
                            .pixels = IndexRows(side, side, std::uint8_t(seed))});
}

Bytes FourBit(int side)
{
    const int stride = (side / 2 + 3) / 4 * 4;
    std::vector<std::uint8_t> pixels(std::size_t(stride) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side / 2; ++x)
            pixels[std::size_t(y) * stride + x] = std::uint8_t((2 * x + y) << 4 | ((2 * x + 1 + y) & 0x0F));
    return BuildBitmapFile(
        {.width = side, .height = side, .bitCount = 4, .colorTable = DistinctTable(16), .pixels = pixels});
}

Bytes TwentyFourBit(int side)
{
    const int stride = (side * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> pixels(std::size_t(stride) * side);
    for (int y = 0; y < side; ++y) {
        std::uint8_t* row = pixels.data() + std::size_t(y) * stride;
        for (int x = 0; x < side; ++x) {
            row[3 * x + 0] = std::uint8_t(x);      // blue
            row[3 * x + 1] = std::uint8_t(y);      // green
            row[3 * x + 2] = std::uint8_t(x ^ y);  // red
        }
    }
    return BuildBitmapFile({.width = side, .height = side, .bitCount = 24, .pixels = pixels});
}

// Every row alternates an encoded run of 8 and an absolute run of 8, so both
// kinds of run are decoded; then end of line, and end of bitmap at the end.
Bytes RunLength(int side)
{
    std::vector<std::uint8_t> data;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; x += 16) {
            data.insert(data.end(), {8, std::uint8_t(x + y)});  // encoded run: count, index
            data.insert(data.end(), {0, 8});                    // absolute run of 8 indices
            for (int i = 0; i < 8; ++i)
                data.push_back(std::uint8_t(x + y + i));
        }
        data.insert(data.end(), {0, 0});  // end of line
    }
    data.insert(data.end(), {0, 1});  // end of bitmap
    return BuildBitmapFile({.width = side,
                            .height = side,
                            .compression = BitmapCompression::RunLength8,
                            .colorTable = DistinctTable(256),
                            .pixels = data});
}

Bytes CoreHeader(int side)
{
    return BuildBitmapFile({.width = side,
                            .height = side,
                            .headerSize = CoreHeaderSize,
                            .colorTable = DistinctTable(256),
                            .pixels = IndexRows(side, side)});
}

// Written row by row: the 256 MiB of pixels never sit in memory at once.
void WriteLargest(const fs::path& path)
{
    const int side = LargestSide;
    Bytes header = BuildBitmapFile({.width = side, .height = side, .colorTable = DistinctTable(256)});
    const std::uint64_t pixelBytes = std::uint64_t(side) * side;
    header.PutU32(2, std::uint32_t(header.size() + pixelBytes));    // file size
    header.PutU32(FileHeaderSize + 20, std::uint32_t(pixelBytes));  // image size
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    std::vector<std::uint8_t> row(side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            row[x] = std::uint8_t(x + y);
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
    if (!out)
        throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
}

// Colour rows of a gradient with alpha, then an AND mask of alternate bits.
Bytes LargestIconFile()
{
    constexpr int side = 256;
    PictureBytes::IconDibLayout layout;
    layout.width = side;
    layout.height = side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            layout.colorRows.insert(layout.colorRows.end(),
                                    {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), std::uint8_t(x + y)});
    layout.maskRows.assign(std::size_t(side) * side / 8, 0x55);
    return PictureBytes::BuildIconFile({{.width = 0, .height = 0, .image = PictureBytes::BuildIconDib(layout)}});
}

Bytes LargestPngIconFile()
{
    constexpr std::uint32_t side = 256;
    std::vector<std::uint32_t> pixels(side * side);
    for (std::uint32_t k = 0; k < pixels.size(); ++k)
        pixels[k] = k * 2654435761u;
    return PictureBytes::BuildIconFile(
        {{.width = 0, .height = 0, .image = PictureBytes::BuildRgbaPng(side, side, pixels)}});
}

Bytes LyingIconFile()
{
    PictureBytes::IconDibLayout layout;
    layout.width = LargestSide;
    layout.height = LargestSide;
    return PictureBytes::BuildIconFile({{.width = 0, .height = 0, .image = PictureBytes::BuildIconDib(layout)}});
}

Bytes LyingPngIconFile()
{
    const Bytes png = PictureBytes::BuildPng(LargestSide, LargestSide, PictureBytes::ZlibZeros(166'000'000));
    return PictureBytes::BuildIconFile({{.width = 0, .height = 0, .image = png}});
}

}  // namespace

void WriteInputs(const fs::path& root, MemoryInputs memory)
{
    WriteFile(root / EightBitSmall, EightBit(256, 0));
    WriteFile(root / EightBitLarge, EightBit(4096, 0));
    WriteFile(root / FourBitSmall, FourBit(256));
    WriteFile(root / TwentyFourBitSmall, TwentyFourBit(256));
    WriteFile(root / TwentyFourBitLarge, TwentyFourBit(4096));
    WriteFile(root / RunLengthSmall, RunLength(256));
    WriteFile(root / CoreHeaderSmall, CoreHeader(256));
    for (int entries : {SmallWalkEntries, LargeWalkEntries})
        for (int k = 0; k < entries; ++k)
            WriteFile(WalkFolder(root, entries) / "genew" / Sprite(k), EightBit(256, k));
    fs::create_directories(WalkFolder(root, RealWindowWalkEntries) / "genew");
    for (int k = 0; k < RealWindowWalkEntries; ++k)
        fs::create_hard_link(WalkFolder(root, LargeWalkEntries) / "genew" / Sprite(k % LargeWalkEntries),
                             WalkFolder(root, RealWindowWalkEntries) / "genew" / Sprite(k));
    for (int k = 0; k < ExtractionEntries; ++k)
        WriteFile(root / ExtractionFolder / Sprite(k), EightBit(256, k));
    fs::create_directories(DeepFloorFolder(root));
    for (int k = 0; k < FloorEntries; ++k) {
        const fs::path file = root / FloorFolder / Sprite(k);
        WriteHeadAndTable(file, EightBit(256, k));
        fs::create_hard_link(file, DeepFloorFolder(root) / Sprite(k));
    }
    if (memory == MemoryInputs::Write) {
        WriteLargest(root / EightBitLargest);
        WriteFile(root / AbsurdHeader, BuildBitmapFile({.width = 1000000,
                                                        .height = 1000000,
                                                        .colorTable = DistinctTable(256),
                                                        .pixels = std::vector<std::uint8_t>(4096, 7)}));
        WriteFile(root / TruncatedHeader, Bytes{'B', 'M', 0});
        WriteFile(root / TruncatedLargest,
                  BuildBitmapFile({.width = LargestSide, .height = LargestSide, .colorTable = DistinctTable(256)}));
        WriteFile(root / LyingIcon, LyingIconFile());
        WriteFile(root / LyingPngIcon, LyingPngIconFile());
        WriteFile(root / LargestIcon, LargestIconFile());
        WriteFile(root / LargestPngIcon, LargestPngIconFile());
    }
}

std::vector<fs::path> FilesOf(const fs::path& folder)
{
    std::vector<fs::path> files;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return files;
    while (const dirent* entry = ::readdir(directory))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            files.push_back(folder / entry->d_name);
    ::closedir(directory);
    return files;
}

}  // namespace BenchInputs
