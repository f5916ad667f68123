// What the readers of palette-extract's inputs give, and the dispatcher
// passes on: the kinds of file, the table read from one, and the failure of
// a file that holds none. The readers include this, not the dispatcher.
#pragma once

#include "Exceptions.h"
#include "WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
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

// The name --list shows: the -f name for a palette format, else the picture's
// kind. The one place where the formats' names are written: -f takes them from here.
constexpr const char* InputKindName(InputKind kind)
{
    switch (kind) {
    case InputKind::Bitmap:
        return "bitmap";
    case InputKind::Png:
        return "png";
    case InputKind::Gif:
        return "gif";
    case InputKind::Pcx:
        return "pcx";
    case InputKind::Tga:
        return "tga";
    case InputKind::RgbQuad:
        return "rgbquad";
    case InputKind::Rgb:
        return "rgb";
    case InputKind::Act:
        return "act";
    case InputKind::Jasc:
        return "jasc";
    case InputKind::Gpl:
        return "gpl";
    case InputKind::Riff:
        return "riff";
    case InputKind::PaintNet:
        return "paintnet";
    case InputKind::Hex:
        return "hex";
    case InputKind::Ase:
        return "ase";
    case InputKind::Aco:
        break;
    }
    return "aco";
}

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
    // Where the table's bytes start in a PNG (PLTE's data), a GIF or a TGA,
    // whose pixels index it: --used rewrites them to tell the indices.
    std::uint64_t tableOffset = 0;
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
