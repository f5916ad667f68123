// The command line's grammar and the help text that describes it.
#include "ExtractOptions.h"

#include "PaletteFormats.h"
#include "PngSwatch.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <getopt.h>

// The formats and the kinds of input are described where the table of formats lists them.
const std::string PaletteExtractHelp =
    R"(Usage: palette-extract [OPTIONS] PATH...
  or:  palette-extract [OPTIONS] --files0-from=FILE
Writes the colour table of bitmaps as palette files, exactly as the files
hold it, or lists, compares or checks them. A PATH is a picture file or a
folder; a folder's entries are taken in the file system's own order, as the
viewer's Load takes them. A PATH of "-" is standard input, its kind told by
its content, and read only as far as its table where the format allows (a
PNG, GIF, TGA or bitmap): at most 256 MiB of it are held.

Options:
  -o, --output=FILE
               Where to write; "-" is standard output. With one picture
               file, the default is its file name with the format's
               extension added, in the current folder (art/hero.bmp gives
               hero.bmp.pal); run in the picture's own folder, that puts it
               beside the picture, where the next Load or --merge of that
               folder stops at it. With "-" alone, standard output is the
               default. FILE may be a folder to put it in. With
               several inputs or a folder, FILE must be an existing folder,
               not one that is read, and gets one palette per input, in
               the same tree of folders with -r; --merge then writes to
               standard output by default. --list, --compare and --check
               write to standard output by default. An output that is one
               of the inputs under any name (a link, "./", a hard link) is
               refused, and nothing is written. A binary palette is not
               written to a terminal: give -o FILE or send it to a pipe.
  -f, --format=FORMAT
               The palette format, one of these names, in any case:
)" + PaletteFormatHelp() +
    R"(  --swatch-size=S
               With -f png: squares of S by S pixels (1 to 64), 16 in
               a row, for people to look at.
  --stored     Write the table as the bitmap stores it, whatever Load keeps
               of it: that of a run-length encoded file, or the
               optimisation table of a 16-, 24- or 32-bit one, every entry
               in order, all four bytes. Without it, a bitmap whose table
               Load does not copy is an error.
  --used       Write the colours that the picture's pixels use: those of
               a truecolour PNG, TGA or BMP in the order they first
               appear, row by row from the top, at most 256; the entries
               that the pixels of an indexed one (and of a GIF) use, in
               index order. The exact palette of a sprite saved as
               truecolour. A picture of more colours is an error that
               says how many it has.
  -r, --recursive
               Read a folder's subfolders too, depth first, each folder's
               entries in the file system's order, with names below the
               PATH (art/sub/hero.bmp). Without it, a subfolder is skipped
               with a notice and the exit status is 1; --check takes it as
               the entry that stops Load. A link to a folder is not
               followed. --merge walks one folder, as Load does: no -r.
  -L, --follow
               With -r: follow links to folders too, as find -L does: a
               folder reached through two links is read under each name;
               a link to a folder above it (a loop) is reported and
               skipped.
  --files0-from=FILE
               Read the names of the inputs from FILE in place of PATH,
               each ended by a NUL byte, as find -print0 and git ls-files
               -z write them; "-" reads them from standard input. No PATH
               goes with it. An empty name is reported and skipped, and
               the exit status is 1.
  -j, --jobs=N
               Read N files at a time (1 to 1024); the default is one for
               each core that the process may use. The output, the
               messages and the exit status are the same for any N.
  --merge      One palette: what Save Palette writes after Load has walked
               the inputs in this order, starting from all zeros. When a
               file would stop the walk, nothing is written.
  --list       One line per input: kind, bits per pixel, header, compression,
               the entries Load copies and the CRC-32 of those entries.
  --json       With --list: a JSON array instead, written as the files are
               read. A name keeps its bytes: what is not UTF-8 appears as
               \udc80 to \udcff, one for each byte, as Python's
               "surrogateescape" reads it back.
  --compare    Group the inputs by identical tables and show each group
               against the largest (the earliest of equals), with the
               entries that differ.
  --against-first
               With --compare: against the first input's group instead.
  --all-pairs  With --compare: every pair of groups instead. The output
               grows with the square of the number of groups: 1,000
               different tables give 499,500 comparisons, gigabytes.
  --fail-on-diff
               With --compare: exit status 1 when the tables differ.
  --html       With --compare: the report as one HTML page that needs
               nothing from elsewhere, for a browser: each table drawn
               as the viewer draws it, with its entries as text, and the
               tables of each pair side by side, the entries that differ
               outlined on both and listed.
  --check      Load each input as the viewer's Load does, pixels included,
               and print "ok" or the message that Load would show. Load
               goes by a file's name, so "-" does not go with it.
  --progress   Show how far the run has got on standard error even when
               that is no terminal.
  --no-progress
               Never show it. Without either, a run that goes on for
               more than a second shows one line on a terminal, redrawn
               in place: the files found while the folders are walked,
               then the files read of how many, the rate and the time
               spent. The line is cleared before any message and at the
               end.
  -h, --help   Print the usage text.
  -V, --version
               Print the version.

)" + std::string(KindsHelp) +
    R"(
