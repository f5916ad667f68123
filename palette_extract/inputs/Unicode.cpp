#include "Unicode.h"

#include "Utf8Code.h"

namespace {

constexpr std::uint32_t ReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(std::uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    std::uint32_t code = 0;
    const std::size_t length = Utf8CodeAt(text, at, code);
    // Names are spelt as text here, and no character is a surrogate.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return surrogate ? 0 : length;
}

std::string Utf8OfUtf16(const std::vector<std::uint16_t>& units)
{
    std::string text;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const std::uint32_t unit = units[k];
        if (IsHighSurrogate(unit) && k + 1 < units.size() && IsLowSurrogate(units[k + 1])) {
            AppendUtf8Code(text, 0x10000 + ((unit - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8Code(text, ReplacementCharacter);
        } else {
            AppendUtf8Code(text, unit);
        }
    }
    return text;
}

std::vector<std::uint16_t> Utf16OfUtf8(std::string_view text)
{
    std::vector<std::uint16_t> units;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = static_cast<unsigned char>(text[at]);
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length > 0)
            Utf8CodeAt(text, at, code);
        at += length == 0 ? 1 : length;
        if (code < 0x10000) {
            units.push_back(static_cast<std::uint16_t>(code));
        } else {
            units.push_back(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

std::string AsUtf8(std::string_view bytes)
{
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, at);
        if (length > 0) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            const unsigned char latin1 = static_cast<unsigned char>(bytes[at++]);
            text.push_back(static_cast<char>(0xC0 | (latin1 >> 6)));
            text.push_back(static_cast<char>(0x80 | (latin1 & 0x3F)));
        }
    }
    return text;
}
