// The command line's grammar and the help text that describes it.
#include "ExtractOptions.h"

const char* const PaletteExtractHelp =
    R"(Usage: palette-extract [OPTIONS] PATH...
Writes the colour table of bitmaps as palette files, exactly as the files
hold it, or lists, compares or checks them. A PATH is a picture file or a
folder; a folder's entries are taken in the file system's own order, as the
viewer's Load takes them.

Options:
  -o FILE      Where to write; "-" is standard output. With one picture
               file, the default is its name with the format's extension
               added (art.bmp gives art.bmp.pal); FILE may be a folder to
               put it in. With several inputs or a folder, FILE must be an
               existing folder, not one that is read, and gets one palette
               per input; --merge then writes to standard output by
               default. --list, --compare and --check write to standard
               output by default.
  -f FORMAT    rgbquad (default): the viewer's 1024-byte palette file
               rgb:  768 bytes of red, green, blue
               act:  Adobe Color Table, 768 bytes; 772 with the count
                     when the table has fewer than 256 entries
               jasc: JASC-PAL text
               gpl:  GIMP palette text
               riff: Microsoft RIFF "PAL "
  --merge      One palette: what Save Palette writes after Load has walked
               the inputs in this order, starting from all zeros.
  --list       One line per input: kind, bits per pixel, header, compression,
               the entries Load copies and the CRC-32 of those entries.
  --json       With --list: a JSON array instead.
  --compare    Group the inputs by identical tables and show, for each pair
               of groups, the entries that differ.
  --check      Load each input as the viewer's Load does, pixels included,
               and print "ok" or the message that Load would show.
  --help       Print this text.
  --version    Print the version.

Besides the pictures that Load reads, a PATH may be a palette file of any
of the formats above (a raw .pal of 768 or 1024 bytes is rgb or rgbquad),
an indexed PNG, a GIF, a PCX or a colour-mapped TGA picture: extracting,
--list and --compare read its colour table, so -f converts between them.
A file's kind is told by its content first, then by its extension.
--merge and --check take only the pictures that Load takes.

Only --check reads pixels. Messages for bad files go to standard error as
"NAME: message". Exit status: 0 when every file succeeded, 1 when any file
failed, 2 for a usage error.
)";

const char* const ShortUsage = "Usage: palette-extract [OPTIONS] PATH...\nTry 'palette-extract --help'.\n";

const char* ModeOption(Mode mode)
{
    switch (mode) {
    case Mode::Merge:
        return "--merge";
    case Mode::List:
        return "--list";
    case Mode::Compare:
        return "--compare";
    case Mode::Check:
        return "--check";
    case Mode::Extract:
        break;
    }
    return "";
}

Options ParseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    bool modeGiven = false;
    auto setMode = [&](Mode mode) {
        if (modeGiven && options.mode != mode)
            throw UsageError(std::string(ModeOption(options.mode)) + " and " + ModeOption(mode) + " exclude each other");
        options.mode = mode;
        modeGiven = true;
    };
    bool optionsEnded = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);
            continue;
        }
        auto value = [&]() -> const std::string& {
            if (k + 1 >= arguments.size())
                throw UsageError("option " + argument + " needs a value");
            return arguments[++k];
        };
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-o") {
            options.output = value();
        } else if (argument == "-f") {
            const std::string& name = value();
            options.format = PaletteFormatNamed(name);
            if (!options.format)
                throw UsageError("unknown format '" + name + "'");
        } else if (argument == "--merge") {
            setMode(Mode::Merge);
        } else if (argument == "--list") {
            setMode(Mode::List);
        } else if (argument == "--compare") {
            setMode(Mode::Compare);
        } else if (argument == "--check") {
            setMode(Mode::Check);
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else {
            throw UsageError("unknown option '" + argument + "'");
        }
    }
    if (options.help || options.version)
        return options;
    if (options.paths.empty())
        throw UsageError("no PATH given");
    const bool writesPalettes = options.mode == Mode::Extract || options.mode == Mode::Merge;
    if (options.format && !writesPalettes)
        throw UsageError(std::string("-f does not go with ") + ModeOption(options.mode));
    if (options.json && options.mode != Mode::List)
        throw UsageError("--json goes with --list only");
    return options;
}