Only --check and --used read pixels. Messages for bad files go to
standard error as "NAME: message". In text, a control character in a name
shows as \t, \n, \r or \xHH for each of its bytes, so that no name can
forge a line or act on the terminal. Exit status: 0 when every file
succeeded, 1 when any file failed, 2 for a usage error.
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

namespace {

// The values getopt_long gives the options that have no short form.
enum LongOnlyOption : int {
    MergeOption = 256,
    ListOption,
    CompareOption,
    CheckOption,
    JsonOption,
    StoredOption,
    AllPairsOption,
    AgainstFirstOption,
    FailOnDiffOption,
    SwatchSizeOption,
    UsedOption,
    HtmlOption,
    ProgressOption,
    NoProgressOption,
    NamesFromOption,
};

const char* const ShortOptions = ":o:f:rLj:hV";  // ':' first: a missing value is told from an unknown option

constexpr option LongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, 'f'},
    {"recursive", no_argument, nullptr, 'r'},
    {"follow", no_argument, nullptr, 'L'},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"merge", no_argument, nullptr, MergeOption},
    {"list", no_argument, nullptr, ListOption},
    {"compare", no_argument, nullptr, CompareOption},
    {"check", no_argument, nullptr, CheckOption},
    {"json", no_argument, nullptr, JsonOption},
    {"stored", no_argument, nullptr, StoredOption},
    {"all-pairs", no_argument, nullptr, AllPairsOption},
    {"against-first", no_argument, nullptr, AgainstFirstOption},
    {"fail-on-diff", no_argument, nullptr, FailOnDiffOption},
    {"swatch-size", required_argument, nullptr, SwatchSizeOption},
    {"used", no_argument, nullptr, UsedOption},
    {"html", no_argument, nullptr, HtmlOption},
    {"progress", no_argument, nullptr, ProgressOption},
    {"no-progress", no_argument, nullptr, NoProgressOption},
    {"files0-from", required_argument, nullptr, NamesFromOption},
    {nullptr, 0, nullptr, 0},
};

// Why getopt_long refused an option, as the user wrote it. optopt holds an
// unknown short option's letter; a long option leaves 0 there, or its own
// value when it was given a value that it takes none of, and then the word
// just passed is the option.
std::string RefusedOption(char* const* argv)
{
    // A letter that ShortOptions lacks is unknown; its colons are no letters.
    if (optopt > 0 && optopt < MergeOption && (optopt == ':' || std::strchr(ShortOptions, optopt) == nullptr))
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    const std::string word = argv[optind - 1];
    if (optopt != 0)
        return "option '" + word.substr(0, word.find('=')) + "' takes no value";
    return "unknown or ambiguous option '" + word + "'";
}

