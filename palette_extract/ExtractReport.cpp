// The report text; the modes that print it are in ExtractCommand.cpp.
#include "ExtractReport.h"

#include "ColourText.h"
#include "Crc32.h"
#include "PaletteFormats.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>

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
    return header.Kind() == BitmapHeaderKind::Core ? "core" : "info";
}

// The entry's colour, or "none" past the end of a shorter table.
std::string ColourTextOrNone(const std::vector<RGBQUAD>& table, std::size_t index)
{
    return index < table.size() ? ColourText(table[index]) : "none";
}

}  // namespace

std::string TableDigest(const std::vector<RGBQUAD>& table)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table.data());
    char text[9];
    std::snprintf(text, sizeof text, "%08x", Crc32(std::span(bytes, table.size() * sizeof(RGBQUAD))));
    return text;
}

std::string JsonString(const std::string& bytes)
{
    std::string json = "\"";
    for (const char c : AsUtf8(bytes)) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (code < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string ListLine(const std::string& name, const PictureColorTable& picture)
{
    std::string line = name + ": " + KindName(picture.kind);
    if (picture.kind != PictureKind::Bitmap)
        return line + ", no colour table\n";
    if (!picture.header)
        return line + ", empty file, 0 entries\n";
    const DibHeader& header = *picture.header;
    return line + ", " + std::to_string(header.bitCount) + " bpp, " + HeaderKindName(header) + " header (" +
           std::to_string(header.size) + " bytes), " + CompressionName(header.compression) + ", " +
           std::to_string(picture.colorTable.size()) + " entries, crc32 " + TableDigest(picture.colorTable) + "\n";
}

std::string ListObject(const std::string& name, const PictureColorTable& picture)
{
    std::string object = "{\"name\": " + JsonString(name) + ", \"kind\": \"" + KindName(picture.kind) + "\"";
    if (picture.header) {
        const DibHeader& header = *picture.header;
        object += ", \"bitsPerPixel\": " + std::to_string(header.bitCount) + ", \"header\": \"" + HeaderKindName(header) +
                  "\", \"headerSize\": " + std::to_string(header.size) + ", \"compression\": \"" +
                  CompressionName(header.compression) + "\"";
    }
    return object + ", \"entries\": " + std::to_string(picture.colorTable.size()) + ", \"crc32\": \"" +
           TableDigest(picture.colorTable) + "\"}";
}

std::string ListLine(const std::string& name, const PaletteInput& input)
{
    const std::string detail = input.detail.empty() ? "" : ", " + input.detail;
    return name + ": " + InputKindName(input.kind) + detail + ", " + std::to_string(input.table.size()) + " entries, crc32 " +
           TableDigest(input.table) + "\n";
}

std::string ListObject(const std::string& name, const PaletteInput& input)
{
    const std::string detail = input.detail.empty() ? "" : ", \"detail\": " + JsonString(input.detail);
    return "{\"name\": " + JsonString(name) + ", \"kind\": \"" + InputKindName(input.kind) + "\"" + detail +
           ", \"entries\": " + std::to_string(input.table.size()) + ", \"crc32\": \"" + TableDigest(input.table) + "\"}";
}

std::string ListFailureObject(const std::string& name, const std::string& message)
{
    return "{\"name\": " + JsonString(name) + ", \"error\": " + JsonString(message) + "}";
}

std::string JsonArray(const std::vector<std::string>& objects)
{
    std::string array = "[";
    for (std::size_t k = 0; k < objects.size(); ++k)
        array += (k == 0 ? "\n  " : ",\n  ") + objects[k];
    return array + (objects.empty() ? "]\n" : "\n]\n");
}

std::string GroupCountLine(std::size_t groups)
{
    return groups == 1 ? "1 table:\n" : std::to_string(groups) + " different tables:\n";
}

std::string GroupLine(std::size_t number, const std::vector<RGBQUAD>& table, const std::vector<std::string>& names)
{
    std::string line = "  " + std::to_string(number) + ": " + std::to_string(table.size()) + " entries, crc32 " +
                       TableDigest(table) + ":";
    for (const std::string& name : names)
        line += " " + name;
    return line + "\n";
}

std::string Differences(const std::vector<RGBQUAD>& first, const std::vector<RGBQUAD>& second)
{
    std::string lines;
    std::size_t count = 0;
    for (std::size_t k = 0; k < std::max(first.size(), second.size()); ++k) {
        const bool inBoth = k < first.size() && k < second.size();
        if (inBoth && first[k] == second[k])
            continue;
        ++count;
        lines += "    " + std::to_string(k) + ": " + ColourTextOrNone(first, k) + " " + ColourTextOrNone(second, k);
        // The fourth byte is part of the table too; say so when only it differs from the colours.
        if (inBoth && first[k].rgbReserved != second[k].rgbReserved) {
            char reserved[32];
            std::snprintf(reserved, sizeof reserved, " (reserved %02X %02X)", first[k].rgbReserved, second[k].rgbReserved);
            lines += reserved;
        }
        lines += "\n";
    }
    return std::to_string(count) + (count == 1 ? " entry differs\n" : " entries differ\n") + lines;
}
