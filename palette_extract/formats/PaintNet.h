// Paint.NET's palette text: lines of ';' comments and of one AARRGGBB colour
// each, in hexadecimal.
#pragma once

#include "FormatUnit.h"

namespace PaintNet {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

// The first line that Paint.NET writes: "; paint.net Palette File".
bool HasSignature(std::span<const std::uint8_t> head);
// A text that starts as a Paint.NET palette does, with a ';' comment or an
// AARRGGBB line: what a .txt must show to be read as one.
bool LooksLikeOne(std::span<const std::uint8_t> head);

}  // namespace PaintNet