// An option's number of 1 to most, in decimal; anything else is refused
// as "OPTION takes 1 to MOST UNITS, not 'TEXT'".
unsigned NumberFrom(const char* text, unsigned most, const char* option, const char* units)
{
    unsigned number = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, number);
    if (error != std::errc() || stop != end || number == 0 || number > most)
        throw UsageError(std::string(option) + " takes 1 to " + std::to_string(most) + " " + units + ", not '" + text +
                         "'");
    return number;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    bool modeGiven = false;
    auto setMode = [&](Mode mode) {
        if (modeGiven && options.mode != mode)
            throw UsageError(std::string(ModeOption(options.mode)) + " and " + ModeOption(mode) +
                             " exclude each other");
        options.mode = mode;
        modeGiven = true;
    };
    bool comparisonGiven = false;
    auto setComparison = [&](Comparison comparison) {
        if (comparisonGiven && options.comparison != comparison)
            throw UsageError("--all-pairs and --against-first exclude each other");
        options.comparison = comparison;
        comparisonGiven = true;
    };

    // getopt_long moves the pointers of argv about, never the words: a copy
    // of the words to point into, the program's name first.
    std::vector<std::string> words = {"palette-extract"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    optind = 0;  // a fresh scan: the command may run more than once in a process
    opterr = 0;  // the messages are ours, on the stream we were given
    for (int option; (option = getopt_long(argc, argv.data(), ShortOptions, LongOptions, nullptr)) != -1;) {
        switch (option) {
        case 'o':
            options.output = optarg;
            break;
        case 'f':
            options.format = PaletteFormatNamed(optarg);
            if (!options.format)
                throw UsageError(std::string("unknown format '") + optarg + "'; the formats are " +
                                 PaletteFormatNames());
            break;
        case 'r':
            options.recursive = true;
            break;
        case 'L':
            options.follow = true;
            break;
        case 'j':
            options.jobs = NumberFrom(optarg, MaxJobs, "-j", "jobs");
            break;
        case 'h':
            options.help = true;
            break;
        case 'V':
            options.version = true;
            break;
        case MergeOption:
            setMode(Mode::Merge);
            break;
        case ListOption:
            setMode(Mode::List);
            break;
        case CompareOption:
            setMode(Mode::Compare);
            break;
        case CheckOption:
            setMode(Mode::Check);
            break;
        case JsonOption:
            options.json = true;
            break;
        case StoredOption:
            options.stored = true;
            break;
        case AllPairsOption:
            setComparison(Comparison::EveryPair);
            break;
        case AgainstFirstOption:
            setComparison(Comparison::AgainstFirst);
            break;
        case FailOnDiffOption:
            options.failOnDifference = true;
            break;
        case SwatchSizeOption:
            options.swatchSize = NumberFrom(optarg, MaxSwatchSquareSide, "--swatch-size", "pixels");
            break;
        case UsedOption:
            options.used = true;
            break;
        case HtmlOption:
            options.markup = ReportMarkup::Html;
            break;
        case ProgressOption:
            options.progress = ProgressDisplay::Always;
            break;
        case NoProgressOption:
            options.progress = ProgressDisplay::Never;
            break;
        case NamesFromOption:
            options.namesFrom = optarg;
            break;
        case ':':
            throw UsageError(std::string("option ") + argv[optind - 1] + " needs a value");
        default:
            throw UsageError(RefusedOption(argv.data()));
        }
    }
    options.paths.assign(argv.begin() + optind, argv.begin() + argc);

    if (options.help || options.version)
        return options;
    if (options.namesFrom && !options.paths.empty())
        throw UsageError("a PATH does not go with --files0-from, which names the inputs: '" + options.paths.front() +
                         "'");
    if (options.paths.empty() && !options.namesFrom)
        throw UsageError("no PATH given");
    const bool writesPalettes = options.mode == Mode::Extract || options.mode == Mode::Merge;
    if (options.format && !writesPalettes)
        throw UsageError(std::string("-f does not go with ") + ModeOption(options.mode));
    if (options.json && options.mode != Mode::List)
        throw UsageError("--json goes with --list only");
    if (options.stored && options.mode != Mode::Extract)
        throw UsageError(std::string("--stored does not go with ") + ModeOption(options.mode));
    if (options.used && options.mode != Mode::Extract)
        throw UsageError(std::string("--used does not go with ") + ModeOption(options.mode));
    if (options.used && options.stored)
        throw UsageError("--used and --stored exclude each other");
    if (options.swatchSize != 0 && options.format != PaletteFormat::Png)
        throw UsageError("--swatch-size goes with -f png only");
    // Load walks one folder, and reads files only.
    if (options.mode == Mode::Merge && options.recursive)
        throw UsageError("--merge walks one folder as Load does: -r does not go with it");
    RequireInputsFitMode(options, options.paths);
    if (options.follow && !options.recursive)
        throw UsageError("-L goes with -r only");
    if (options.markup == ReportMarkup::Html && options.mode != Mode::Compare)
        throw UsageError("--html goes with --compare only");
    if ((comparisonGiven || options.failOnDifference) && options.mode != Mode::Compare)
        throw UsageError(options.failOnDifference ? "--fail-on-diff goes with --compare only"
                                                  : "--all-pairs and --against-first go with --compare only");
    return options;
}

void RequireInputsFitMode(const Options& options, const std::vector<std::string>& paths)
{
    if ((options.mode == Mode::Merge || options.mode == Mode::Check) &&
        std::find(paths.begin(), paths.end(), "-") != paths.end())
        throw UsageError(std::string(ModeOption(options.mode)) +
                         " reads files as Load does: standard input (-) does not go with it");
}
