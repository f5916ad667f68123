// palette-extract's inputs besides the pictures that Load reads: palette
// files of every format it writes, and the colour tables of PNG, GIF, PCX and
// TGA pictures. Each reader reads a header and a table, never the pixels.
#pragma once

#include "ByteSource.h"
#include "Exceptions.h"
#include "WinTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class InputKind {
    Bitmap,  // a bitmap file under a name that Load does not read
    Png,
    Gif,
    Pcx,
    Tga,
    RgbQuad,
    Rgb,
    Act,
    Jasc,
    Gpl,
    Riff,
    PaintNet,  // Paint.NET's text of AARRGGBB lines
    Hex,       // RRGGBB lines, as palette sites offer them
    Ase,       // Adobe Swatch Exchange
    Aco,       // Adobe Color swatches
};

// The name --list shows: the -f name for a palette format, else the picture's kind.
const char* InputKindName(InputKind kind);

struct PaletteInput {
    InputKind kind = InputKind::Png;
    // The entries in index order, at most 256. The fourth byte is the file's
    // own only where the format has one (a bitmap, rgbquad); else 0.
    std::vector<RGBQUAD> table;
    // Where the table came from, for --list: "global table", "15-bit entries".
    std::string detail;
    // Each entry's name, in UTF-8, where the format names entries (GIMP
    // palettes, Adobe swatches); else empty.
    std::vector<std::string> names;
    // Each entry's opacity, 0 transparent to 255 opaque, where the file gives
    // any (a PNG's tRNS, a GIF's transparent index, a TGA's or Paint.NET's
    // alpha, an ACT's transparent index); else empty, and every entry opaque.
    std::vector<std::uint8_t> alpha;
};

// The alpha of a table of entries in which only entry index is transparent.
std::vector<std::uint8_t> AlphaWithTransparentIndex(std::size_t entries, std::size_t index);
// The one entry that is fully transparent while all others are opaque, if
// the alpha is of that kind: what an ACT trailer or a GIF can hold.
std::optional<std::size_t> TransparentIndexOf(const std::vector<std::uint8_t>& alpha);

// A file that is valid but holds no colour table: a truecolour PNG, a GIF
// without any table, a 24-bit PCX, a TGA without a map.
class ENoColorTable : public Exception {
public:
    explicit ENoColorTable(const std::string& why) : Exception("no colour table (" + why + ")") {}
};

// The kind of a file, by its content first and its extension (without the
// dot, any case) second; none when neither tells. Reads the first bytes only.
std::optional<InputKind> DetectInputKind(const ByteSource& source, std::string_view extension);

// Reads the table of source as kind. Raises EInvalidGraphic for a file its
// reader does not accept, EReadError for one that ends early, ENoColorTable.
PaletteInput ReadPaletteInput(InputKind kind, const ByteSource& source);

// Opens path, tells its kind and reads its table. A file of no kind known
// here raises what Load raises for its extension ("Unknown picture file
// extension (.txt)"). A file of an open folder is opened from there; path
// names it in messages.
PaletteInput ReadPaletteInputFile(const std::string& path, const FolderEntry& entry = {});
