// palette-extract's inputs besides the pictures that Load reads: palette
// files of every format it writes, and the colour tables of PNG, GIF, PCX and
// TGA pictures. Each reader reads a header and a table, never the pixels;
// this dispatcher tells a file's kind by the table of formats and hands it
// to its reader.
#pragma once

#include "ByteSource.h"
#include "FormatTable.h"
#include "PaletteInputTypes.h"

#include <optional>
#include <string>
#include <string_view>

// The row of the table of formats for kind.
const FormatUnit& UnitOf(InputKind kind);
// The name --list shows: the -f name for a palette format, else the picture's kind.
const char* InputKindName(InputKind kind);

// The kind of a file, by the rules of DetectionOrder in turn: its content
// first and its extension (without the dot, any case) second; none when
// neither tells. Reads the first bytes only.
std::optional<InputKind> DetectInputKind(const ByteSource& source, std::string_view extension);

// Reads the table of source as kind. Raises EInvalidGraphic for a file its
// reader does not accept, EReadError for one that ends early, ENoColorTable.
PaletteInput ReadPaletteInput(InputKind kind, const ByteSource& source);

// Opens path, tells its kind and reads its table. A file of no kind known
// here raises what Load raises for its extension ("Unknown picture file
// extension (.txt)"). A file of an open folder is opened from there; path
// names it in messages.
PaletteInput ReadPaletteInputFile(const std::string& path, const FolderEntry& entry = {});
