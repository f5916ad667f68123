// What the readers of palette-extract's inputs give, and the dispatcher
// passes on: the kinds of file, the table read from one, and the failure of
// a file that holds none. The readers include this, not the dispatcher.
#pragma once

#include "Exceptions.h"
#include "WinTypes.h"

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
        break;
    }
    return "riff";
}

struct PaletteInput {
    InputKind kind = InputKind::Png;
    // The entries in index order, at most 256. The fourth byte is the file's
    // own only where the format has one (a bitmap, rgbquad); else 0.
    std::vector<RGBQUAD> table;
    // Where the table came from, for --list: "global table", "15-bit entries".
    std::string detail;
};

// A file that is valid but holds no colour table: a truecolour PNG, a GIF
// without any table, a 24-bit PCX, a TGA without a map.
class ENoColorTable : public Exception {
public:
    explicit ENoColorTable(const std::string& why) : Exception("no colour table (" + why + ")") {}
};
