// The bytes of UTF-8 for one code, and the code at a place in a text: what
// the names of Windows (spelt in UTF-8) and the case-blind comparison of
// names are built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// code as one to four bytes of UTF-8. A surrogate gets its three bytes, so
// that a wide name holding a lone one is spelt without loss.
void AppendUtf8Code(std::string& out, std::uint32_t code);

// The length of the sequence at text[at] with its code in code, or 0 where
// the byte there starts none (a stray continuation byte, a cut or overlong
// sequence, a code past U+10FFFF). Surrogates are read as AppendUtf8Code
// writes them.
std::size_t Utf8CodeAt(std::string_view text, std::size_t at, std::uint32_t& code);
