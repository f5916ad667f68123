// What the readers of palette-extract's inputs give, and the dispatcher
// passes on: the table read from a file, and the failure of a file that
// holds none. The readers include this, not the dispatcher.
#pragma once

#include "Exceptions.h"
#include "WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The kinds of file, pictures and palette formats alike, are listed once,
// with their readers, in the table of formats (FormatTable.h).
enum class InputKind : std::uint8_t;

struct PaletteInput {
    // The kind the file was read as: ReadPaletteInput sets it, not the readers.
    InputKind kind{};
    // The entries in index order, at most 256. The fourth byte is the file's
    // own only where the format has one (a bitmap, the viewer's own palette file); else 0.
    std::vector<RGBQUAD> table;
    // Where the table came from, for --list: "global table", "15-bit entries".
    std::string detail;
    // Each entry's name, in UTF-8, where the format names entries; else empty.
    std::vector<std::string> names;
    // The palette's own name, where the file gives one (a GIMP palette's
    // "Name:"); else empty.
    std::string name;
    // Each entry's opacity, 0 transparent to 255 opaque, where the file gives
    // any (a PNG's tRNS, a GIF's transparent index, a TGA's alpha); else
    // empty, and every entry opaque.
    std::vector<std::uint8_t> alpha;
    // Where the table's bytes start in a PNG (PLTE's data), a GIF or a TGA,
    // whose pixels index it: --used rewrites them to tell the indices.
    std::uint64_t tableOffset = 0;
};

// A table and where it came from, of the kind that ReadPaletteInput then sets.
inline PaletteInput PaletteInputOf(std::vector<RGBQUAD> table, std::string detail = {})
{
    PaletteInput input;
    input.table = std::move(table);
    input.detail = std::move(detail);
    return input;
}

// The alpha of a table of entries in which only entry index is transparent.
std::vector<std::uint8_t> AlphaWithTransparentIndex(std::size_t entries, std::size_t index);
// The one entry that is fully transparent while all others are opaque, if
// the alpha is of that kind: what a GIF, or a palette file that names one
// transparent index, can hold.
std::optional<std::size_t> TransparentIndexOf(const std::vector<std::uint8_t>& alpha);

// A file that is valid but holds no colour table: a truecolour PNG, a GIF
// without any table, a 24-bit PCX, a TGA without a map.
class ENoColorTable : public Exception {
public:
    explicit ENoColorTable(const std::string& why) : Exception("no colour table (" + why + ")") {}
};
