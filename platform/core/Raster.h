// A picture in memory: 32-bit pixels, top row first, each 0xAARRGGBB.
// Bitmaps are opaque (alpha 255); icons carry real alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// How a raster's pixels go back to the system: by delete[], or unmapped.
struct RasterRelease {
    std::size_t mappedBytes = 0;
    void operator()(std::uint32_t* pixels) const;
};

class Raster {
public:
    Raster() = default;
    // Every pixel starts as fill. Raises EOSError with the system's
    // out-of-memory code when width * height passes Limits::MaxPixels or
    // the memory cannot be had. Where the system allows, a large raster's
    // pixels cost memory only once they are written, so that the rows a
    // short file lacks take none.
    Raster(int width, int height, std::uint32_t fill);

    // The same checks, with the pixels left unset: for a decoder that writes
    // every one of them, so that a large picture is not written twice.
    static Raster Unfilled(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    std::uint32_t* Row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
    std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    std::span<const std::uint32_t> Pixels() const
    {
        return {pixels_.get(), static_cast<std::size_t>(width_) * height_};
    }

    static constexpr std::uint32_t Opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        return 0xFF000000u | (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
    }

private:
    enum class Start { Filled, Unfilled };
    Raster(int width, int height, std::uint32_t fill, Start start);

    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<std::uint32_t[], RasterRelease> pixels_;
};
