// The table of file formats: every kind of file that palette-extract reads,
// each with its unit; the palette formats that it writes among them; and the
// order in which detection asks what a file is. Detection, -f, the writers
// and --help all read it, so a format is added here and in its own unit.
#pragma once

#include "Aco.h"
#include "Act.h"
#include "Ase.h"
#include "Gpl.h"
#include "Hex.h"
#include "ImagePalettes.h"
#include "Jasc.h"
#include "PaintNet.h"
#include "PngDecoder.h"
#include "PngSwatch.h"
#include "Rgb.h"
#include "RgbQuad.h"
#include "Riff.h"

#include <array>
#include <string_view>

enum class InputKind : std::uint8_t {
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
    PaintNet,
    Hex,
    Ase,
    Aco,
};

// What -f names: the kinds whose unit has a writer.
using PaletteFormat = InputKind;

struct FormatRow {
    InputKind kind;
    const FormatUnit* unit;
};

// The pictures, which are only read: their readers are in ImagePalettes.h.
inline constexpr FormatUnit GifUnit{.name = "gif", .read = ReadGifPalette};
inline constexpr FormatUnit PcxUnit{.name = "pcx", .read = ReadPcxPalette};
inline constexpr FormatUnit TgaUnit{.name = "tga", .read = ReadTgaPalette};
inline constexpr FormatUnit BitmapUnit{.name = "bitmap", .read = ReadBitmapPalette};

// The formats written come first, in the order that --help and the refusal
// of an unknown -f name list them; the pictures that are only read follow.
inline constexpr std::array FormatTable{
    FormatRow{InputKind::RgbQuad, &RgbQuad::Unit},
    FormatRow{InputKind::Rgb, &Rgb::Unit},
    FormatRow{InputKind::Act, &Act::Unit},
    FormatRow{InputKind::Jasc, &Jasc::Unit},
    FormatRow{InputKind::Gpl, &Gpl::Unit},
    FormatRow{InputKind::Riff, &Riff::Unit},
    FormatRow{InputKind::PaintNet, &PaintNet::Unit},
    FormatRow{InputKind::Hex, &Hex::Unit},
    FormatRow{InputKind::Ase, &Ase::Unit},
    FormatRow{InputKind::Aco, &Aco::Unit},
    FormatRow{InputKind::Png, &PngSwatch::Unit},
    FormatRow{InputKind::Gif, &GifUnit},
    FormatRow{InputKind::Pcx, &PcxUnit},
    FormatRow{InputKind::Tga, &TgaUnit},
    FormatRow{InputKind::Bitmap, &BitmapUnit},
};

// What is written without -f: the viewer's own palette file.
inline constexpr PaletteFormat DefaultPaletteFormat = InputKind::RgbQuad;

// As long as the longest signature, the first line that Paint.NET writes,
// after a UTF-8 byte-order mark.
inline constexpr std::size_t DetectionHeadBytes = 3 + 24;

// Detection asks these in turn; the first that matches tells the kind.
inline constexpr std::array DetectionOrder{
    // A signature tells the kind whatever the file is called.
    DetectionRule{InputKind::Png, {}, 0, HeadShows<HasPngSignature>},
    DetectionRule{InputKind::Gif, {}, 0, HeadShows<HasGifSignature>},
    DetectionRule{InputKind::Riff, {}, 0, HeadShows<Riff::HasSignature>},
    DetectionRule{InputKind::Jasc, {}, 0, HeadShows<Jasc::HasSignature>},
    DetectionRule{InputKind::Gpl, {}, 0, HeadShows<Gpl::HasSignature>},
    DetectionRule{InputKind::Ase, {}, 0, HeadShows<Ase::HasSignature>},
    DetectionRule{InputKind::PaintNet, {}, 0, HeadShows<PaintNet::HasSignature>},
    DetectionRule{InputKind::Bitmap, {}, 0, HeadShows<HasBitmapSignature>},
    // The raw palette files, whose every byte is an entry, by name and size:
    // a palette file's name says more than a PCX or TGA header that its
    // first colours happen to resemble.
    DetectionRule{InputKind::Act, "act", Rgb::FileSize},
    DetectionRule{InputKind::Act, "act", Act::WithCountFileSize},
    DetectionRule{InputKind::Rgb, "pal rgb", Rgb::FileSize},
    DetectionRule{InputKind::RgbQuad, "pal", RgbQuad::FileSize},
    // Swatch files that their extension alone tells: an Adobe Color file has
    // no signature, and a .txt is Paint.NET's only when it starts as one.
    DetectionRule{InputKind::Aco, "aco"},
    DetectionRule{InputKind::Ase, "ase"},
    DetectionRule{InputKind::Hex, "hex"},
    DetectionRule{InputKind::PaintNet, "txt", 0, HeadShows<PaintNet::LooksLikeOne>},
    // Pictures whose header has no signature, but fixed fields.
    DetectionRule{InputKind::Pcx, {}, 0, HeadShows<LooksLikePcxHeader>},
    DetectionRule{InputKind::Tga, {}, 0, HeadShows<LooksLikeColorMappedTgaHeader>},
    // The extension alone; a raw palette of a wrong size then goes to its
    // reader, which says so.
    DetectionRule{InputKind::Png, "png"},
    DetectionRule{InputKind::Gif, "gif"},
    DetectionRule{InputKind::Pcx, "pcx"},
    DetectionRule{InputKind::Tga, "tga icb vda vst"},
    DetectionRule{InputKind::Gpl, "gpl"},
    DetectionRule{InputKind::Act, "act"},
    DetectionRule{InputKind::Rgb, "pal rgb"},
    // The size alone, whatever the name.
    DetectionRule{InputKind::RgbQuad, {}, RgbQuad::FileSize},
    DetectionRule{InputKind::Rgb, {}, Rgb::FileSize},
    DetectionRule{InputKind::Act, {}, Act::WithCountFileSize, Act::HasCountTrailer},
};

// What --help says of the kinds after its options.
inline constexpr std::string_view KindsHelp =
    R"(Besides the pictures that Load reads, a PATH may be a palette file of any
of the formats above (a raw .pal of 768 or 1024 bytes is rgb or rgbquad),
an indexed PNG, a GIF, a PCX or a colour-mapped TGA picture: extracting,
--list and --compare read its colour table, so -f converts between them.
A file's kind is told by its content first, then by its extension. A pipe
or device named as a PATH is read for what comes, as "-" is; one met in a
folder is refused, as Load cannot read it.
--merge and --check take only the pictures that Load takes. The entries'
names (gpl, ase, aco) and their transparency (a PNG's tRNS, a GIF's
transparent index, a TGA's or Paint.NET's alpha, an ACT's transparent
index) go into the formats that hold them; --list shows the transparency.
CMYK and Lab swatches are refused: no exact conversion to RGB exists.
)";
