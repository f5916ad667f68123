// Writes a few sample bitmaps into a folder, so that a first Load has
// something to show: 8 bits with 256 and with 64 colours, 4 bits, 1 bit, and
// one with the 12-byte core header.
#include "BitmapBuilder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace BitmapBuilder;

namespace {

std::uint8_t Clamp(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

// Rows of indices, bottom row first, each padded to four bytes.
template <class IndexAt>
std::vector<std::uint8_t> PackedRows(int width, int height, int bitCount, IndexAt indexAt)
{
    const auto stride = static_cast<std::size_t>(RowStride(std::uint64_t(width), unsigned(bitCount)));
    std::vector<std::uint8_t> rows(stride * height, 0);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const unsigned index = indexAt(x, y);
            const int bit = x * bitCount;
            rows[std::size_t(row) * stride + bit / 8] |= std::uint8_t(index << (8 - bitCount - bit % 8));
        }
    }
    return rows;
}

Bytes Sunset()
{
    std::vector<RGBQUAD> table(256);
    for (int k = 0; k < 256; ++k) {
        const double t = k / 255.0;
        table[k] = RGBQUAD{Clamp(120 * (1 - t) + 40 * t), Clamp(30 + 170 * t * t), Clamp(60 + 195 * std::sqrt(t)), 0};
    }
    auto index = [](int x, int y) {
        const double ripple = std::sin(x / 9.0) * 12 + std::cos(y / 13.0) * 12;
        return unsigned(std::lround(std::fmin(255.0, std::fmax(0.0, 255.0 - y + ripple))));
    };
    return BuildBitmapFile(
        {.width = 320, .height = 240, .bitCount = 8, .colorTable = table, .pixels = PackedRows(320, 240, 8, index)});
}

Bytes Sea64()
{
    std::vector<RGBQUAD> table(64);
    for (int k = 0; k < 64; ++k)
        table[k] = RGBQUAD{Clamp(90 + 2.6 * k), Clamp(40 + 2.8 * k), Clamp(10 + 0.8 * k), 0};
    auto index = [](int x, int y) { return unsigned((x * 3 + y * 2 + (x * y) / 40) % 64); };
    return BuildBitmapFile({.width = 200,
                            .height = 150,
                            .bitCount = 8,
                            .colorsUsed = 64,
                            .colorTable = table,
                            .pixels = PackedRows(200, 150, 8, index)});
}

Bytes Classic16()
{
    // The sixteen colours of the classic display adapter.
    const std::uint8_t rgb[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                     {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                     {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                     {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    std::vector<RGBQUAD> table;
    for (const auto& c : rgb)
        table.push_back(RGBQUAD{c[2], c[1], c[0], 0});
    auto index = [](int x, int y) { return unsigned(((x / 16) + (y / 16)) % 16); };
    return BuildBitmapFile(
        {.width = 128, .height = 128, .bitCount = 4, .colorTable = table, .pixels = PackedRows(128, 128, 4, index)});
}

Bytes Mono()
{
    const std::vector<RGBQUAD> table = {RGBQUAD{96, 32, 16, 0}, RGBQUAD{64, 224, 255, 0}};
    auto index = [](int x, int y) {
        const int dx = x - 48;
        const int dy = y - 48;
        return unsigned((dx * dx + dy * dy) / 64 % 2);
    };
    return BuildBitmapFile(
        {.width = 96, .height = 96, .bitCount = 1, .colorTable = table, .pixels = PackedRows(96, 96, 1, index)});
}

Bytes GreyCore()
{
    std::vector<RGBQUAD> table(256);
    for (int k = 0; k < 256; ++k)
        table[k] = RGBQUAD{std::uint8_t(k), std::uint8_t(k), std::uint8_t(k), 0};
    auto index = [](int x, int y) { return unsigned((x + y) * 255 / (159 + 119)); };
    return BuildBitmapFile({.width = 160,
                            .height = 120,
                            .bitCount = 8,
                            .headerSize = 12,
                            .colorTable = table,
                            .pixels = PackedRows(160, 120, 8, index)});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make-samples FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::pair<const char*, Bytes> samples[] = {
        {"sunset-8bit-256.bmp", Sunset()}, {"sea-8bit-64.bmp", Sea64()},         {"classic-4bit.bmp", Classic16()},
        {"rings-1bit.bmp", Mono()},        {"grey-core-header.bmp", GreyCore()},
    };
    for (const auto& [name, bytes] : samples) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::cerr << "make-samples: cannot write " << (folder / name).string() << "\n";
            return 1;
        }
    }
    return 0;
}
