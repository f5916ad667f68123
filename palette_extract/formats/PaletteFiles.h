// What the units of the palette file formats share: their name in messages,
// the lines and numbers of the text formats, the exact sizes of the formats
// without a header, and the bytes and text that the writers append.
#pragma once

#include "ByteSource.h"
#include "PaletteInputTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace PaletteFiles {

// What a reader's refusal calls the file: "Palette file is not valid (...)".
inline constexpr const char* PaletteFile = "Palette file";

bool StartsWith(std::span<const std::uint8_t> head, std::string_view text);
// The first bytes of a text without the UTF-8 byte-order mark that editors
// on Windows put first, for the text formats' signatures.
std::span<const std::uint8_t> WithoutByteOrderMark(std::span<const std::uint8_t> head);

// ---- Reading text ----

// The whole file as text, refused past Limits::MaxPaletteTextBytes, without
// a UTF-8 byte-order mark at its start.
std::string ReadText(const ByteSource& source);
// The text split into lines at LF with any CR before it dropped.
std::vector<std::string_view> Lines(const std::string& text);
bool IsBlank(char c);
std::string_view TrimmedStart(std::string_view text);
std::string_view Trimmed(std::string_view text);
// A decimal number at the start of text (after blanks), which it then leaves out.
std::optional<unsigned> TakeNumber(std::string_view& text);
// Red, green and blue of 0 to 255 at the start of a line, then a blank or
// the end; what follows them is left in line.
std::optional<RGBQUAD> TakeColour(std::string_view& line);
// The bytes of text, two hexadecimal digits each, when that is all it holds.
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text, std::size_t count);
// "line 3", for the line of index 2.
std::string LineName(std::size_t index);
// How a text of one hexadecimal colour a line sets its lines out.
struct HexColourText {
    std::size_t bytes;  // of each colour
    const char* shape;  // a colour line as messages name it: "RRGGBB"
    char comment = 0;   // a line that starts with it is passed over; 0 for none
    char prefix = 0;    // may stand before a colour; 0 for none
};
// The colours of such a text, blank lines passed over; a line that is no
// colour refuses the file.
std::vector<std::vector<std::uint8_t>> HexColourLines(const ByteSource& source, const HexColourText& text);

// ---- Reading the formats without a header ----

// The bytes of a format that only its exact size tells.
std::vector<std::uint8_t> WholeFileOfSize(const ByteSource& source, std::uint64_t size);

// ---- Writing ----

void AppendText(std::vector<std::uint8_t>& bytes, std::string_view text);
void AppendUInt16LittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value);
void AppendUInt32LittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value);
void AppendUInt16BigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value);
void AppendUInt32BigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value);
// Red, green and blue, a byte each.
void AppendRedGreenBlue(std::vector<std::uint8_t>& bytes, const RGBQUAD& entry);
// Two hexadecimal digits of value, from digits ("0123456789abcdef").
std::string HexByte(std::uint8_t value, const char* digits);
// "R G B" in decimal, as the text formats give an entry; not the "#RRGGBB"
// of ColourText.h, which the reports show.
std::string DecimalChannels(const RGBQUAD& entry);
// A name for a one-line header field: no line breaks or other control characters.
std::string OneLine(std::string_view name);

}  // namespace PaletteFiles
