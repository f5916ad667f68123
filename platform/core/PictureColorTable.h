// Which kind of picture a file is, and what loading it would give a
// colour-table read, from its headers and table alone. Kept apart from the
// drawing surface so that only the readers' own callers see bitmap headers.
#pragma once

#include "BitmapReader.h"
#include "WinTypes.h"

#include <optional>
#include <string>
#include <vector>

enum class PictureKind {
    Bitmap,
    Icon,
    Metafile,
};

// The kind that TPicture::LoadFromFile reads path as, chosen by its
// extension. Raises EInvalidGraphic ("Unknown picture file extension (.%s)")
// when no kind is registered for it.
PictureKind PictureKindOfFile(const std::string& path);
// The same without raising: none when no kind is registered for the extension.
std::optional<PictureKind> PictureKindRegisteredFor(const std::string& path);

// What loading one picture file would give a colour-table read, found from
// the file's headers and colour table alone, never its pixels.
struct PictureColorTable {
    PictureKind kind = PictureKind::Bitmap;
    // The headers of a bitmap file that is not empty.
    std::optional<DibHeader> header;
    // The entries that GetDIBColorTable reports once the file is loaded as a
    // bitmap; none for an empty bitmap file, an icon or a metafile.
    std::vector<RGBQUAD> colorTable;
};

// The words for a bitmap that Load takes no table from, shared by
// palette-extract's messages and the viewer's cell hint, so that both tell
// a user the same thing: "no colour table that Load copies (run-length
// encoded)".
inline constexpr const char* NoTableThatLoadCopies = "no colour table that Load copies";
// Why, in brackets' words: "run-length encoded", "24 bits per pixel", or
// "empty file" for a bitmap file without headers.
std::string WhyLoadCopiesNoTable(const std::optional<DibHeader>& header);

// Raises what TPicture::LoadFromFile raises for the extension, for opening
// the file, for a bitmap's headers and table and for a metafile's header.
// Icons are opened but not read: their images are all pixels.
PictureColorTable ReadPictureColorTable(const std::string& path);
// The same for an entry of an open folder, opened from there; path names it in messages.
PictureColorTable ReadPictureColorTable(const std::string& path, const FolderEntry& entry);
