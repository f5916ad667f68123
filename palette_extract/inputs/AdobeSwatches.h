// Adobe's swatch files, read to the entries that 8-bit RGB holds exactly:
// Swatch Exchange (.ase) and Color (.aco), both big-endian, both with names.
#pragma once

#include "PaletteInput.h"

#include <span>

// "ASEF", the Swatch Exchange signature.
bool HasAseSignature(std::span<const std::uint8_t> head);

// Swatch Exchange: "ASEF", version 1.0, a count of blocks, then blocks of a
// type, a length and data: colour entries, and the starts and ends of the
// groups that gather them. An entry has a UTF-16 name, a colour model and
// 32-bit float values. RGB and Gray entries are read; CMYK and LAB ones are
// refused, since no exact conversion of them to 8-bit RGB exists.
PaletteInput ReadAsePalette(const ByteSource& source);

// Adobe Color: a version-1 section of a count and entries of a colour space
// and four 16-bit values, then, in files of Photoshop 7 and later, a version-2
// section of the same entries with their names, which is the one read. RGB,
// HSB and Gray entries are read; CMYK, Lab and the others are refused.
PaletteInput ReadAcoPalette(const ByteSource& source);

// A 16-bit channel as 8 bits: the high byte when the low byte repeats it, as
// in every value that an 8-bit one was widened to; else the nearest 8-bit value.
std::uint8_t EightBitsOfSixteen(std::uint16_t value);
