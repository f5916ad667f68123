/*
 * Supplies the parsing and output steps that the palette formats are built from. Text goes from
 * ReadText, which caps its size and drops the byte-order mark, through Lines into views of single
 * lines. The Take functions consume what they parse from the front of the caller's view, so
 * successive calls move along a line and the caller can inspect the rest. Single conversions
 * report bad text with an empty optional and leave the refusal to the caller, while HexColourLines
 * refuses the file itself and names the line. The Append functions add to the end of the caller's
 * buffer.
 */
#include "PaletteFiles.h"

#include "InputBytes.h"
#include "Limits.h"

#include <algorithm>
#include <charconv>
#include <cstring>

using namespace InputBytes;

namespace PaletteFiles {

bool StartsWith(std::span<const std::uint8_t> head, std::string_view text)
{
    // The size test comes first so that memcmp never reads past a short head.
    return head.size() >= text.size() && std::memcmp(head.data(), text.data(), text.size()) == 0;
}

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::span<const std::uint8_t> WithoutByteOrderMark(std::span<const std::uint8_t> head)
{
    return StartsWith(head, ByteOrderMark) ? head.subspan(ByteOrderMark.size()) : head;
}

// The views point into text, which must outlive them and stay unchanged. A final line end adds no
// empty line: "a\r\nb\n" gives "a" and "b", whereas "a\n\nb" gives an empty line in the middle, so
// that indices still match the line numbers in messages.
std::vector<std::string_view> Lines(const std::string& text)
{
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::string ReadText(const ByteSource& source)
{
    // Tested before anything is read, so an oversized file costs no memory. The shift by 20 turns
    // bytes into MiB for the message.
    if (source.Size() > Limits::MaxPaletteTextBytes)
        RaiseInvalid(PaletteFile, "a text of more than " + std::to_string(Limits::MaxPaletteTextBytes >> 20) + " MiB");
    const std::vector<std::uint8_t> bytes = ReadRange(source, 0, static_cast<std::size_t>(source.Size()));
    const std::span<const std::uint8_t> text = WithoutByteOrderMark(bytes);
    return std::string(text.begin(), text.end());
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimmedStart(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// Leading blanks are removed even when no number follows; otherwise a failure leaves text as it
// was. from_chars accepts no sign for an unsigned value and reports overflow as an error, so "-1",
// "+1" and a number beyond unsigned all give nullopt.
std::optional<unsigned> TakeNumber(std::string_view& text)
{
    text = TrimmedStart(text);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

std::optional<RGBQUAD> TakeColour(std::string_view& line)
{
    // Each channel is taken only if the one before it was found, so a missing one makes blue empty
    // too. On failure line may already have lost some numbers, and callers should not parse it
    // again.
    const std::optional<unsigned> red = TakeNumber(line);
    const std::optional<unsigned> green = red ? TakeNumber(line) : std::nullopt;
    const std::optional<unsigned> blue = green ? TakeNumber(line) : std::nullopt;
    if (!blue || *red > 255 || *green > 255 || *blue > 255)
        return std::nullopt;
    // Stops a number from running into other text: "10 20 30x" is refused, while "10 20 30 x"
    // leaves " x" in line.
    if (!line.empty() && !IsBlank(line.front()))
        return std::nullopt;
    return RGBQUAD{static_cast<std::uint8_t>(*blue), static_cast<std::uint8_t>(*green), static_cast<std::uint8_t>(*red),
                   0};
}

std::string_view Trimmed(std::string_view text)
{
    text = TrimmedStart(text);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

std::optional<std::uint8_t> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text, std::size_t count)
{
    // With the length settled here, the loop can read two characters per byte without further
    // checks; odd lengths fail too.
    if (text.size() != 2 * count)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < count; ++k) {
        const std::optional<std::uint8_t> high = HexDigit(text[2 * k]);
        const std::optional<std::uint8_t> low = HexDigit(text[2 * k + 1]);
        if (!high || !low)
            return std::nullopt;
        // The first digit is the upper half: "3C" gives 3 and 12, so 3 * 16 + 12 = 60.
        bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
    }
    return bytes;
}

std::string LineName(std::size_t index)
{
    return "line " + std::to_string(index + 1);
}

std::vector<std::vector<std::uint8_t>> HexColourLines(const ByteSource& source, const HexColourText& format)
{
    const std::string text = ReadText(source);
    const std::vector<std::string_view> lines = Lines(text);
    std::vector<std::vector<std::uint8_t>> colours;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string_view line = Trimmed(lines[k]);
        // Passing over empty lines also makes the calls of front() valid, here and for the prefix
        // below.
        if (line.empty() || (format.comment != 0 && line.front() == format.comment))
            continue;
        // At most one prefix is removed, and it is optional: "#102030" and "102030" give the same
        // bytes, while "##102030" is left with seven characters and is refused.
        if (format.prefix != 0 && line.front() == format.prefix)
            line.remove_prefix(1);
        std::optional<std::vector<std::uint8_t>> bytes = HexBytes(line, format.bytes);
        if (!bytes)
            RaiseInvalid(PaletteFile, LineName(k) + " is not \"" + format.shape + "\"");
        colours.push_back(std::move(*bytes));
    }
    // Counted whole, so that the refusal says how many; the text's cap bounds them.
    RequireFitsPalette(PaletteFile, colours.size());
    return colours;
}

std::vector<std::uint8_t> WholeFileOfSize(const ByteSource& source, std::uint64_t size)
{
    if (source.Size() != size)
        RaiseInvalid(PaletteFile, std::to_string(source.Size()) + " bytes, not " + std::to_string(size));
    return ReadRange(source, 0, static_cast<std::size_t>(size));
}

void AppendText(std::vector<std::uint8_t>& bytes, std::string_view text)
{
    for (const char c : text)
        bytes.push_back(static_cast<std::uint8_t>(c));
}

// Low byte first, so 0x1234 is appended as 34 12. Bits above the lowest 16 are dropped without an
// error.
void AppendUInt16LittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.push_back(value & 0xFF);
    bytes.push_back((value >> 8) & 0xFF);
}

// The low half goes first, so 0x12345678 becomes 78 56 34 12.
void AppendUInt32LittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    AppendUInt16LittleEndian(bytes, value & 0xFFFF);
    AppendUInt16LittleEndian(bytes, value >> 16);
}

void AppendUInt16BigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.push_back((value >> 8) & 0xFF);
    bytes.push_back(value & 0xFF);
}

