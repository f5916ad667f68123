// The report text; the modes that print it are in ExtractCommand.cpp.
#include "ExtractReport.h"

#include "ColourText.h"
#include "Crc32.h"
#include "Exceptions.h"
#include "PaletteFormats.h"
#include "Unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <ostream>
#include <span>
#include <utility>

namespace {

const char* KindName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Bitmap:
        return "bitmap";
    case PictureKind::Icon:
        return "icon";
    case PictureKind::Metafile:
        break;
    }
    return "metafile";
}

std::string CompressionName(BitmapCompression compression)
{
    switch (compression) {
    case BitmapCompression::Rgb:
        return "BI_RGB";
    case BitmapCompression::RunLength8:
        return "BI_RLE8";
    case BitmapCompression::RunLength4:
        return "BI_RLE4";
    case BitmapCompression::BitFields:
        return "BI_BITFIELDS";
    }
    return std::to_string(static_cast<std::uint32_t>(compression));
}

std::string HeaderKindName(const DibHeader& header)
{
    return header.version == BitmapHeaderVersion::Core ? "core" : "info";
}

}  // namespace

std::string ColourTextOrNone(const std::vector<RGBQUAD>& table, std::size_t index)
{
    return index < table.size() ? ColourText(table[index]) : "none";
}

std::string TableDigest(const std::vector<RGBQUAD>& table)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table.data());
    const std::uint32_t crc = Crc32(std::span(bytes, table.size() * sizeof(RGBQUAD)));
    std::string text(8, '0');
    for (int digit = 7, shift = 0; digit >= 0; --digit, shift += 4)
        text[digit] = "0123456789abcdef"[(crc >> shift) & 0xF];
    return text;
}

namespace {

// A control character's bytes at text[at]: 1 for C0 and DEL, 2 for a UTF-8
// C1 control (U+0080 to U+009F, which some terminals obey as escapes), else 0.
std::size_t ControlLength(std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F)
        return 1;
    const bool c1 = byte == 0xC2 && at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0x80;
    return c1 ? 2 : 0;
}

}  // namespace

void AppendShownText(std::string& out, std::string_view text, NonUtf8Bytes nonUtf8)
{
    std::size_t plain = 0;  // the start of the bytes not yet appended
    for (std::size_t at = 0; at < text.size();) {
        std::size_t control = ControlLength(text, at);
        if (control == 0 && nonUtf8 == NonUtf8Bytes::Escaped && static_cast<unsigned char>(text[at]) >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text, at);
            if (length != 0) {
                at += length;
                continue;
            }
            control = 1;
        }
        if (control == 0) {
            ++at;
            continue;
        }
        out.append(text.substr(plain, at - plain));
        for (const std::size_t end = at + control; at < end; ++at) {
            const char c = text[at];
            if (c == '\t' || c == '\n' || c == '\r') {
                out += '\\';
                out += c == '\t' ? 't' : c == '\n' ? 'n' : 'r';
            } else {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
                out += escaped;
            }
        }
        plain = at;
    }
    out.append(text.substr(plain));
}

std::string ShownText(std::string_view text)
{
    std::string shown;
    AppendShownText(shown, text);
    return shown;
}

std::string FailureText(const std::exception& error)
{
    if (const auto* system = dynamic_cast<const EOSError*>(&error))
        return FailureDisplayText(SysErrorMessage(system->ErrorCode));
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return FailureDisplayText(SysErrorMessage(OutOfMemoryErrorCode()));
    return FailureDisplayText(error);
}

std::string ShownFailure(const std::exception& error)
{
    return ShownText(FailureText(error));
}

std::string JsonString(const std::string& bytes)
{
    std::string json = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, at);
        const char c = bytes[at];
        char escaped[7];
        if (length == 0) {
            std::snprintf(escaped, sizeof escaped, "\\udc%02x", static_cast<unsigned char>(c));
            json += escaped;
            ++at;
        } else if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
            ++at;
        } else if (const std::size_t control = ControlLength(bytes, at); control != 0) {
            // U+0080 to U+009F: the low six bits of the second byte over 0x80.
            const unsigned code = control == 1 ? static_cast<unsigned char>(c) : 0x80 | (bytes[at + 1] & 0x3F);
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            json += escaped;
            at += control;
        } else {
            json.append(bytes, at, length);
            at += length;
        }
    }
    return json + "\"";
}

std::string ListLine(const std::string& name, const PictureColorTable& picture)
{
    // Appended in one string: a listing of a folder makes thousands of these lines.
    std::string line;
    line.reserve(name.size() + 112);
    AppendShownText(line, name);
    line += ": ";
    line += KindName(picture.kind);
    if (picture.kind != PictureKind::Bitmap)
        return line += ", no colour table\n";
    if (!picture.header)
        return line += ", empty file, 0 entries\n";
    const DibHeader& header = *picture.header;
    line += ", ";
    line += std::to_string(header.bitCount);
    line += " bpp, ";
    line += HeaderKindName(header);
    line += " header (";
    line += std::to_string(header.size);
    line += " bytes), ";
    line += CompressionName(header.compression);
    line += ", ";
    line += std::to_string(picture.colorTable.size());
    line += " entries, crc32 ";
    line += TableDigest(picture.colorTable);
    line += '\n';
    return line;
}

