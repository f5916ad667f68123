// What each file format's unit gives the table of formats (FormatTable.h):
// its name, its reader, and for the formats that palette-extract writes, its
// writer and what it keeps of a palette; and the steps of detection.
#pragma once

#include "ByteSource.h"
#include "PaletteInputTypes.h"
#include "PaletteTable.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A palette as the writers take it.
struct Palette {
    TPaletteTable entries{};  // zero past count
    unsigned count = 0;       // the entries that the formats with a count list
    std::string name;         // the palette's name, for the formats that carry one
    // The entries' own names, for the formats that keep them; an entry
    // without one (past the end, or empty) is "Index k" there.
    std::vector<std::string> entryNames;
    // Each entry's opacity, for the formats that hold it; empty when all are opaque.
    std::vector<std::uint8_t> alpha;

    // What an entry is called in a format that names entries.
    std::string EntryName(unsigned index) const;
    // 255 for an entry that the alpha leaves out.
    std::uint8_t Alpha(unsigned index) const { return index < alpha.size() ? alpha[index] : 0xFF; }
};

// How the png format lays its pixels out: one pixel per entry in one row,
// or squares of this side in rows of 16, for people to look at.
struct SwatchLayout {
    unsigned squareSide = 0;  // 0 for one row of single pixels
};

// What a format keeps of a palette besides the colours of its entries.
struct Keeps {
    bool count = false;  // how many entries; without it a file always holds 256
    bool names = false;  // the entries' names
    bool alpha = false;  // the entries' opacity, or at least one fully transparent entry
};

// A text format shows on a terminal as text; a binary one is not written there.
enum class Encoding { Binary, Text };

using PaletteReader = PaletteInput (*)(const ByteSource& source);
// The whole file, from the palette's first count entries (all 256 where the
// format has no count).
using PaletteWriter = std::vector<std::uint8_t> (*)(const Palette& palette, SwatchLayout layout);

// A unit writes its row in this order: {name, Read, Write, extension, Help,
// keeps, encoding}.
struct FormatUnit {
    const char* name = "";  // -f's and --list's, in lower case
    PaletteReader read = nullptr;
    // The rest is for the formats that palette-extract writes; a picture
    // that it only reads has no writer.
    PaletteWriter write = nullptr;
    const char* extension = "";  // what a palette of this format is given by default, with its dot
    // Its entry in the -f block of --help; each '\n' starts a further line.
    std::string_view help = {};
    Keeps keeps = {};
    Encoding encoding = Encoding::Binary;
};

// What detection knows of a file when it asks a rule.
struct FileFacts {
    std::span<const std::uint8_t> head;  // the first bytes, as many as the file has up to DetectionHeadBytes
    std::string_view extension;          // in lower case, without the dot
    // Its size is asked only by a rule of a size, once its extension
    // matches: a stream is read to its end for it.
    const ByteSource& source;
};

// One step of detection: the kind of a file that has one of the extensions
// (any, when none are given), the size (any, when 0) and content that passes
// the test (any, when there is none).
struct DetectionRule {
    InputKind kind;
    std::string_view extensions = {};  // separated by spaces: "tga icb"
    std::uint64_t size = 0;
    bool (*content)(const FileFacts& file) = nullptr;
};

// A test of a file's first bytes, as a rule's test of its content.
template <bool (*Test)(std::span<const std::uint8_t>)>
bool HeadShows(const FileFacts& file)
{
    return Test(file.head);
}
