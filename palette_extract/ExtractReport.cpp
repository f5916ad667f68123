// The report text; the modes that print it are in ExtractCommand.cpp.
#include "ExtractReport.h"

#include "ByteSource.h"
#include "ColourText.h"
#include "PaletteFormats.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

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

// The CRC-32 of the entries as a palette file holds them, four bytes each.
std::string TableDigest(const std::vector<RGBQUAD>& table)
{
    // Slicing by 8: eight independent lookups for every eight bytes, where
    // the plain CRC takes eight dependent steps for each byte; a listing of
    // a folder of sprites spent most of its time here.
    static const auto slices = [] {
        std::array<std::array<std::uint32_t, 256>, 8> tables{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t crc = n;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            tables[0][n] = crc;
        }
        for (std::uint32_t n = 0; n < 256; ++n)
            for (std::size_t k = 1; k < tables.size(); ++k)
                tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
        return tables;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table.data());
    const std::size_t size = table.size() * sizeof(RGBQUAD);
    std::size_t k = 0;
    for (; k + 8 <= size; k += 8) {
        const std::uint32_t low = crc ^ ReadUInt32(bytes + k);
        crc = slices[7][low & 0xFF] ^ slices[6][(low >> 8) & 0xFF] ^ slices[5][(low >> 16) & 0xFF] ^
              slices[4][low >> 24] ^ slices[3][bytes[k + 4]] ^ slices[2][bytes[k + 5]] ^ slices[1][bytes[k + 6]] ^
              slices[0][bytes[k + 7]];
    }
    for (; k < size; ++k)
        crc = slices[0][(crc ^ bytes[k]) & 0xFF] ^ (crc >> 8);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc ^ 0xFFFFFFFFu);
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