// The high half goes first, so 0x12345678 becomes 12 34 56 78.
void AppendUInt32BigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    AppendUInt16BigEndian(bytes, value >> 16);
    AppendUInt16BigEndian(bytes, value & 0xFFFF);
}

void AppendRedGreenBlue(std::vector<std::uint8_t>& bytes, const RGBQUAD& entry)
{
    bytes.push_back(entry.rgbRed);
    bytes.push_back(entry.rgbGreen);
    bytes.push_back(entry.rgbBlue);
}

// The upper four bits pick the first digit: 0x3C gives "3c" or "3C", by the case of digits, which
// must hold 16 characters.
std::string HexByte(std::uint8_t value, const char* digits)
{
    return {digits[value >> 4], digits[value & 0xF]};
}

std::string DecimalChannels(const RGBQUAD& entry)
{
    return std::to_string(entry.rgbRed) + " " + std::to_string(entry.rgbGreen) + " " + std::to_string(entry.rgbBlue);
}

std::string OneLine(std::string_view name)
{
    std::string line(name);
    // The cast keeps UTF-8 intact: where char is signed, bytes from 0x80 up are negative and would
    // pass as less than 0x20. Each control character becomes one space, so a CR and LF pair leaves
    // two.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return line;
}

}  // namespace PaletteFiles
