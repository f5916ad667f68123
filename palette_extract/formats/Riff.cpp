#include "Riff.h"

#include "InputBytes.h"
#include "Limits.h"
#include "PaletteFiles.h"

#include <cstring>

using namespace InputBytes;
using namespace PaletteFiles;

namespace Riff {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "Microsoft RIFF \"PAL \"";

namespace {

constexpr std::uint64_t HeaderSize = 12;  // "RIFF", the size, "PAL "
constexpr std::uint16_t LogPaletteVersion = 0x0300;

}  // namespace

bool HasSignature(std::span<const std::uint8_t> head)
{
    return StartsWith(head, "RIFF") && head.size() >= HeaderSize && std::memcmp(head.data() + 8, "PAL ", 4) == 0;
}

namespace {

PaletteInput Read(const ByteSource& source)
{
    if (!HasSignature(ReadRange(source, 0, HeaderSize)))
        RaiseInvalid(PaletteFile, "no RIFF \"PAL \" header");
    // Chunks of an id, a size and data padded to an even length; "data" holds the table.
    std::uint64_t offset = HeaderSize;
    for (std::uint32_t visited = 0; visited < Limits::MaxChunksBeforeTable; ++visited) {
        const std::vector<std::uint8_t> chunk = ReadRange(source, offset, 8);
        const std::uint32_t size = ReadUInt32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "data", 4) != 0) {
            offset += 8 + std::uint64_t{size} + (size & 1);
            continue;
        }
        if (size < 4)
            RaiseInvalid(PaletteFile, "a RIFF data chunk of " + std::to_string(size) + " bytes");
        const std::vector<std::uint8_t> logPalette = ReadRange(source, offset + 8, 4);
        if (ReadUInt16(logPalette.data()) != LogPaletteVersion)
            RaiseInvalid(PaletteFile, "palVersion " + std::to_string(ReadUInt16(logPalette.data())) + ", not 0x0300");
        const std::uint16_t count = ReadUInt16(logPalette.data() + 2);
        if (count == 0)
            throw ENoColorTable("a RIFF palette of 0 entries");
        RequireFitsPalette(PaletteFile, count);
        if (4 + 4 * std::uint64_t{count} > size)
            RaiseInvalid(PaletteFile, "palNumEntries " + std::to_string(count) + " past the data chunk");
        const std::vector<std::uint8_t> entries = ReadRange(source, offset + 12, 4 * std::size_t{count});
        std::vector<RGBQUAD> table(count);
        for (std::size_t k = 0; k < count; ++k) {
            // PALETTEENTRY: red, green, blue, then flags for how the system realises it.
            const std::uint8_t* entry = entries.data() + 4 * k;
            table[k] = RGBQUAD{entry[2], entry[1], entry[0], 0};
        }
        return PaletteInputOf(std::move(table));
    }
    RaiseInvalid(PaletteFile, "no RIFF data chunk");
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout)
{
    const std::uint32_t dataSize = 4 + 4 * palette.count;  // the LOGPALETTE: version, count, entries
    std::vector<std::uint8_t> bytes;
    bytes.reserve(20 + dataSize);
    AppendText(bytes, "RIFF");
    AppendUInt32LittleEndian(bytes, 4 + 8 + dataSize);  // the form type and the one chunk
    AppendText(bytes, "PAL data");
    AppendUInt32LittleEndian(bytes, dataSize);
    AppendUInt16LittleEndian(bytes, LogPaletteVersion);
    AppendUInt16LittleEndian(bytes, palette.count);
    for (unsigned k = 0; k < palette.count; ++k) {
        AppendRedGreenBlue(bytes, palette.entries[k]);
        // peFlags tell the system how to realise the colour; a colour
        // table's fourth byte means nothing of the kind.
        bytes.push_back(0);
    }
    return bytes;
}

}  // namespace

constexpr FormatUnit Unit{"riff", Read, Write, ".pal", Help, {.count = true}};

}  // namespace Riff
