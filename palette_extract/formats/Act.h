// Adobe Color Table: 256 entries of red, green, blue; in the 772-byte form a
// big-endian count of the entries in use and a transparent index follow,
// 0xFFFF for none. No signature: its name and size tell it.
#pragma once

#include "FormatUnit.h"

namespace Act {

// Its row in the table of formats: its name, reader, writer and what it keeps.
extern const FormatUnit Unit;

inline constexpr std::uint64_t WithCountFileSize = 772;

// The four bytes past the entries name a count of 1 to 256.
bool HasCountTrailer(const FileFacts& file);

}  // namespace Act
