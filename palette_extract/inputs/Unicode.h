// UTF-8, as the text palettes and the reports hold names, and UTF-16, as
// Adobe's swatch files do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The length of the well-formed UTF-8 sequence at text[at], or 0 where the
// byte there starts none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// UTF-16 code units as UTF-8. A lone surrogate, which no character is,
// becomes U+FFFD, so that what comes out is always valid UTF-8.
std::string Utf8OfUtf16(const std::vector<std::uint16_t>& units);

// Valid UTF-8 as UTF-16 code units, characters past U+FFFF as surrogate
// pairs. A byte that starts no UTF-8 sequence is read as Latin-1.
std::vector<std::uint16_t> Utf16OfUtf8(std::string_view text);

// Text that is valid UTF-8, with every other byte read as Latin-1, so that a
// file name from any code page fits a format that demands UTF-8.
std::string AsUtf8(std::string_view bytes);
