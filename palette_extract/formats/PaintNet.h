// Paint.NET's palette text: lines of ';' comments and of one AARRGGBB colour
// each, in hexadecimal.
#pragma once

#include "FormatUnit.h"

namespace PaintNet {

// The first line that Paint.NET writes: "; paint.net Palette File".
bool HasSignature(std::span<const std::uint8_t> head);
// A text that starts as a Paint.NET palette does, with a ';' comment or an
// AARRGGBB line: what a .txt must show to be read as one.
bool LooksLikeOne(std::span<const std::uint8_t> head);

PaletteInput Read(const ByteSource& source);
std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout layout);

inline constexpr FormatUnit Unit{.name = "paintnet",
                                 .read = Read,
                                 .write = Write,
                                 .extension = ".txt",
                                 .help = "Paint.NET's .txt, with each entry's alpha",
                                 .keeps = {.count = true, .alpha = true},
                                 .encoding = Encoding::Text};

}  // namespace PaintNet
