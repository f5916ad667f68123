// PNG images, as icon files carry them for their larger sizes, and TGA and
// GIF pictures for palette-extract --used. The decoding itself is
// stb_image's, kept to one translation unit of its own.
#pragma once

#include "Raster.h"

#include <cstdint>
#include <optional>
#include <span>

// Whether the bytes start with the eight-byte PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> bytes);

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size from the IHDR chunk, which must come first; nothing when there is
// none or it names no picture.
std::optional<PngSize> ReadPngSize(std::span<const std::uint8_t> bytes);

// Decodes a whole PNG to 0xAARRGGBB pixels. Gives nothing for data that is
// not a PNG or is damaged, and for a header that claims more than
// Limits::MaxPixels pixels, which is refused before anything is allocated.
// Raises EOSError only when the memory for an honest picture cannot be had.
std::optional<Raster> DecodePng(std::span<const std::uint8_t> bytes);

// A TGA picture, or the first frame of a GIF, decoded by the same stb with
// the same caps: 0xAARRGGBB pixels, or nothing for data it does not take.
std::optional<Raster> DecodeTgaOrGif(std::span<const std::uint8_t> bytes);