std::string ListObject(const std::string& name, const PictureColorTable& picture)
{
    std::string object = "{\"name\": " + JsonString(name) + ", \"kind\": \"" + KindName(picture.kind) + "\"";
    if (picture.header) {
        const DibHeader& header = *picture.header;
        object += ", \"bitsPerPixel\": " + std::to_string(header.bitCount) + ", \"header\": \"" +
                  HeaderKindName(header) + "\", \"headerSize\": " + std::to_string(header.size) +
                  ", \"compression\": \"" + CompressionName(header.compression) + "\"";
    }
    return object + ", \"entries\": " + std::to_string(picture.colorTable.size()) + ", \"crc32\": \"" +
           TableDigest(picture.colorTable) + "\"}";
}

std::string ListLine(const std::string& name, const PaletteInput& input)
{
    const std::string detail = input.detail.empty() ? "" : ", " + input.detail;
    std::string transparency;
    if (const std::optional<std::size_t> index = TransparentIndexOf(input.alpha)) {
        transparency = ", transparent index " + std::to_string(*index);
    } else if (!input.alpha.empty()) {
        transparency = ", alpha";
        for (const std::uint8_t alpha : input.alpha) {
            char digits[4];
            std::snprintf(digits, sizeof digits, " %02x", alpha);
            transparency += digits;
        }
    }
    return ShownText(name) + ": " + InputKindName(input.kind) + detail + ", " + std::to_string(input.table.size()) +
           " entries, crc32 " + TableDigest(input.table) + transparency + "\n";
}

std::string ListObject(const std::string& name, const PaletteInput& input)
{
    const std::string detail = input.detail.empty() ? "" : ", \"detail\": " + JsonString(input.detail);
    std::string transparency;
    if (const std::optional<std::size_t> index = TransparentIndexOf(input.alpha)) {
        transparency = ", \"transparentIndex\": " + std::to_string(*index);
    } else if (!input.alpha.empty()) {
        transparency = ", \"alpha\": [";
        for (std::size_t k = 0; k < input.alpha.size(); ++k)
            transparency += (k == 0 ? "" : ", ") + std::to_string(input.alpha[k]);
        transparency += "]";
    }
    return "{\"name\": " + JsonString(name) + ", \"kind\": \"" + InputKindName(input.kind) + "\"" + detail +
           ", \"entries\": " + std::to_string(input.table.size()) + ", \"crc32\": \"" + TableDigest(input.table) +
           "\"" + transparency + "}";
}

std::string ListFailureObject(const std::string& name, const std::string& message)
{
    return "{\"name\": " + JsonString(name) + ", \"error\": " + JsonString(message) + "}";
}

std::string GroupCountLine(std::size_t groups)
{
    return groups == 1 ? "1 table:\n" : std::to_string(groups) + " different tables:\n";
}

std::string GroupLine(std::size_t number, const std::vector<RGBQUAD>& table, const std::vector<std::string>& names)
{
    std::string line = "  " + std::to_string(number) + ": " + std::to_string(table.size()) + " entries, crc32 " +
                       TableDigest(table) + ":";
    for (const std::string& name : names) {
        line += ' ';
        AppendShownText(line, name);
    }
    return line + "\n";
}

std::vector<std::size_t> DifferingEntries(const std::vector<RGBQUAD>& first, const std::vector<RGBQUAD>& second)
{
    std::vector<std::size_t> differing;
    for (std::size_t k = 0; k < std::max(first.size(), second.size()); ++k)
        if (k >= first.size() || k >= second.size() || first[k] != second[k])
            differing.push_back(k);
    return differing;
}

std::string Differences(const std::vector<RGBQUAD>& first, const std::vector<RGBQUAD>& second)
{
    std::string lines;
    const std::vector<std::size_t> differing = DifferingEntries(first, second);
    const std::size_t count = differing.size();
    for (const std::size_t k : differing) {
        const bool inBoth = k < first.size() && k < second.size();
        lines += "    " + std::to_string(k) + ": " + ColourTextOrNone(first, k) + " " + ColourTextOrNone(second, k);
        // The fourth byte is part of the table too; say so when only it differs from the colours.
        if (inBoth && first[k].rgbReserved != second[k].rgbReserved) {
            char reserved[32];
            std::snprintf(reserved, sizeof reserved, " (reserved %02X %02X)", first[k].rgbReserved,
                          second[k].rgbReserved);
            lines += reserved;
        }
        lines += "\n";
    }
    return std::to_string(count) + (count == 1 ? " entry differs\n" : " entries differ\n") + lines;
}

// Big enough that a listing costs few writes, small enough that a report
// of any length holds little of itself.
constexpr std::size_t ReportPiece = 64 << 10;

ReportWriter::ReportWriter(std::string destination, std::ostream& out,
                           std::function<void(const std::exception&)> failed)
    : destination_(std::move(destination)), out_(out), failed_(std::move(failed))
{
}

void ReportWriter::Line(const std::string& line)
{
    if (!ToFile()) {
        // Flushed with the next message or at the end: one write per line
        // would cost a listing of a big folder as much as its reads.
        out_ << line;
        return;
    }
    pending_ += line;
    if (pending_.size() >= ReportPiece)
        Send();
}

void ReportWriter::Send()
{
    if (fileFailed_) {
        pending_.clear();
        return;
    }
    try {
        if (!file_)
            file_.emplace(destination_);
        file_->Append(std::span(reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size()));
    } catch (const std::exception& error) {
        failed_(error);
        fileFailed_ = true;
    }
    pending_.clear();
}

void ReportWriter::Finish()
{
    if (!ToFile())
        return;
    Send();
    if (fileFailed_)
        return;
    try {
        file_->Commit();
    } catch (const std::exception& error) {
        failed_(error);
    }
}
