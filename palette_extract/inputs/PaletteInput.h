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
};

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
