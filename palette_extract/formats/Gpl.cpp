/*
 * Turns GIMP palette text into a colour table with names and back. The reader copies the whole
 * source into one string and walks views of its lines, so that string has to stay alive until the
 * last line is parsed. Header fields are looked for only until the first colour is stored; from
 * then on colours and names grow in step, so one index serves both. The writer builds its text
 * from the same signature that the reader tests.
 */
#include "Gpl.h"

#include "InputBytes.h"
#include "PaletteFiles.h"
#include "Unicode.h"

using namespace InputBytes;
using namespace PaletteFiles;

namespace Gpl {

// Its entry in the -f block of --help.
constexpr std::string_view Help = "GIMP palette text, with the entries' names";

namespace {

constexpr std::string_view Signature = "GIMP Palette";

}  // namespace

bool HasSignature(std::span<const std::uint8_t> head)
{
    return StartsWith(WithoutByteOrderMark(head), Signature);
}

namespace {

PaletteInput Read(const ByteSource& source)
{
    const std::string text = ReadText(source);
    const std::vector<std::string_view> lines = Lines(text);
    // GIMP takes a header line that starts so, as Calligra's, with a blank after it, is.
    if (lines.empty() || !lines[0].starts_with(Signature))
        RaiseInvalid(PaletteFile, "no \"GIMP Palette\" line");
    std::vector<RGBQUAD> table;
    std::vector<std::string> names;
    std::string name;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::string_view line = lines[k];
        const std::string_view start = TrimmedStart(line);
        if (start.empty() || start.front() == '#')
            continue;
        // After the first colour, a line that starts with "Name:" is parsed as an entry and
        // refuses the file.
        if (table.empty() && line.starts_with("Name:")) {
            name = Trimmed(line.substr(5));
            continue;
        }
        if (table.empty() && line.starts_with("Columns:"))
            continue;
        // TakeColour cuts the three numbers off line, and what remains is the name: "255 0
        // 10\tRed" leaves "\tRed", stored as "Red". An entry without a name stores an empty
        // string, which keeps names aligned with table.
        const std::optional<RGBQUAD> colour = TakeColour(line);
        if (!colour)
            RaiseInvalid(PaletteFile, LineName(k) + " is not \"R G B name\"");
        table.push_back(*colour);
        names.emplace_back(Trimmed(line));
    }
    // Counted whole, so that the refusal says how many; the text's cap bounds them.
    RequireFitsPalette(PaletteFile, table.size());
    if (table.empty())
        throw ENoColorTable("a GIMP palette of 0 entries");
    PaletteInput palette = PaletteInputOf(std::move(table));
    palette.names = std::move(names);
    palette.name = std::move(name);
    return palette;
}

std::vector<std::uint8_t> Write(const Palette& palette, SwatchLayout)
{
    std::vector<std::uint8_t> bytes;
    // OneLine matters here: a line break inside the name would start a line that Read takes for
    // something else.
    AppendText(bytes, std::string(Signature) + "\nName: " + AsUtf8(OneLine(palette.name)) + "\nColumns: 16\n");
    for (unsigned k = 0; k < palette.count; ++k)
        AppendText(bytes, DecimalChannels(palette.entries[k]) + "\t" + AsUtf8(OneLine(palette.EntryName(k))) + "\n");
    return bytes;
}

}  // namespace

constexpr FormatUnit Unit{"gpl", Read, Write, ".gpl", Help, {.count = true, .names = true}, Encoding::Text};

}  // namespace Gpl
