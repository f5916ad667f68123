/*
 * Looks up the formats that can be written, builds their part of the help text, and turns a colour
 * table or a read input into the Palette that a writer takes. A null write pointer in a format's
 * unit marks it as read-only: the listings skip such rows, and WriterOf raises for them.
 * EncodePalette is the last step, passing a finished Palette to the chosen unit.
 */
#include "PaletteFormats.h"

#include "SysUtils.h"

#include <algorithm>

namespace {

// Where --help's -f block sets a format's name and its text.
constexpr std::string_view FormatIndent = "               ";
constexpr std::size_t NameColumnWidth = 6;

// The unit that writes format; the pictures, which are only read, have none.
const FormatUnit& WriterOf(PaletteFormat format)
{
    const FormatUnit& unit = UnitOf(format);
    if (unit.write == nullptr)
        throw Exception(std::string("no palette is written as ") + unit.name);
    return unit;
}

}  // namespace

std::optional<PaletteFormat> PaletteFormatNamed(std::string_view name)
{
    // Only the given name is lowered, so a unit's own name has to be in lower case to be found.
    const std::string key = LowerCaseAnsi(std::string(name));
    for (const FormatRow& row : FormatTable)
        if (row.unit->write != nullptr && row.unit->name == key)
            return row.kind;
    return std::nullopt;
}

std::string PaletteFormatNames()
{
    std::string names;
    for (const FormatRow& row : FormatTable)
        if (row.unit->write != nullptr)
            names += (names.empty() ? "" : ", ") + std::string(row.unit->name);
    return names;
}

bool IsTextFormat(PaletteFormat format)
{
    return WriterOf(format).encoding == Encoding::Text;
}

const char* PaletteFormatExtension(PaletteFormat format)
{
    return WriterOf(format).extension;
}

std::string PaletteFormatHelp()
{
    std::string help;
    for (const FormatRow& row : FormatTable) {
        if (row.unit->write == nullptr)
            continue;
        std::string label = std::string(row.unit->name) + (row.kind == DefaultPaletteFormat ? " (default)" : "") + ":";
        // Pads to the column but keeps at least one space: "hex:" grows from 4 to 6 characters,
        // while "paintnet:" has 9 and becomes 10.
        label.resize(std::max(label.size() + 1, NameColumnWidth), ' ');
        help += std::string(FormatIndent) + label;
        // A line break in a help text is followed by the indent and an empty name column, so
        // continued lines start under the text.
        for (const char c : row.unit->help)
            help +=
                c == '\n' ? "\n" + std::string(FormatIndent) + std::string(NameColumnWidth, ' ') : std::string(1, c);
        help += '\n';
    }
    return help;
}

// A name that is missing or empty gives way to "Index 3" for index 3, so writers get some text for
// each entry.
std::string Palette::EntryName(unsigned index) const
{
    if (index < entryNames.size() && !entryNames[index].empty())
        return entryNames[index];
    return "Index " + std::to_string(index);
}

Palette PaletteOfTable(const std::vector<RGBQUAD>& table, std::string name)
{
    Palette palette;
    // Entries beyond the fixed array are dropped silently, which keeps the copy within bounds.
    palette.count = static_cast<unsigned>(std::min(table.size(), palette.entries.size()));
    std::copy_n(table.begin(), palette.count, palette.entries.begin());
    palette.name = std::move(name);
    return palette;
}

Palette PaletteOfInput(const PaletteInput& input, std::string name)
{
    if (!input.name.empty())
        name = input.name;
    Palette palette = PaletteOfTable(input.table, std::move(name));
    palette.entryNames = input.names;
    palette.alpha = input.alpha;
    // Names and alpha are cut to the entries kept. The minimum means that a shorter list is never
    // padded; EntryName copes with absent names.
    palette.entryNames.resize(std::min<std::size_t>(palette.entryNames.size(), palette.count));
    palette.alpha.resize(std::min<std::size_t>(palette.alpha.size(), palette.count));
    return palette;
}

std::vector<std::uint8_t> EncodePalette(PaletteFormat format, const Palette& palette, SwatchLayout layout)
{
    return WriterOf(format).write(palette, layout);
}
