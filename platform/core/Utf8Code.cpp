/*
 * Turns codes into UTF-8 bytes and back, one code a call, with no state kept between calls. The
 * writer appends to the caller's string. The reader checks the sequence at a given place and
 * returns its length, by which a loop moves on; at 0 the loop must step over the byte itself.
 */
#include "Utf8Code.h"

void AppendUtf8Code(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9 becomes 0xC3 0xA9: its top bits, 3, go into the lead byte and its low six, 0x29,
        // into the next.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::size_t Utf8CodeAt(std::string_view text, std::size_t at, std::uint32_t& code)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // Read before any length check, so at must lie inside the text.
    const unsigned lead = byte(at);
    // The lead byte tells the length and the code's first bits.
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    // Overlong forms, and codes past the last one, are no UTF-8.
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // The bytes E0 80 AF give 0x2F, below 0x800, and so return 0. The code may have been changed
    // by then, so only the length tells success.
    return code >= least && code <= 0x10FFFF ? length : 0;
}
